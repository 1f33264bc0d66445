// The terminal area's cost of one more line, empty against full: LINES blocks of 80 characters and
// a CR LF go through the window's data handler, and the time of the last WINDOW additions is set
// against that of the first WINDOW. Also the memory the kept lines take per byte of their text;
// beyond the store's bound the oldest lines go, so a long run also times the dropping.
//
//   memo_bench [--lines N] [--window N] [--events-every N]      (200000, 10000, 1)
//
// --events-every N lets the event loop run (layout, scrolling, painting) after every N lines; 1 is
// the program's own pace, one received block per turn of the loop, and 0 times the handler alone.
// Reports only: exits with 0 whatever the figures, non-zero only when the run itself went wrong.

#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TApplication.h"
#include "TScopedWorkDir.h"
#include "Unit1.h"

namespace {

constexpr double kGoal = 1.2;
constexpr double kBytesGoal = 2.0; // resident bytes per kept byte
constexpr int kLineLength = 80;
constexpr int kChunk = 1000;

using Clock = std::chrono::steady_clock;

// The process's CPU time, painting threads included: it counts what the additions cost rather
// than what the machine's other load left them.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

long HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return long(info.uordblks + info.hblkhd);
}

// Distinct lines, as a module's output would be, without building them all up front.
void FillLine(std::string& Block, int Index)
{
    static constexpr char kText[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 =.,:;()\"'";
    char head[16];
    std::snprintf(head, sizeof head, "%07d: ", Index);
    Block.assign(head);
    for (int i = int(Block.size()); i < kLineLength; ++i) Block += kText[(Index + i) % (sizeof kText - 1)];
    Block += "\r\n";
}

void ProcessEvents() { QCoreApplication::processEvents(); }

int Usage()
{
    std::fprintf(stderr, "usage: memo_bench [--lines N] [--window N] [--events-every N]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    int lines = 200000;
    int window = 10000;
    int eventsEvery = 1;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--lines") == 0)
            lines = std::atoi(argv[++i]);
        else if (i + 1 < argc && std::strcmp(argv[i], "--window") == 0)
            window = std::atoi(argv[++i]);
        else if (i + 1 < argc && std::strcmp(argv[i], "--events-every") == 0)
            eventsEvery = std::atoi(argv[++i]);
        else
            return Usage();
    }
    if (window < kChunk || window % kChunk != 0 || lines < 2 * window || lines % kChunk != 0 || eventsEvery < 0)
        return Usage();

    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The window reads and writes ./kelvara.ini; keep that away from the caller's directory.
    const TScopedWorkDir workDir("kelvara-memo");
    if (!workDir.Ok()) {
        std::perror("scratch directory");
        return 1;
    }

    TApplication application;
    application.Initialize();
    application.OnException = [](const Exception& E) {
        std::fprintf(stderr, "exception box: %s\n", TApplication::MessageText(E).c_str());
    };
    application.CreateForm(Form1);
    Form1->Show();
    for (int i = 0; i < 10; ++i) ProcessEvents();

    // The window starts with lines of its own (its form description's), which stay before ours.
    TStrings& kept = Form1->Memo1->Lines();
    const int linesBefore = kept.Count();
    const long residentBefore = ResidentBytes();
    const long heapBefore = HeapBytes();

    std::vector<double> chunkSeconds, chunkCpuSeconds;
    chunkSeconds.reserve(size_t(lines / kChunk));
    chunkCpuSeconds.reserve(size_t(lines / kChunk));
    std::string block;
    block.reserve(kLineLength + 2);
    for (int chunk = 0; chunk < lines / kChunk; ++chunk) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = CpuSeconds();
        for (int i = chunk * kChunk; i < (chunk + 1) * kChunk; ++i) {
            FillLine(block, i);
            Form1->IdTelnet1DataAvailable(block);
            if (eventsEvery > 0 && (i + 1) % eventsEvery == 0) ProcessEvents();
        }
        chunkSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        chunkCpuSeconds.push_back(CpuSeconds() - cpuStart);
    }

    const long residentAfter = ResidentBytes();
    const long heapAfter = HeapBytes();

    // The newest lines, in order, the window's own first: those the bound let go were the oldest.
    const int dropped = linesBefore + lines - kept.Count();
    const int firstOurs = std::max(0, linesBefore - dropped);
    char firstHead[16];
    std::snprintf(firstHead, sizeof firstHead, "%07d: ", std::max(0, dropped - linesBefore));
    FillLine(block, lines - 1);
    block.resize(kLineLength);
    if (dropped < 0 || kept.Count() == 0 || kept[kept.Count() - 1] != block ||
        kept[firstOurs].substr(0, 9) != firstHead) {
        std::fprintf(stderr, "the terminal area holds %d lines, not the newest of the %d + %d added\n", kept.Count(),
                     linesBefore, lines);
        return 1;
    }
    const TLineStore& store = Form1->Memo1->Store();

    const int perWindow = window / kChunk;
    const auto sum = [](auto first, auto last) {
        double s = 0;
        for (auto it = first; it != last; ++it) s += *it;
        return s;
    };
    const double firstSeconds = sum(chunkSeconds.begin(), chunkSeconds.begin() + perWindow);
    const double lastSeconds = sum(chunkSeconds.end() - perWindow, chunkSeconds.end());
    // The fastest chunk of each window, which the machine's other load disturbs least.
    const double firstBest = *std::min_element(chunkSeconds.begin(), chunkSeconds.begin() + perWindow);
    const double lastBest = *std::min_element(chunkSeconds.end() - perWindow, chunkSeconds.end());
    const double ratio = lastSeconds / firstSeconds;
    const double firstCpu = sum(chunkCpuSeconds.begin(), chunkCpuSeconds.begin() + perWindow);
    const double lastCpu = sum(chunkCpuSeconds.end() - perWindow, chunkCpuSeconds.end());
    const auto keptBytes = double(store.KeptBytes());

    std::printf("memo: %d lines of %d characters through the data handler, event loop %s\n", lines, kLineLength,
                eventsEvery > 0 ? ("after every " + std::to_string(eventsEvery) + " lines").c_str() : "never run");
    std::printf("first %d lines     %9.3f s  (%6.2f us a line; best %d: %6.2f us a line)\n", window, firstSeconds,
                firstSeconds / window * 1e6, kChunk, firstBest / kChunk * 1e6);
    std::printf("last %d lines      %9.3f s  (%6.2f us a line; best %d: %6.2f us a line)\n", window, lastSeconds,
                lastSeconds / window * 1e6, kChunk, lastBest / kChunk * 1e6);
    std::printf("all %d lines      %9.3f s\n", lines, sum(chunkSeconds.begin(), chunkSeconds.end()));
    // The run in tenths, to tell a steady climb from a bump the machine's other load caused.
    std::printf("us a line by tenth   ");
    const size_t tenth = chunkSeconds.size() / 10;
    for (size_t t = 0; t < 10 && tenth > 0; ++t)
        std::printf(" %.0f", sum(chunkSeconds.begin() + t * tenth, chunkSeconds.begin() + (t + 1) * tenth) /
                                 (tenth * kChunk) * 1e6);
    std::printf("\n");
    // The goal is judged on CPU time, the cost itself; wall time also holds the machine's other load.
    const double cpuRatio = lastCpu / firstCpu;
    std::printf("last/first wall      %6.2f  (best chunks: %.2f)\n", ratio, lastBest / firstBest);
    std::printf("CPU time first/last  %.3f s / %.3f s, ratio %.2f  (goal <= %.1f)  %s\n", firstCpu, lastCpu, cpuRatio,
                kGoal, cpuRatio <= kGoal ? "PASS" : "FAIL");
    std::printf("lines kept           %d of %d, the oldest %d dropped (bound %.0f MiB, held %.1f MiB)\n", kept.Count(),
                linesBefore + lines, dropped, double(TLineStore::kDefaultLimit) / 1048576.0,
                double(store.HeldBytes()) / 1048576.0);
    std::printf("bytes kept           %.0f (text only)\n", keptBytes);
    const double residentPerByte = (residentAfter - residentBefore) / keptBytes;
    std::printf("resident growth      %.1f MiB, %.2f bytes per kept byte (goal <= %.1f)  %s\n",
                (residentAfter - residentBefore) / 1048576.0, residentPerByte, kBytesGoal,
                residentPerByte <= kBytesGoal ? "PASS" : "FAIL");
    std::printf("heap growth          %.1f MiB, %.2f bytes per kept byte\n", (heapAfter - heapBefore) / 1048576.0,
                (heapAfter - heapBefore) / keptBytes);
    return 0;
}
