/*
 * Wraps stdio and POSIX file calls in plain functions that report failure through their result.
 * Most return 0 for success and otherwise an errno value, or 1 for some refused arguments; the
 * size functions return -1 instead. A handle from ravo_file_open is passed to the read, write,
 * position and flush calls and ends with ravo_file_close. Reads and writes take the wanted byte
 * count through a pointer and leave the actual count there, or -1 after a stream error.
 */
#include "foundation/ravo_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool has(int flags, int flag)
{
    return (flags & flag) == flag;
}

// The stdio mode for a flag set, or null when the set is refused.
const char* mode_for(int flags)
{
    // READ with WRITE gives "r+b", which needs an existing file and keeps its content; WRITE alone
    // gives "wb", which creates or empties it. APPEND without WRITE is refused.
    bool read = has(flags, RAVO_FILE_READ);
    bool write = has(flags, RAVO_FILE_WRITE);
    bool append = has(flags, RAVO_FILE_APPEND);
    if (append)
        return !write ? nullptr : read ? "a+b" : "ab";
    if (read)
        return write ? "r+b" : "rb";
    return "wb";
}

int last_error()
{
    // Falls back to EIO so that a failure that left errno at 0 isn't returned as success.
    return errno != 0 ? errno : EIO;
}

// Some file systems leave the type unknown in the listing; a link is never
// followed either way.
bool is_regular(DIR* dir, const dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_REG;
    struct stat st {};
    return ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int ravo_file_exists(const char* path)
{
    struct stat st {};
    return path && ::stat(path, &st) == 0 ? 1 : 0;
}

int64_t ravo_file_size64(const char* path)
{
    struct stat st {};
    if (!path || ::stat(path, &st) != 0)
        return -1;
    return st.st_size;
}

int32_t ravo_file_size(const char* path)
{
    int64_t size = ravo_file_size64(path);
    // Keeps the low 32 bits, so only sizes below 2 GiB come out exact: 3221225472 bytes give
    // -1073741824. Larger files need ravo_file_size64.
    return size < 0 ? -1 : static_cast<int32_t>(static_cast<uint32_t>(size));
}

int ravo_file_delete(const char* path)
{
    if (!path)
        return EINVAL;
    return ::unlink(path) == 0 ? 0 : last_error();
}

int ravo_file_move(const char* from, const char* to)
{
    if (!from || !to)
        return EINVAL;
    // An existing file at the target is replaced; a move to another file system fails with EXDEV.
    return ::rename(from, to) == 0 ? 0 : last_error();
}

int ravo_file_getsubfilelist(const char* dir, rv_vector* names)
{
    if (!dir || !names)
        return 1;
    DIR* d = ::opendir(dir);
    // A directory that can't be opened counts as an empty one: the result is 0 and the list is
    // unchanged.
    if (!d)
        return 0;
    while (const dirent* entry = ::readdir(d)) {
        if (!is_regular(d, entry))
            continue;
        char* copy = ::strdup(entry->d_name);
        int32_t before = rv_vector_size(names);
        // An unchanged size means the vector did not take the copy, so it is freed here. Otherwise
        // the list holds a strdup copy that must be released with free.
        if (copy && rv_vector_push_back(names, copy) == before)
            std::free(copy);
    }
    ::closedir(d);
    return 0;
}

int ravo_file_open(const char* path, int flags, FILE** handle)
{
    if (!handle)
        return 1;
    *handle = nullptr;
    const char* mode = mode_for(flags);
    if (!mode)
        return 1;
    if (!path)
        return EINVAL;
    // Cleared so that last_error can't pick up a value left by an earlier call.
    errno = 0;
    *handle = std::fopen(path, mode);
    return *handle ? 0 : last_error();
}

int ravo_file_close(FILE* handle)
{
    if (!handle)
        return EBADF;
    // The handle must not be used again even when closing fails.
    return std::fclose(handle) == 0 ? 0 : last_error();
}

int ravo_file_flush(FILE* handle)
{
    if (!handle)
        return EBADF;
    return std::fflush(handle) == 0 ? 0 : last_error();
}

int ravo_file_write(FILE* handle, const void* data, int32_t* length)
{
    if (!handle || !length || *length < 0 || (!data && *length > 0))
        return EINVAL;
    // Drops an error left on the stream by an earlier call, which the ferror check below would
    // otherwise report as this one's.
    std::clearerr(handle);
    errno = 0;
    size_t done = std::fwrite(data, 1, static_cast<size_t>(*length), handle);
    if (std::ferror(handle)) {
        *length = -1;
        return last_error();
    }
    *length = static_cast<int32_t>(done);
    return 0;
}

int ravo_file_read(FILE* handle, void* data, int32_t* length)
{
    if (!handle || !length || *length < 0 || (!data && *length > 0))
        return EINVAL;
    std::clearerr(handle);
    errno = 0;
    // Reaching the end of the file is no error: asking for 100 bytes with 40 left returns 0 and
    // sets the length to 40.
    size_t done = std::fread(data, 1, static_cast<size_t>(*length), handle);
    if (std::ferror(handle)) {
        *length = -1;
        return last_error();
    }
    *length = static_cast<int32_t>(done);
    return 0;
}

int ravo_file_setpos(FILE* handle, int64_t offset, int origin)
{
    int whence = 0;
    switch (origin) {
    case RAVO_FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case RAVO_FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case RAVO_FILE_END:
        whence = SEEK_END;
        break;
    default:
        // An unknown origin is refused before the handle is looked at, so it gives 1 even with a
        // null handle.
        return 1;
    }
    if (!handle)
        return EBADF;
    return ::fseeko(handle, static_cast<off_t>(offset), whence) == 0 ? 0 : last_error();
}
