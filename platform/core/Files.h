#pragma once
// Whole-file helpers for the platform's own stores: private folders, reads,
// and atomic replacement (a temporary file flushed to disk and renamed over
// the old one, so a reader sees the old or the new content, never a mix, even
// after a crash). Any thread.

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform {

class Files {
public:
    Files() = delete;

    // What writeAtomically does with a missing folder: fail, or make it
    // (and its missing parents) private first.
    enum class Parent { MustExist, MakePrivate };

    // Creates the missing folders of `directory`, each with `mode`; folders
    // that exist keep theirs. False when it cannot be made or is no folder.
    static bool makeDirectories(const std::string& directory, mode_t mode = 0700);
    // Makes the renames done in `directory` survive a crash.
    static void syncDirectory(const std::string& directory);
    // As makeDirectories, and the folder itself gets `mode` also when it
    // existed.
    static bool makePrivateDirectory(const std::string& directory, mode_t mode = 0700);

    // The whole content; none when the file cannot be read, and `error` (when
    // given) says why: ENOENT only when it does not exist (nor its folder).
    static std::optional<std::string> read(const std::string& path, int* error = nullptr);
    // Writes all of `contents` to `fd`, going on after interruptions.
    static bool writeAll(int fd, std::string_view contents);

    // Keeps a file whose content cannot be understood: renames it to
    // "<path>.corrupt-<seconds since 1970>" so that no later write replaces
    // it. The new path, or none when it could not be renamed.
    static std::optional<std::string> setAside(const std::string& path);

    // Whether writeAtomically waits for the disk: stored data must survive a
    // crash; a file that can be made again (a drawn picture) needs only that
    // no reader ever sees it half written, which the rename alone gives.
    enum class Durability { Synced, RenameOnly };

    // Writes `contents` to a temporary file in the same folder with `mode`,
    // flushes it to disk, renames it over `path` and flushes the folder (the
    // flushes only when Synced).
    static bool writeAtomically(const std::string& path, std::string_view contents, mode_t mode = 0600,
                                Parent parent = Parent::MustExist, Durability durability = Durability::Synced);
};

}  // namespace platform
