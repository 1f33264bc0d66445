#pragma once
// The system objects behind the window classes, named for the shared headers (Win32): every one
// is a window handle, HWND. A status panel is a hidden child of its bar that keeps the panel's
// text and number; the terminal area's window keeps its lines.

struct HWND__;
struct Win32Application;
struct Win32LoopContext;

using TNativeApplication = Win32Application;
using TNativeBox = HWND__;
using TNativeContext = HWND__;
using TNativeControl = HWND__;
using TNativeLoopContext = Win32LoopContext;
using TNativePanel = HWND__;
using TNativeStatusBar = HWND__;
