// Runs the kelvara probe and the bare probe alternately, each run timed from fork to reaped exit
// with its peak resident set from wait4, and compares the medians.
//
//   startup_timer [--runs N] [--warmup N] KELVARA_PROBE BARE_PROBE

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "StartupRuns.h"

namespace {

// The bare window shows a line of text too, so both pay for setting up fonts: what is left is the
// program's own.
constexpr double kStartupGoal = 1.15;

struct Run {
    double wallMs;
    long peakKiB;
};

bool RunOnce(const char* Program, Run& Result)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return false;
    }
    if (child == 0) {
        execl(Program, Program, static_cast<char*>(nullptr));
        std::perror(Program);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        return false;
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s ended with status %d\n", Program, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return false;
    }
    Result.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    Result.peakKiB = usage.ru_maxrss;
    return true;
}

struct Summary {
    startup::Summary wall;
    double peakKiB;
};

Summary Summarise(const std::vector<Run>& Runs)
{
    std::vector<double> wall, peak;
    for (const Run& r : Runs) {
        wall.push_back(r.wallMs);
        peak.push_back(double(r.peakKiB));
    }
    return {startup::Summarise(wall), startup::Summarise(peak).median};
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<startup::Options> options = startup::ParseOptions(argc, argv, "KELVARA_PROBE BARE_PROBE");
    if (!options) return 64;
    const int runs = options->runs, warmup = options->warmup;

    // Alternating runs share whatever the machine's load does meanwhile; the first runs fill the
    // page and font caches and are not counted.
    std::vector<Run> kelvara, bare;
    for (int i = 0; i < warmup + runs; ++i) {
        Run k{}, b{};
        if (!RunOnce(options->kelvara, k) || !RunOnce(options->bare, b)) return 1;
        if (i < warmup) continue;
        kelvara.push_back(k);
        bare.push_back(b);
    }

    const Summary sk = Summarise(kelvara), sb = Summarise(bare);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("platform %s, %d runs each after %d warm-up runs, alternating\n", platform ? platform : "(default)",
                runs, warmup);
    std::printf("%-16s %12s %12s %12s %16s\n", "", "wall median", "min", "max", "peak RSS median");
    std::printf("%-16s %9.1f ms %9.1f ms %9.1f ms %12.0f KiB\n", "kelvara", sk.wall.median, sk.wall.min, sk.wall.max,
                sk.peakKiB);
    std::printf("%-16s %9.1f ms %9.1f ms %9.1f ms %12.0f KiB\n", "bare Qt window", sb.wall.median, sb.wall.min,
                sb.wall.max, sb.peakKiB);
    startup::PrintRatio("start-up ratio", sk.wall.median / sb.wall.median, kStartupGoal);
    startup::PrintRatio("memory ratio", sk.peakKiB / sb.peakKiB);
    return 0;
}
