#pragma once
// The program as another process, driven from outside through its window as a user's tools see
// it: controls found by class and caption, text set and read with window messages, buttons
// clicked. Every wait has a deadline. Main thread of the test.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

class ProgramWindow {
public:
    // Starts Program (a path of the build machine under wine, else of the system) in WorkDir and
    // waits until its visible main window has Caption; Window() stays nullptr when none came.
    ProgramWindow(const std::string& Program, const std::filesystem::path& WorkDir, const std::string& Caption);
    // Ends the program if it still runs.
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    HWND Window() const { return window_; }
    // The button with Caption (group boxes aside), or nullptr.
    HWND Button(const std::string& Caption) const;
    // The single-line edit boxes in reading order: top to bottom, left to right.
    std::vector<HWND> EditBoxes() const;
    // The first control of window class ClassName, or nullptr.
    HWND Control(const std::string& ClassName) const;
    // The text of the status bar's first panel.
    std::string Status() const;
    // The text of a message box the program shows, empty when none is open.
    std::string MessageBoxText() const;

    // The control's window text, as WM_GETTEXT gives it.
    std::string Text(HWND Control) const;
    void SetText(HWND Control, const std::string& Text) const;
    // Clicks the button and returns once its handler has run; false when that took too long.
    bool Click(HWND Button) const;

    // Waits until no window of the program awaits a paint; false when Timeout passed first.
    bool WaitUntilPainted(std::chrono::milliseconds Timeout) const;

    // Asks the window to close and returns the program's exit code, or -1 when it did not end
    // within Timeout.
    int Close(std::chrono::milliseconds Timeout);

private:
    std::vector<HWND> Children() const;

    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};
