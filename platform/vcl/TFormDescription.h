#pragma once
// A form description: the window's own settings and its controls, parents before children.

#include <vector>

#include "TControlDescription.h"

struct TFormDescription {
    const char* Caption = "";
    int Left = 0, Top = 0;
    int ClientWidth = 0, ClientHeight = 0;
    TBorderStyle BorderStyle = bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TColor Color = clBtnFace;
    TFont Font{};
    const char* OnCreate = nullptr;
    const char* OnClose = nullptr;
    std::vector<TControlDescription> Controls{};
};
