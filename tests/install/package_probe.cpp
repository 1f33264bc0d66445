// What the Windows package test asks of the system under wine, as a user's tools see it:
//   package_probe wait-window CLASS SECONDS  waits until a visible top-level window of CLASS
//                                            exists; exit code 0, or 1 when none came in time
//   package_probe close CLASS SECONDS        asks each window of CLASS to close (WM_CLOSE, as the
//                                            close button does) and waits until none is left
//   package_probe answer TEXT BUTTON SECONDS waits for a message box whose text holds TEXT, presses
//                                            BUTTON (retry or cancel) and waits until that box is
//                                            gone; exit code 1 when none came in time
//   package_probe version FILE               prints the file's version resource as the file's
//                                            Properties read it: "FileVersion#=a.b.c.d" from its
//                                            fixed part, then "Key=Value" for each text
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

HWND VisibleWindow(const char* ClassName)
{
    HWND window = FindWindowA(ClassName, nullptr);
    return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

// Polls Condition every 50 ms until it holds or Seconds have passed.
template <typename F> bool WaitFor(F Condition, double Seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(Seconds);
    while (!Condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

int WaitWindow(const char* ClassName, double Seconds)
{
    return WaitFor([&] { return VisibleWindow(ClassName) != nullptr; }, Seconds) ? 0 : 1;
}

int Close(const char* ClassName, double Seconds)
{
    for (HWND window = FindWindowA(ClassName, nullptr); window != nullptr;
         window = FindWindowExA(nullptr, window, ClassName, nullptr))
        PostMessageA(window, WM_CLOSE, 0, 0);
    return WaitFor([&] { return FindWindowA(ClassName, nullptr) == nullptr; }, Seconds) ? 0 : 1;
}

struct BoxSearch {
    const char* Text;
    HWND Box;
};

BOOL CALLBACK HoldsText(HWND Child, LPARAM Search)
{
    char text[512] = "";
    GetWindowTextA(Child, text, sizeof text);
    if (std::strstr(text, reinterpret_cast<BoxSearch*>(Search)->Text) == nullptr) return TRUE;
    reinterpret_cast<BoxSearch*>(Search)->Box = GetParent(Child);
    return FALSE;
}

BOOL CALLBACK FindBox(HWND Window, LPARAM Search)
{
    char className[64] = "";
    GetClassNameA(Window, className, sizeof className);
    if (std::strcmp(className, "#32770") == 0 && IsWindowVisible(Window)) EnumChildWindows(Window, HoldsText, Search);
    return reinterpret_cast<BoxSearch*>(Search)->Box == nullptr;
}

int Answer(const char* Text, const std::string& Button, double Seconds)
{
    const int id = Button == "retry" ? IDRETRY : IDCANCEL;
    BoxSearch search{Text, nullptr};
    const auto found = [&] {
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        return search.Box != nullptr;
    };
    if (!WaitFor(found, Seconds)) return 1;
    PostMessageA(search.Box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(search.Box, id)));
    return WaitFor([&] { return !IsWindow(search.Box); }, Seconds) ? 0 : 1;
}

int Version(const char* File)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(File, &ignored);
    if (size == 0) {
        std::fprintf(stderr, "%s: no version resource\n", File);
        return 1;
    }
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(File, 0, size, data.data())) return 1;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr) {
        std::printf("FileVersion#=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    }
    struct Translation {
        WORD Language;
        WORD CodePage;
    }* translations = nullptr;
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation)) {
        std::fprintf(stderr, "%s: no translation\n", File);
        return 1;
    }
    for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                            "OriginalFilename", "ProductName", "ProductVersion"}) {
        char path[128];
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translations->Language,
                      translations->CodePage, key);
        char* value = nullptr;
        if (VerQueryValueA(data.data(), path, reinterpret_cast<void**>(&value), &length) && value != nullptr)
            std::printf("%s=%s\n", key, value);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "wait-window" && argc == 4) return WaitWindow(argv[2], std::atof(argv[3]));
    if (command == "close" && argc == 4) return Close(argv[2], std::atof(argv[3]));
    if (command == "answer" && argc == 5) return Answer(argv[2], argv[3], std::atof(argv[4]));
    if (command == "version" && argc == 3) return Version(argv[2]);
    std::fprintf(
        stderr,
        "usage: package_probe wait-window|close CLASS SECONDS | answer TEXT retry|cancel SECONDS | version FILE\n");
    return 2;
}
