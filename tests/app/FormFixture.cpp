/*
 * Gives each test a temporary current directory, so the relative name kelvara.ini reaches a file
 * of its own. The directory is made before the application and removed after it, as the order of
 * the members has it. Tests create the form through the application and drive it through the
 * global Form1.
 */
#include "FormFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "EventLoop.h"
#include "WindowDriver.h"

ScopedWorkDir::ScopedWorkDir() : previous_(std::filesystem::current_path().string())
{
    // a name of this process that no directory has yet (Windows has no mkdtemp)
    for (int n = 0; path_.empty(); ++n) {
        const auto candidate = std::filesystem::temp_directory_path() /
                               ("kelvara-app-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        // False means the name is taken, so a leftover ending in -0 leads to -1; other failures
        // throw and end the loop.
        if (std::filesystem::create_directory(candidate)) path_ = candidate.string();
    }
    std::filesystem::current_path(path_);
}

ScopedWorkDir::~ScopedWorkDir()
{
    // Leaves the directory first, as Windows does not remove a process's current directory.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

FormFixture::FormFixture() { NewApplication(); }

void FormFixture::NewApplication()
{
    // Without this reset the new object would be constructed while the old one still lives. The
    // texts in boxes stay.
    application.reset();
    application = std::make_unique<TApplication>();
    application->Initialize();
    application->OnException = [this](const Exception& E) { boxes.push_back(TApplication::MessageText(E)); };
}

TForm1& FormFixture::CreateForm()
{
    application->CreateForm(Form1);
    Form1->Show();
    return *Form1;
}

void FormFixture::DestroyApplication() { application.reset(); }

void FormFixture::WriteSettings(std::string_view Content) { std::ofstream("kelvara.ini", std::ios::binary) << Content; }

std::string FormFixture::ReadSettings()
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in("kelvara.ini", std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void FormFixture::PressOpen(const std::string& PortText)
{
    Form1->Edit1->SetText("127.0.0.1");
    Form1->Edit2->SetText(PortText);
    WindowDriver::Click(Form1->Button1);
}

bool FormFixture::WaitForLines(int Count)
{
    return ProcessEventsUntil([&] { return Form1->Memo1->Lines().Count() >= Count; });
}

std::string FormFixture::Status() const
{
    // what the bar shows, not only what the panel keeps
    const std::string shown = WindowDriver::StatusText(Form1->StatusBar1, 0);
    EXPECT_EQ(shown, Form1->StatusBar1->Panels().Items(0).Text());
    return shown;
}

std::vector<std::string> FormFixture::Lines() const
{
    std::vector<std::string> lines;
    TStrings& memo = Form1->Memo1->Lines();
    for (int i = 0; i < memo.Count(); ++i) lines.push_back(memo[i]);
    return lines;
}
