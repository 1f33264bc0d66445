// Brings the program's window into the state its screenshot shows and saves its client area as a
// PNG: connected to the module simulator on 127.0.0.1:PORT (started here, with negotiation), GetIP
// before SET STA, SET STA, GetIP once the module has joined. Runs in a fresh working directory of
// its own, so the settings file it starts from and writes back is its own too.
//
//   window_scene PORT OUTPUT_PNG      (QT_QPA_PLATFORM=xcb on a virtual display)

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "ModsimProcess.h"
#include "TApplication.h"
#include "Unit1.h"
#include "WindowDriver.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 10s;
const std::string kAddress = "192.168.1.57";

// A directory of its own under the temporary directory, made the working directory while it lives.
class SceneDirectory {
public:
    SceneDirectory() : previous_(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-scene-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~SceneDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    SceneDirectory(const SceneDirectory&) = delete;
    SceneDirectory& operator=(const SceneDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// The terminal area's lines from line From on, each ended by a line feed.
std::string Terminal(int From)
{
    std::string text;
    TStrings& lines = Form1->Memo1->Lines();
    for (int i = From; i < lines.Count(); ++i) text += lines[i] + "\n";
    return text;
}

// Runs the event loop until the lines from From on hold Parts, one after the other.
bool WaitFor(int From, const std::vector<std::string>& Parts)
{
    return ProcessEventsUntil(
        [&] {
            const std::string shown = Terminal(From);
            size_t at = 0;
            for (const std::string& part : Parts) {
                at = shown.find(part, at);
                if (at == std::string::npos) return false;
                at += part.size();
            }
            return true;
        },
        kPatience);
}

class Scene {
public:
    Scene(std::string Port, std::filesystem::path Output) : port_(std::move(Port)), output_(std::move(Output)) {}

    // Main thread. Returns the process's exit code; tells on standard error what went wrong.
    int Run()
    {
        module_ = std::make_unique<ModsimProcess>(directory_.Path() / "modsim.log",
                                                  // the later --port wins over the one ModsimProcess puts first
                                                  std::vector<std::string>{"--port", port_, "--negotiate"});
        if (module_->Port() == 0) return Fail("the simulator did not start: " + module_->Announcement());
        std::ofstream("kelvara.ini", std::ios::binary) << "[Edits]\r\nEdit1=127.0.0.1\r\nEdit2=" << port_ << "\r\n";

        application_.Initialize();
        application_.OnException = [this](const Exception& E) { boxes_.push_back(TApplication::MessageText(E)); };
        application_.CreateForm(Form1);
        Form1->Show();

        const int result = Drive();
        Form1->Close();
        ProcessPendingEvents();
        return result;
    }

private:
    int Drive()
    {
        int from = Form1->Memo1->Lines().Count();
        WindowDriver::Click(Form1->Button1);
        if (!boxes_.empty() || !Form1->IdTelnet1->IsOpen()) return Fail("OPEN failed");
        // The negotiating simulator reports the terminal type it was given; GetIP's answer comes after.
        if (!WaitFor(from, {"terminal type: dumb"})) return Fail("no negotiation");

        from = Form1->Memo1->Lines().Count();
        WindowDriver::Click(Form1->Button2);
        if (!WaitFor(from, {"nil", ">"})) return Fail("no answer to GetIP");

        Form1->Edit3->SetText("HomeNet");
        Form1->Edit4->SetText("secret123");
        from = Form1->Memo1->Lines().Count();
        WindowDriver::Click(Form1->Button6);
        // The module's prompts after the mode and the station's configuration.
        if (!WaitFor(from, {">", ">"})) return Fail("no answer to SET STA");
        // SET STA returns 1.5 s after the station's configuration; the module joins 3 s after it.
        ProcessEventsFor(2s);

        // Where a user's click would leave the focus: on GetIP, not in an edit box with its caret.
        Form1->Button2->SetFocus();
        from = Form1->Memo1->Lines().Count();
        WindowDriver::Click(Form1->Button2);
        if (!WaitFor(from, {kAddress, ">"})) return Fail("no address after SET STA");
        if (!boxes_.empty()) return Fail("an exception box came up");
        ProcessPendingEvents();

        const QImage shot = Form1->Handle()->grab().toImage();
        if (!shot.save(QString::fromStdString(output_.string()), "PNG"))
            return Fail("cannot write " + output_.string());
        std::printf("%s: %dx%d\n", output_.string().c_str(), shot.width(), shot.height());
        return 0;
    }

    int Fail(const std::string& What) const
    {
        std::fprintf(stderr, "window_scene: %s\n", What.c_str());
        for (const std::string& box : boxes_) std::fprintf(stderr, "  exception box: %s\n", box.c_str());
        if (Form1 != nullptr) std::fprintf(stderr, "  terminal area:\n%s", Terminal(0).c_str());
        if (module_) {
            std::fprintf(stderr, "  simulator log:\n%s", module_->Log().c_str());
            // where ModsimProcess sends the simulator's standard error
            std::ifstream errors(directory_.Path() / "modsim.log.stderr");
            std::fprintf(stderr, "  simulator errors:\n%s",
                         std::string(std::istreambuf_iterator<char>(errors), {}).c_str());
        }
        return 1;
    }

    std::string port_;
    std::filesystem::path output_;
    SceneDirectory directory_;
    // Declared before the application, so that the window is gone before the module.
    std::unique_ptr<ModsimProcess> module_;
    TApplication application_;
    std::vector<std::string> boxes_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_scene PORT OUTPUT_PNG\n");
        return 64;
    }
    try {
        Scene scene(argv[1], std::filesystem::absolute(argv[2]));
        return scene.Run();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "window_scene: %s\n", E.what());
        return 1;
    }
}
