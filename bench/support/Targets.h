#pragma once
// Each case runs next to its bare baseline in the same program, both
// repeated with their repetitions interleaved (initializeRepeated); this
// keeps the median time per iteration of each, prints case, baseline and
// ratio, runs a case that misses its target once more with its baseline,
// and says PASS or FAIL against each target. main() returns the exit code so
// a target missed twice fails `make bench`.
//
// Code under measure logs as the application built the same way does (a
// release build writes INFO and above; $CORVELA_LOG_LEVEL chooses another
// level, and the table names the one in force). What it prints may still be
// a line per call, and its console lines go to standard error; RatioReporter
// writes to the terminal standard output had when it was made,
// silenceStandardOutput() sends later lines of both to /dev/null so that the
// program prints its table only, and complain() writes the program's own
// complaints to the terminal standard error had.

#include "foundation/ravo_log.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Standard output as it was before silencing.
inline int savedStandardOutput()
{
    static const int fd = ::dup(STDOUT_FILENO);
    return fd;
}

// Standard error as it was before silencing.
inline int savedStandardError()
{
    static const int fd = ::dup(STDERR_FILENO);
    return fd;
}

inline void silenceStandardOutput()
{
    std::fflush(stdout);
    std::fflush(stderr);
    savedStandardOutput();
    savedStandardError();
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

// One line of the program's own (a failure, a wrong answer) on the terminal.
inline void complain(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void complain(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length > 0)
        [[maybe_unused]] const ssize_t written
            = ::write(savedStandardError(), line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
}

// Writes straight to a descriptor, sharing its offset with the other
// writers of a log file (an unbuffered stream, for a few lines of report).
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd)
        : m_fd(fd)
    {
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        std::streamsize done = 0;
        while (done < count) {
            const ssize_t written = ::write(m_fd, text + done, static_cast<std::size_t>(count - done));
            if (written <= 0)
                break;
            done += written;
        }
        return done;
    }

private:
    int m_fd;
};

