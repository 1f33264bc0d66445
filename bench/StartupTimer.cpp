// Runs the kelvara probe and the bare probe alternately, each run timed from fork to reaped exit
// with its peak resident set from wait4, and compares the medians.
//
//   startup_timer [--runs N] [--warmup N] KELVARA_PROBE BARE_PROBE

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kGoal = 1.5;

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

template <class T> double Median(std::vector<T> Values)
{
    std::sort(Values.begin(), Values.end());
    const size_t n = Values.size();
    return n % 2 ? double(Values[n / 2]) : (double(Values[n / 2 - 1]) + double(Values[n / 2])) / 2;
}

struct Summary {
    double wallMs, wallMinMs, wallMaxMs, peakKiB;
};

Summary Summarise(const std::vector<Run>& Runs)
{
    std::vector<double> wall;
    std::vector<long> peak;
    for (const Run& r : Runs) {
        wall.push_back(r.wallMs);
        peak.push_back(r.peakKiB);
    }
    return {Median(wall), *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
            Median(peak)};
}

void PrintRatio(const char* What, double Ratio)
{
    std::printf("%-16s %.2f  (goal <= %.1f)  %s\n", What, Ratio, kGoal, Ratio <= kGoal ? "PASS" : "FAIL");
}

int Usage()
{
    std::fprintf(stderr, "usage: startup_timer [--runs N] [--warmup N] KELVARA_PROBE BARE_PROBE\n");
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 20;
    int warmup = 2;
    std::vector<const char*> programs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc)
            warmup = std::atoi(argv[++i]);
        else
            programs.push_back(argv[i]);
    }
    if (programs.size() != 2 || runs < 1 || warmup < 0) return Usage();

    // Alternating runs share whatever the machine's load does meanwhile; the first runs fill the
    // page and font caches and are not counted.
    std::vector<Run> kelvara, bare;
    for (int i = 0; i < warmup + runs; ++i) {
        Run k{}, b{};
        if (!RunOnce(programs[0], k) || !RunOnce(programs[1], b)) return 1;
        if (i < warmup) continue;
        kelvara.push_back(k);
        bare.push_back(b);
    }

    const Summary sk = Summarise(kelvara), sb = Summarise(bare);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("platform %s, %d runs each after %d warm-up runs, alternating\n", platform ? platform : "(default)",
                runs, warmup);
    std::printf("%-16s %12s %12s %12s %16s\n", "", "wall median", "min", "max", "peak RSS median");
    std::printf("%-16s %9.1f ms %9.1f ms %9.1f ms %12.0f KiB\n", "kelvara", sk.wallMs, sk.wallMinMs, sk.wallMaxMs,
                sk.peakKiB);
    std::printf("%-16s %9.1f ms %9.1f ms %9.1f ms %12.0f KiB\n", "bare Qt window", sb.wallMs, sb.wallMinMs,
                sb.wallMaxMs, sb.peakKiB);
    PrintRatio("start-up ratio", sk.wallMs / sb.wallMs);
    PrintRatio("memory ratio", sk.peakKiB / sb.peakKiB);
    return 0;
}
