#pragma once
// Whole-file helpers for the platform's own stores: private folders, reads,
// and atomic replacement (a temporary file renamed over the old one, so a
// reader sees the old or the new content, never a mix). Any thread.

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform {

class Files {
public:
    Files() = delete;

    // Creates `directory` and missing parents; the folder itself gets `mode`
    // (also when it existed). False when it cannot be made or is no folder.
    static bool makePrivateDirectory(const std::string& directory, mode_t mode = 0700);

    // The whole content; no result when the file cannot be read.
    static std::optional<std::string> read(const std::string& path);

    // Writes `contents` to a temporary file in the same folder with `mode`,
    // flushes it to disk and renames it over `path`.
    static bool writeAtomically(const std::string& path, std::string_view contents, mode_t mode = 0600);
};

}  // namespace platform
