#pragma once
// What both start-up timers share: their command line, the statistics of their runs and the
// line that sets a ratio against the goal.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace startup {

constexpr double kGoal = 1.5;

struct Options {
    int runs = 20;
    int warmup = 2; // the first runs fill the caches and are not counted
    const char* kelvara = nullptr;
    const char* bare = nullptr;
};

// [--runs N] [--warmup N] KELVARA BARE; none, after the usage on stderr, when the line is not of
// that form. Programs names the two in the usage.
inline std::optional<Options> ParseOptions(int argc, char** argv, const char* Programs)
{
    Options options;
    std::vector<const char*> programs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            options.runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc)
            options.warmup = std::atoi(argv[++i]);
        else
            programs.push_back(argv[i]);
    }
    if (programs.size() != 2 || options.runs < 1 || options.warmup < 0) {
        std::fprintf(stderr, "usage: startup_timer [--runs N] [--warmup N] %s\n", Programs);
        return std::nullopt;
    }
    options.kelvara = programs[0];
    options.bare = programs[1];
    return options;
}

struct Summary {
    double median, min, max;
};

inline Summary Summarise(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const size_t n = Values.size();
    const double median = n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
    return {median, Values.front(), Values.back()};
}

inline void PrintRatio(const char* What, double Ratio, double Goal = kGoal)
{
    std::printf("%-18s %.2f  (goal <= %g)  %s\n", What, Ratio, Goal, Ratio <= Goal ? "PASS" : "FAIL");
}

} // namespace startup
