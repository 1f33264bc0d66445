#pragma once
// One panel of a status bar. All methods: main thread.

#include "Exception.h"

#include "VclNative.h"

class TStatusPanel {
public:
    TStatusPanel(TNativePanel* Label, int Width);
    TStatusPanel(const TStatusPanel&) = delete;
    TStatusPanel& operator=(const TStatusPanel&) = delete;

    AnsiString Text() const;
    void SetText(const AnsiString& Value);
    int Width() const { return width_; }

private:
    TNativePanel* const label_;
    const int width_;
};
