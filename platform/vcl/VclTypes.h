#pragma once
// Small types and event signatures shared by the window classes.

#include <cstdint>
#include <functional>

#include "TShiftState.h"

class TComponent;

// 0x00BBGGRR for plain colours; the high bit marks a colour of the system's scheme.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clBtnFace = 0x8000000F;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TAlign { alNone, alBottom };
enum TBorderStyle { bsSizeable, bsSingle };

enum TBorderIcon : uint8_t { biSystemMenu = 1 << 0, biMinimize = 1 << 1, biMaximize = 1 << 2 };
using TBorderIcons = uint8_t; // a set of TBorderIcon

// Virtual key codes the controls report.
constexpr uint16_t VK_RETURN = 13;

using TNotifyEvent = std::function<void(TComponent* Sender)>;
using TKeyEvent = std::function<void(TComponent* Sender, uint16_t& Key, TShiftState Shift)>;
using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;