// benchmark::Initialize with every case run `repetitions` times in random
// order, so that a case and its baseline share the quiet and the busy moments
// of a shared machine, and only the aggregates reported; targets then name
// "<case>_median". Flags given on the command line still win.
inline void initializeRepeated(int* argc, char** argv, int repetitions)
{
    static std::vector<std::string> added;
    static std::vector<char*> arguments;
    added = { "--benchmark_repetitions=" + std::to_string(repetitions),
              "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true" };
    arguments.assign(argv, argv + *argc);
    for (std::size_t i = 0; i < added.size(); ++i)
        arguments.insert(arguments.begin() + 1 + static_cast<std::ptrdiff_t>(i), added[i].data());
    arguments.push_back(nullptr);
    int count = static_cast<int>(arguments.size()) - 1;
    char** values = arguments.data();
    benchmark::Initialize(&count, values);
    // What Initialize left: the program name and the flags it did not know.
    *argc = count;
    for (int i = 0; i < count; ++i)
        argv[i] = values[i];
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : benchmark::ConsoleReporter(OO_Tabular)
        , m_buffer(savedStandardOutput())
        , m_out(&m_buffer)
    {
        std::cout.flush();
        SetOutputStream(&m_out);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // A repeated case is known by its median: "<function>_median".
            if (run.run_type == Run::RT_Iteration) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
                cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
            } else if (run.aggregate_name == "median") {
                times[run.run_name.function_name + "_median"] = run.GetAdjustedRealTime();
                cpuTimes[run.run_name.function_name + "_median"] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::ostream& out() { return m_out; }

    std::map<std::string, double> times;    // in each run's own time unit
    std::map<std::string, double> cpuTimes; // the measuring thread's CPU time, same unit

private:
    DescriptorBuffer m_buffer;
    std::ostream m_out;
};

struct Target {
    std::string name;     // the case's benchmark name
    std::string baseline; // its bare baseline's benchmark name
    double limit;         // case time / baseline time at most this
};

// The benchmark function a target name stands for: "BM_X_median" and
// "BM_X/min_time:0.500" are both BM_X.
inline std::string benchmarkFunction(const std::string& name)
{
    std::string function = name.substr(0, name.find('/'));
    static const std::string median = "_median";
    if (function.size() > median.size() && function.ends_with(median))
        function.resize(function.size() - median.size());
    return function;
}

// The case's time over its baseline's in the reporter's last runs; none
// when either is missing.
inline std::optional<double> measuredRatio(const RatioReporter& reporter, const Target& target)
{
    const auto found = reporter.times.find(target.name);
    const auto bare = reporter.times.find(target.baseline);
    if (found == reporter.times.end() || bare == reporter.times.end() || bare->second <= 0)
        return std::nullopt;
    return found->second / bare->second;
}

// Judges each target by the median ratio of interleaved repetitions (the
// program runs its cases through initializeRepeated). A case that misses its
// target runs once more, with its baseline only, again repeated and
// interleaved: a noisy moment of a shared machine passes the second time, a
// real regression misses both. The table shows both ratios; the case fails
// when both miss. Returns the program's exit code.
inline int checkTargets(const char* program, RatioReporter& reporter, const std::vector<Target>& targets)
{
    struct Verdict {
        std::optional<double> first;
        std::optional<double> second;
        double caseTime = 0;
        double bareTime = 0;
    };
    std::vector<Verdict> verdicts(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        verdicts[i].first = measuredRatio(reporter, targets[i]);
        if (verdicts[i].first) {
            verdicts[i].caseTime = reporter.times[targets[i].name];
            verdicts[i].bareTime = reporter.times[targets[i].baseline];
        }
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Target& target = targets[i];
        if (!verdicts[i].first || *verdicts[i].first <= target.limit)
            continue;
        reporter.out() << "\n" << program << ": " << target.name << " missed its target; once more with "
                       << target.baseline << "\n";
        for (const std::string& name : { target.name, target.baseline }) {
            reporter.times.erase(name);
            reporter.cpuTimes.erase(name);
        }
        benchmark::RunSpecifiedBenchmarks(
            &reporter, "^(" + benchmarkFunction(target.name) + "|" + benchmarkFunction(target.baseline) + ")(/|$)");
        verdicts[i].second = measuredRatio(reporter, target);
    }

    std::ostream& out = reporter.out();
    int failed = 0;
    char line[320];
    std::snprintf(line, sizeof line,
                  "\n%s: each case against its bare baseline, medians of interleaved repetitions; a miss runs "
                  "once more (times in the unit above; log level %d)\n",
                  program, ravo_log_max_level());
    out << line;
    std::snprintf(line, sizeof line, "%-36s %-40s %10s %10s %7s %7s %7s\n", "case", "baseline", "case", "baseline",
                  "ratio", "again", "target");
    out << line;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Target& target = targets[i];
        const Verdict& verdict = verdicts[i];
        if (!verdict.first) {
            std::snprintf(line, sizeof line, "%-36s %-40s %10s %10s %7s %7s %6.2fx FAIL (not measured)\n",
                          target.name.c_str(), target.baseline.c_str(), "-", "-", "-", "-", target.limit);
            out << line;
            ++failed;
            continue;
        }
        const bool pass = *verdict.first <= target.limit || (verdict.second && *verdict.second <= target.limit);
        failed += pass ? 0 : 1;
        char again[16] = "-";
        if (verdict.second)
            std::snprintf(again, sizeof again, "%6.2fx", *verdict.second);
        else if (*verdict.first > target.limit)
            std::snprintf(again, sizeof again, "%s", "n/m");
        std::snprintf(line, sizeof line, "%-36s %-40s %10.1f %10.1f %6.2fx %7s %6.2fx %s\n", target.name.c_str(),
                      target.baseline.c_str(), verdict.caseTime, verdict.bareTime, *verdict.first, again,
                      target.limit, pass ? "PASS" : "FAIL");
        out << line;
    }
    out << program << ": " << (failed ? "FAIL" : "PASS") << std::endl;
    return failed ? 1 : 0;
}

} // namespace bench
