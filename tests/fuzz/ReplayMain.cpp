// The replay driver of the ordinary test build: runs every file of the
// corpus folders (or single files) named on the command line through the
// harness once. A missing or empty folder fails, so a corpus that went
// astray cannot pass unnoticed. Crashes and leaks are the sanitizers' to
// report; with -timeout=SECONDS first, an input that takes longer fails too.

#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

double g_timeLimit = 0; // seconds per input; 0 for none

bool runFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of its own per input, so reads past the end are caught.
    std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), input.size());
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (g_timeLimit > 0 && spent.count() > g_timeLimit) {
        std::fprintf(stderr, "replay: slow input %s: %.2f s, the limit is %.2f s\n", path.c_str(), spent.count(),
                     g_timeLimit);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [-timeout=SECONDS] <corpus folder or file>...\n", argv[0]);
        return 2;
    }
    bool ok = true;
    int first = 1;
    if (std::string_view(argv[1]).starts_with("-timeout=")) {
        g_timeLimit = std::atof(argv[1] + 9);
        ++first;
    }
    for (int i = first; i < argc; ++i) {
        const std::filesystem::path target(argv[i]);
        std::error_code error;
        if (std::filesystem::is_regular_file(target, error)) {
            ok = runFile(target) && ok;
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(target, error))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            std::fprintf(stderr, "replay: no inputs in %s\n", target.c_str());
            ok = false;
        }
        for (const auto& file : files)
            ok = runFile(file) && ok;
    }
    return ok ? 0 : 1;
}
