#pragma once
// The tooltip windows a window owns, as tools from outside see them: the form's tips are a
// tooltip window of its own, owned by the form. Any thread; the windows may be another process's.

#include <windows.h>

#include <vector>

// The tooltip windows owned by Owner; only the visible ones (showing a tip) where VisibleOnly.
std::vector<HWND> OwnedTooltips(HWND Owner, bool VisibleOnly);
