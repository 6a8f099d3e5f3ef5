#pragma once
// A reference-counted, copy-on-write text. Handles made from one another
// share a block until one of them is written. Not thread-safe: handles that
// share a block must stay on one thread (or be guarded together).

#include <cstdint>

struct rv_string_data;

struct rv_string {
    rv_string_data* data = nullptr;
};

// A copy of `text` (null and "" give the shared empty value).
rv_string* rv_string_new_p(const char* text);
// A handle sharing `other`'s block (the empty value for null).
rv_string* rv_string_new_s(const rv_string* other);
void rv_string_delete(rv_string* s);  // null is ignored

// Replaces the text with `length` bytes of `text`; a negative length means up
// to the NUL. Returns 0, or 1 when memory ran out (the text is then unchanged).
int rv_string_assign_pn(rv_string* s, const char* text, int32_t length);
// Makes `s` share `other`'s block.
int rv_string_assign_s(rv_string* s, const rv_string* other);
// Appends, growing the block by half again when it must grow.
int rv_string_append_pn(rv_string* s, const char* text, int32_t length);

// First position at or after `start` where the pattern occurs, or -1. A
// negative pattern length means up to the NUL.
int32_t rv_string_find_pnn(const rv_string* s, const char* pattern, int32_t pattern_length, int32_t start);
int32_t rv_string_find_p(const rv_string* s, const char* pattern);

const char* rv_string_c_str(const rv_string* s);  // NUL-terminated, never null
int32_t rv_string_length(const rv_string* s);
uint32_t rv_string_capacity(const rv_string* s);
