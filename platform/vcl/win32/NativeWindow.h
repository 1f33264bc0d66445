#pragma once
// What the Win32 window classes share: making a child window of a control, finding the control
// behind a window, window text as 8-bit text in the system's code page, and the form's messages
// a container passes up. Main thread.

#include "Exception.h"
#include "VclTypes.h"

#include <windows.h>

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

// Pixels per inch of the window's screen.
int Dpi(HWND Window);

} // namespace NativeWindow
