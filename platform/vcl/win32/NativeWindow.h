#pragma once
// What the Win32 window classes share: making a child window of a control, finding the control
// behind a window, window text as 8-bit text in the system's code page, and the form's messages
// a container passes up. Main thread.

#include "Exception.h"
#include "TCreateParams.h"
#include "VclTypes.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

class TControl;

namespace NativeWindow {

// A child window of Parent's window with the text and bounds of Params, scaled to the form's
// pixels per inch. Controls are made with WS_VISIBLE, as most stay: a hidden form shows nothing
// of them yet, and they are spared a show.
HWND CreateChild(const char* ClassName, DWORD Style, DWORD ExStyle, HWND Parent, const TCreateParams& Params = {});
// The same as a window of the system's Unicode interface: what the user types or pastes reaches
// it as it is, not through the system's code page.
HWND CreateUnicodeChild(const wchar_t* ClassName, DWORD Style, DWORD ExStyle, HWND Parent,
                        const TCreateParams& Params = {});

// Moves the child Window to Rect (its parent's client coordinates) unless it is there already:
// a form is laid out from several settings that often agree, and each move costs the system.
void Place(HWND Window, const RECT& Rect);

// The extra bytes of a form's window class: what the functions here keep on a form. They are
// read without asking the window server, unlike window properties, and a form asks often.
constexpr int kFormExtraBytes = 5 * int(sizeof(LONG_PTR));

// Ties Window to Control, so that messages about the window reach the control (the window's user
// data, which the system's controls leave to the program); a child window also answers the
// accessibility clients for its control (TControlAccessible) while tied.
void Attach(HWND Window, TControl* Control);
// The control behind Window, or nullptr.
TControl* ControlOf(HWND Window);

// The controls behind Window's child windows and theirs, in z-order, each before its own
// children; one call of the system lists them all.
std::vector<TControl*> ControlsIn(HWND Window);

AnsiString Text(HWND Window);
// The window's text as UTF-16, as the window holds it.
std::wstring WideText(HWND Window);
// Text in the system's code page as UTF-16, and back; nothing when the code page cannot hold
// Text exactly.
std::wstring Wide(const AnsiString& Text);
std::optional<AnsiString> ExactSystemText(const std::wstring& Text);

// A colour of the description as the system's colour value, system scheme colours included.
COLORREF ColorRef(TColor Color);

// Pixels per inch the window's form is laid out at: the last it was scaled to, else its screen's.
int Dpi(HWND Window);
// Pixels per inch of the window's screen, as the system gives them to this window.
int ScreenDpi(HWND Window);
// Pixels per inch of the system's screen: those a new top-level window most likely has.
int SystemDpi();
// Records the pixels per inch that Form (a top-level window) and its controls are laid out at.
void SetDpi(HWND Form, int Dpi);
// A length of the form description (pixels at 96 per inch) at Dpi, and back.
int Scale(int Value, int Dpi);
int Unscale(int Value, int Dpi);
// The outer size of the top-level Window when its client area is Width x Height pixels at Dpi.
SIZE FrameSize(HWND Window, int Width, int Height, int Dpi);
// The same for a top-level window of Style and ExStyle, made or not.
SIZE FrameSize(DWORD Style, DWORD ExStyle, int Width, int Height, int Dpi);

// The parts of a status bar from its panels' widths (pixels at 96 per inch); the last reaches
// to the bar's end.
void SetStatusParts(HWND Bar, const std::vector<int>& Widths);

// The font a form was given (WM_SETFONT), kept for whoever asks it (WM_GETFONT).
void SetFormFont(HWND Form, HFONT Font);
HFONT FormFont(HWND Form);

// The control of Form that had the keyboard focus when Form was last deactivated, or nullptr.
void SetFocusOnReturn(HWND Form, HWND Control);
HWND FocusOnReturn(HWND Form);

// The tooltip of Control, shown by its form's tooltip window; an empty text removes it. The
// tooltip window is made only when the mouse first comes to the form (RelayMouse), which takes
// the tips from the controls then: until that, this only notes that the form has tips.
void SetTooltip(HWND Control, const AnsiString& Text);
// Shows the tooltip window of the message's form what the mouse does, so that it knows when to
// show a tip; the message loop passes it every message it takes. The first mouse message to a
// form with tips makes its tooltip window, with a tool for each control that shows a tip.
void RelayMouse(const MSG& Message);

} // namespace NativeWindow
