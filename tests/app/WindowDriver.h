#pragma once
// Drives the window's native controls as a user would and reads back what the platform shows, so
// that one test source checks the Qt widgets and the Win32 controls alike. All methods: main
// thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TControl.h"
#include "TForm.h"

// An exception box as the user saw it.
struct ExceptionBoxSeen {
    std::string Caption;
    std::string Text;
    bool ErrorIcon = false;
    // The buttons' captions, without their mnemonic marks.
    std::vector<std::string> Buttons;
};

// The font a control draws with: the face it asked for, its size in points, weight and pitch as
// the font system made them.
struct FontSeen {
    std::string Face;
    int Points = 0;
    bool Bold = false;
    bool FixedPitch = false;
};

// Width and height in pixels.
struct Extent {
    int Width = 0;
    int Height = 0;
};

// What the window's title bar offers.
struct TitleBarSeen {
    bool SystemMenu = false;
    bool Minimize = false;
    bool Maximize = false;
};

// A control's client area as painted, one 0xRRGGBB value per pixel, row by row.
struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
};

class WindowDriver {
public:
    // Runs Show, which puts up an exception box of this program and returns once the box has gone.
    // Meanwhile finds the box by its caption, reads it and presses its OK button. Nothing when no
    // box with that caption came up within 5 s (the box that did come up is then closed).
    static std::optional<ExceptionBoxSeen> AnswerExceptionBox(const std::string& Caption,
                                                              const std::function<void()>& Show);

    // Queues Routine for the message loop, to run once the loop runs.
    static void Later(std::function<void()> Routine);

    // A click on a button, delivered to the native control.
    static void Click(const TControl* Button);
    // Characters typed into the control, one after the other.
    static void Type(const TControl* Control, const std::u16string& Text);
    // A key pressed in the control: a virtual key code (VK_RETURN, 'A', ...) with the shift keys
    // held, on the numeric keypad or not.
    static void PressKey(const TControl* Control, uint16_t Key, TShiftState Shift = 0, bool Keypad = false);
    // Tab (or Shift+Tab) pressed in the window: the platform moves the focus.
    static void PressTab(const TForm& Window, bool Forward);
    // A click on the window's close button in the title bar.
    static void ClickCloseButton(const TForm& Window);

    // Text as the system's 8-bit code page writes it; nothing when the code page cannot hold it
    // exactly.
    static std::optional<std::string> SystemBytes(const std::u16string& Text);
    // Whether that code page is UTF-8 on every system: Qt's is on Linux, Windows' differs between
    // systems.
    static bool SystemCodePageIsAlwaysUtf8();

    static std::string WindowTitle(const TForm& Window);
    static TitleBarSeen TitleBar(const TForm& Window);
    // Whether the platform shows the window itself, not only the control's flag.
    static bool WindowShown(const TForm& Window);

    static FontSeen FontOf(const TControl* Control);
    // Whether the font system has a face of that name.
    static bool FaceInstalled(const std::string& Face);
    // The room the control's own text takes in its font: its advance and the font's line height.
    static Extent TextExtent(const TControl* Control);

    // Whether no part of the control can show: its parents clip it away entirely.
    static bool ClippedAway(const TControl* Control);
    // Whether the edit box shows a mask in place of its characters.
    static bool Masked(const TControl* Edit);
    // Lets the mouse come to rest on the control, as the application's message loop takes it: runs
    // the loop (TApplication::Run) until it has taken the move, then ends it as a quit would, hand-
    // offs still queued dropped. The control's window must be the application's main form.
    static void RestMouseOn(const TControl* Control);
    // The tooltip the control shows, empty for none.
    static std::string ToolTip(const TControl* Control);
    // The tooltips the window's controls of these names show, by control name, as the platform
    // keeps them: a test fails where it keeps more than one tooltip window for the window, a tool
    // twice or a tool for none of these controls.
    static std::map<std::string, std::string> ToolTips(const TForm& Window, const std::vector<const char*>& Names);
    // Whether the control has scroll bars that can show.
    static bool HasScrollBars(const TControl* Control);
    static Picture Paint(const TControl* Control);

    // The status bar's panels as the bar shows them.
    static int StatusPanelCount(const TControl* Bar);
    static std::string StatusText(const TControl* Bar, int Panel);
};
