// Start-up to a shown and painted window, the program against a bare window of the same size:
// runs both alternately under the same system (wine), each from CreateProcess until its window
// is visible, its thread answers in its message loop and no window of it waits for a paint; then
// ends the program and compares the medians.
//
//   startup_timer [--runs N] [--warmup N] KELVARA_EXE BARE_EXE    (Windows paths)
//
// The window is watched by polling every millisecond: the system has no notice of another
// process's first paint, and the same poll costs both programs the same.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "AwaitsPaint.h"
#include "StartupRuns.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(30);

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK MatchShown(HWND Window, LPARAM Found)
{
    auto& search = *reinterpret_cast<Search*>(Found);
    DWORD processId = 0;
    GetWindowThreadProcessId(Window, &processId);
    if (processId != search.processId || !IsWindowVisible(Window)) return TRUE;
    search.found = Window;
    return FALSE;
}

struct Run {
    double shownMs;   // to the visible window
    double paintedMs; // to the window painted and its thread in its message loop; negative on failure
};

Run RunOnce(const char* Program)
{
    std::string commandLine = std::string("\"") + Program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const auto start = Clock::now();
    if (!CreateProcessA(Program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", Program, GetLastError());
        return {-1, -1};
    }
    const auto deadline = start + kPatience;
    const auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    Search search{process.dwProcessId, nullptr};
    Run run{-1, -1};
    while (Clock::now() < deadline && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        if (search.found == nullptr) {
            EnumWindows(MatchShown, reinterpret_cast<LPARAM>(&search));
            if (search.found != nullptr) run.shownMs = since();
        }
        DWORD_PTR ignored = 0;
        if (search.found != nullptr && SendMessageTimeoutA(search.found, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored) &&
            !AwaitsPaint(search.found)) {
            run.paintedMs = since();
            break;
        }
        Sleep(1);
    }
    if (run.paintedMs < 0) std::fprintf(stderr, "%s showed no painted window\n", Program);
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<startup::Options> options = startup::ParseOptions(argc, argv, "KELVARA_EXE BARE_EXE");
    if (!options) return 64;
    const int runs = options->runs, warmup = options->warmup;

    // Alternating runs share whatever the machine's load does meanwhile; the first runs fill the
    // caches (and wine's) and are not counted.
    std::vector<double> kelvaraShown, kelvara, bareShown, bare;
    for (int i = 0; i < warmup + runs; ++i) {
        const Run k = RunOnce(options->kelvara);
        const Run b = RunOnce(options->bare);
        if (k.paintedMs < 0 || b.paintedMs < 0) return 1;
        if (i < warmup) continue;
        kelvaraShown.push_back(k.shownMs);
        kelvara.push_back(k.paintedMs);
        bareShown.push_back(b.shownMs);
        bare.push_back(b.paintedMs);
    }

    using startup::Summarise;
    const startup::Summary sk = Summarise(kelvara), sb = Summarise(bare);
    std::printf("%d runs each after %d warm-up runs, alternating\n", runs, warmup);
    std::printf("%-18s %12s %12s %12s %14s\n", "", "median", "min", "max", "visible median");
    std::printf("%-18s %9.1f ms %9.1f ms %9.1f ms %11.1f ms\n", "kelvara", sk.median, sk.min, sk.max,
                Summarise(kelvaraShown).median);
    std::printf("%-18s %9.1f ms %9.1f ms %9.1f ms %11.1f ms\n", "bare Win32 window", sb.median, sb.min, sb.max,
                Summarise(bareShown).median);
    const double ratio = sk.median / sb.median;
    startup::PrintRatio("start-up ratio", ratio);
    std::fflush(stdout);
    return 0;
}
