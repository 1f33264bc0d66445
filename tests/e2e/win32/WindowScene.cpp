// Brings the program's window, under wine, into the state its screenshot shows: connected to the
// module simulator, GetIP before SET STA, SET STA, GetIP once the module has joined. Then writes
// the window's client area and the whole window in screen coordinates ("X Y WIDTH HEIGHT", a line
// each) to RECT_FILE, waits until DONE_FILE exists (the screen is captured meanwhile) and closes the window.
//
//   window_scene PORT RECT_FILE DONE_FILE      (in a working directory of its own)

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kCaption = "Conf WIFI  for Torvane  V1.1   support@kelvara.example    07.04.2015";
const std::string kAddress = "192.168.1.57";

int Fail(const std::string& What, const ProgramWindow& Program)
{
    std::fprintf(stderr, "window_scene: %s %s\n", What.c_str(), Program.MessageBoxText().c_str());
    return 1;
}

bool WaitFor(const ProgramWindow& Program, HWND Terminal, const std::string& Text, size_t From)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (Program.Text(Terminal).find(Text, From) != std::string::npos) return true;
        Sleep(20);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: window_scene PORT RECT_FILE DONE_FILE\n");
        return 64;
    }
    const std::string port = argv[1];
    const std::filesystem::path workDir = std::filesystem::current_path() / "program";
    std::filesystem::create_directories(workDir);
    std::ofstream(workDir / "kelvara.ini", std::ios::binary)
        << "[Edits]\r\nEdit1=127.0.0.1\r\nEdit2=" << port << "\r\n";

    ProgramWindow program(KELVARA_PROGRAM, workDir, kCaption);
    if (program.Window() == nullptr) return Fail("no window", program);
    HWND terminal = program.Control("KelvaraTerminal");
    const std::vector<HWND> edits = program.EditBoxes();
    if (terminal == nullptr || edits.size() < 4) return Fail("no terminal area or edit boxes", program);

    size_t from = program.Text(terminal).size();
    if (!program.Click(program.Button("OPEN"))) return Fail("OPEN failed", program);
    // The negotiating simulator reports the terminal type it was given; GetIP's answer comes after.
    if (!WaitFor(program, terminal, "terminal type: ", from)) return Fail("no negotiation", program);
    from = program.Text(terminal).size();
    if (!program.Click(program.Button("GetIP")) || !WaitFor(program, terminal, ">", from))
        return Fail("no answer to GetIP", program);
    program.SetText(edits[2], "HomeNet");
    program.SetText(edits[3], "secret123");
    if (!program.Click(program.Button("SET STA"))) return Fail("SET STA failed", program);
    // SET STA returns 1.5 s after the station's configuration; the module joins 3 s after it.
    Sleep(2000);
    from = program.Text(terminal).size();
    if (!program.Click(program.Button("GetIP")) || !WaitFor(program, terminal, kAddress, from))
        return Fail("no address after SET STA", program);
    if (!program.WaitUntilPainted(std::chrono::seconds(10))) return Fail("the window was not painted", program);

    RECT client;
    GetClientRect(program.Window(), &client);
    POINT origin{0, 0};
    ClientToScreen(program.Window(), &origin);
    RECT frame;
    GetWindowRect(program.Window(), &frame);
    std::ofstream(argv[2]) << origin.x << ' ' << origin.y << ' ' << client.right << ' ' << client.bottom << '\n'
                           << frame.left << ' ' << frame.top << ' ' << frame.right - frame.left << ' '
                           << frame.bottom - frame.top << '\n';

    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(argv[3]) && Clock::now() < deadline) Sleep(50);
    return program.Close(std::chrono::seconds(10)) == 0 ? 0 : Fail("no clean end", program);
}
