// The benchmarks' timing harness. Each benchmark program repeats a measurement, prints one
// "figure" line per measurement (min and median of the repetitions, in milliseconds) and one
// "ratio" line per goal, taken between figures of the same run so that a noisy, shared machine
// moves both sides alike. scripts/bench.sh reads these lines into docs/benchmarks.md.
//
//     figure <id> size=<n> reps=<r> min_ms=<x> median_ms=<y> [<unit>=<value>]...
//     ratio <id> value=<x> goal=<op><y> <met|missed> [note=<text>]
//
// --smoke runs every measurement once at its smallest size (CI proves that it still works).
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Options {
    bool smoke = false;
    int repetitions = 3;
};

inline Options ParseOptions(int argc, wchar_t** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"--smoke") options.smoke = true;
        if (std::wstring(argv[i]) == L"--reps" && i + 1 < argc) options.repetitions = _wtoi(argv[++i]);
    }
    if (options.smoke) options.repetitions = 1;
    if (options.repetitions < 1) options.repetitions = 1;
    return options;
}

inline double NowMs() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

struct Figure {
    double min = 0;
    double median = 0;
};

inline Figure Summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples.front(), samples[samples.size() / 2]};
}

// Runs `prepare` untimed and `measure` timed, `repetitions` times.
inline Figure Measure(int repetitions, const std::function<void()>& prepare, const std::function<void()>& measure) {
    std::vector<double> samples;
    for (int i = 0; i < repetitions; ++i) {
        if (prepare) prepare();
        const double start = NowMs();
        measure();
        samples.push_back(NowMs() - start);
    }
    return Summarise(samples);
}

// Runs the measurements in turn, `repetitions` rounds of all of them, so that a change in the
// machine's load falls on every size of a ratio alike rather than on the one measured then.
inline std::vector<Figure> MeasureInterleaved(int repetitions, const std::vector<std::function<void()>>& measures) {
    std::vector<std::vector<double>> samples(measures.size());
    for (int i = 0; i < repetitions; ++i) {
        for (std::size_t m = 0; m < measures.size(); ++m) {
            const double start = NowMs();
            measures[m]();
            samples[m].push_back(NowMs() - start);
        }
    }
    std::vector<Figure> figures;
    for (const std::vector<double>& taken : samples) figures.push_back(Summarise(taken));
    return figures;
}

// Extra values ("per_file_ms=1.2") follow the times on the figure line.
inline void PrintFigure(const char* id, long size, int repetitions, const Figure& figure,
                        const std::string& extra = {}) {
    std::printf("figure %s size=%ld reps=%d min_ms=%.3f median_ms=%.3f%s%s\n", id, size, repetitions, figure.min,
                figure.median, extra.empty() ? "" : " ", extra.c_str());
    std::fflush(stdout);
}

// `goal` is an upper bound: met when value <= goal. The note, why a goal is missed, is printed
// only when it is.
inline void PrintRatio(const char* id, double value, double goal, const std::string& note = {}) {
    const bool met = value <= goal;
    std::printf("ratio %s value=%.3f goal=<=%.3g %s%s%s\n", id, value, goal, met ? "met" : "missed",
                met || note.empty() ? "" : " note=", met ? "" : note.c_str());
    std::fflush(stdout);
}

inline std::string Value(const char* name, double value) {
    char text[96];
    std::snprintf(text, sizeof text, "%s=%.3f", name, value);
    return text;
}

}  // namespace bench
