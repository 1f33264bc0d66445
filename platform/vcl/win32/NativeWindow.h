#pragma once
// What the Win32 window classes share: making a child window of a control, finding the control
// behind a window, window text as 8-bit text in the system's code page, and the form's messages
// a container passes up. Main thread.

#include "Exception.h"
#include "VclTypes.h"

#include <windows.h>

#include <vector>

class TControl;

namespace NativeWindow {

// A child window of Parent's window (its top-left corner, no size yet), known as Control's.
HWND CreateChild(const char* ClassName, DWORD Style, DWORD ExStyle, HWND Parent);

// Ties Window to Control, so that messages about the window reach the control.
void Attach(HWND Window, TControl* Control);
// The control behind Window, or nullptr.
TControl* ControlOf(HWND Window);

AnsiString Text(HWND Window);

// A container (a group box) hands the notifications of its children to the form.
void PassNotificationsUp(HWND Container);

// A colour of the description as the system's colour value, system scheme colours included.
COLORREF ColorRef(TColor Color);

// Pixels per inch the window's form is laid out at: the last it was scaled to, else its screen's.
int Dpi(HWND Window);
// Pixels per inch of the window's screen, as the system gives them to this window.
int ScreenDpi(HWND Window);
// Records the pixels per inch that Form (a top-level window) and its controls are laid out at.
void SetDpi(HWND Form, int Dpi);
// A length of the form description (pixels at 96 per inch) at Dpi, and back.
int Scale(int Value, int Dpi);
int Unscale(int Value, int Dpi);
// The outer size of the top-level Window when its client area is Width x Height pixels at Dpi.
SIZE FrameSize(HWND Window, int Width, int Height, int Dpi);

// The parts of a status bar from its panels' widths (pixels at 96 per inch); the last reaches
// to the bar's end.
void SetStatusParts(HWND Bar, const std::vector<int>& Widths);

// Drops what the functions here keep on a form that is being destroyed.
void ForgetForm(HWND Form);

// The tooltip of Control, shown by its form's tooltip window; an empty text removes it.
void SetTooltip(HWND Control, const AnsiString& Text);

} // namespace NativeWindow
