#pragma once
// A fresh working directory (for kelvara.ini), an application object whose exception box is
// captured, and the main window created in it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TApplication.h"
#include "Unit1.h"

class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

private:
    std::string previous_;
    std::string path_;
};

class FormFixture : public ::testing::Test {
protected:
    FormFixture();

    // A new application object in place of the last one, its exception box captured.
    void NewApplication();
    // Creates and shows Form1 as the entry routine does.
    TForm1& CreateForm();
    // Destroys the window, as at program end.
    void DestroyApplication();

    static void WriteSettings(std::string_view Content);
    static std::string ReadSettings();

    // Address 127.0.0.1 and the given port text in the boxes, then a click on OPEN.
    void PressOpen(const std::string& PortText);
    // Runs the event loop until the terminal area holds Count lines.
    bool WaitForLines(int Count);

    // The status bar's text as the bar shows it.
    std::string Status() const;
    std::vector<std::string> Lines() const;

    ScopedWorkDir workDir;
    std::unique_ptr<TApplication> application;
    // The exception box's texts, in the order shown.
    std::vector<std::string> boxes;
};
