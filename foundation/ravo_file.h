#pragma once
// Thin file functions by path and by open handle. Each returns 0 on success
// and the platform's error number otherwise (1 for refused arguments); none
// prints or logs. Any thread may call them; a handle belongs to one thread.

#include <cstdint>
#include <cstdio>

#include "foundation/rv_vector.h"

// Open flags: a flag counts only when all of its bits are present.
constexpr int RAVO_FILE_READ = 0x1101;
constexpr int RAVO_FILE_WRITE = 0x1102;
constexpr int RAVO_FILE_APPEND = 0x1108;

// Seek origins.
constexpr int RAVO_FILE_BEGIN = 0x1201;
constexpr int RAVO_FILE_CURRENT = 0x1202;
constexpr int RAVO_FILE_END = 0x1203;

int ravo_file_exists(const char* path);    // 1 when the path's status can be read, else 0
int32_t ravo_file_size(const char* path);  // the low 32 bits of the size as signed, -1 on error
int64_t ravo_file_size64(const char* path);  // the whole size, -1 on error
int ravo_file_delete(const char* path);
int ravo_file_move(const char* from, const char* to);  // an existing target is replaced

// Appends a malloc'd copy of the name of every regular file in `dir` (no
// subfolders, no links), in directory order; the caller frees them with
// free(). Returns 1 for a null argument, otherwise 0 (also when the folder
// cannot be opened).
int ravo_file_getsubfilelist(const char* dir, rv_vector* names);

// Opens by flags (append without write is refused with 1); *handle is null on failure.
int ravo_file_open(const char* path, int flags, FILE** handle);
int ravo_file_close(FILE* handle);
int ravo_file_flush(FILE* handle);
// *length in: bytes to move; out: bytes moved (shorter at the end of the
// file), or -1 on a stream error.
int ravo_file_write(FILE* handle, const void* data, int32_t* length);
int ravo_file_read(FILE* handle, void* data, int32_t* length);
// An unknown origin returns 1 without moving.
int ravo_file_setpos(FILE* handle, int64_t offset, int origin);
