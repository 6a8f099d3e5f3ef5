/*
 * Keeps text in counted heap blocks that several handles can share. A handle with no text points
 * to one static empty block, which the functions recognise by address and leave out of the
 * counting. Writers first go through _rv_string_CopyIfWrite, which gives the handle a block of its
 * own with enough room, and then change the text in place. Releasing a handle lowers the count,
 * and the last release frees the block.
 */
#include "foundation/rv_string.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Laid out as stored: 12 bytes of header, then capacity + 1 characters.
struct rv_string_data {
    uint16_t refs;
    uint16_t reserved;
    int32_t length;
    uint32_t capacity;
};
// The text begins directly behind the header, so a change of size would move it.
static_assert(sizeof(rv_string_data) == 12);

namespace {

constexpr uint16_t kMaxRefs = UINT16_MAX;

// The shared empty value: never written, never freed.
struct EmptyBlock {
    rv_string_data header;
    char text[4];
};
EmptyBlock s_empty = {{1, 0, 0, 1}, {0, 0, 0, 0}};

rv_string_data* empty_data()
{
    return &s_empty.header;
}

// A heap block's text follows its header. The empty block has its own array, which is reached by
// name.
char* text_of(rv_string_data* d)
{
    return d == empty_data() ? s_empty.text : reinterpret_cast<char*>(d + 1);
}

rv_string_data* allocate(int64_t capacity)
{
    if (capacity < 0 || capacity > INT32_MAX)
        return nullptr;
    // The extra byte holds the NUL, which capacity does not count.
    auto* d = static_cast<rv_string_data*>(std::malloc(sizeof(rv_string_data) + static_cast<size_t>(capacity) + 1));
    if (!d)
        return nullptr;
    *d = {1, 0, 0, static_cast<uint32_t>(capacity)};
    text_of(d)[0] = '\0';
    return d;
}

// The caller must have made room for length characters. The move tolerates a text that lies inside
// the same block.
void _rv_string_data_CopyFromPL(rv_string_data* d, const char* text, int32_t length)
{
    std::memmove(text_of(d), text, static_cast<size_t>(length));
    d->length = length;
    text_of(d)[length] = '\0';
}

void _rv_string_ReleaseData(rv_string* s)
{
    rv_string_data* d = s->data;
    // The handle takes the empty value before the count drops, so it never points to a freed
    // block.
    s->data = empty_data();
    if (d == empty_data())
        return;
    if (--d->refs == 0)
        std::free(d);
}

// Makes the handle the block's only owner with room for `extra` more
// characters. Returns false when memory ran out; the handle is then unchanged.
bool _rv_string_CopyIfWrite(rv_string* s, int32_t extra, bool grow)
{
    rv_string_data* d = s->data;
    // Reports success without giving any room, so callers that write must deal with the empty
    // value first.
    if (d == empty_data())
        return true;
    int64_t needed = int64_t(d->length) + (extra > 0 ? extra : 0);
    if (d->refs < 2) {
        if (d->capacity >= needed)
            return true;
        // Appending 3 characters to a full block of 10 needs 13 and allocates 13 + 5 = 18.
        // Assignment passes grow as false and gets just what it needs.
        int64_t capacity = needed + (grow ? d->capacity / 2 : 0);
        // Near the limit the spare room is given up before the request is refused.
        if (capacity > INT32_MAX)
            capacity = needed;
        if (capacity > INT32_MAX)
            return false;
        auto* grown = static_cast<rv_string_data*>(
            std::realloc(d, sizeof(rv_string_data) + static_cast<size_t>(capacity) + 1));
        if (!grown)
            return false;
        grown->capacity = static_cast<uint32_t>(capacity);
        s->data = grown;
        return true;
    }
    rv_string_data* copy = allocate(needed);
    if (!copy)
        return false;
    _rv_string_data_CopyFromPL(copy, text_of(d), d->length);
    // At least one other handle still holds the old block, so the count cannot reach 0 here.
    --d->refs;
    s->data = copy;
    return true;
}

// Settles the length before any block changes; null text counts as empty whatever length was
// passed. Longer texts are cut to INT32_MAX.
int32_t length_of(const char* text, int32_t length)
{
    if (!text)
        return 0;
    if (length >= 0)
        return length;
    size_t n = std::strlen(text);
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// Shares `from` into `s`, which holds the empty value. A block whose count
// is at its limit is copied instead, so the count never wraps.
int share_into(rv_string* s, rv_string_data* from)
{
    if (from == empty_data())
        return 0;
    if (from->refs < kMaxRefs) {
        ++from->refs;
        s->data = from;
        return 0;
    }
    // At 65535 handles the new one gets a block of its own with a count of 1.
    return rv_string_assign_pn(s, text_of(from), from->length);
}

}  // namespace

rv_string* rv_string_new_p(const char* text)
{
    auto* s = new (std::nothrow) rv_string{empty_data()};
    if (s && rv_string_assign_pn(s, text, -1) != 0) {
        delete s;
        return nullptr;
    }
    return s;
}

rv_string* rv_string_new_s(const rv_string* other)
{
    auto* s = new (std::nothrow) rv_string{empty_data()};
    if (s && other && share_into(s, other->data) != 0) {
        delete s;
        return nullptr;
    }
    return s;
}

void rv_string_delete(rv_string* s)
{
    if (!s)
        return;
    _rv_string_ReleaseData(s);
    delete s;
}

int rv_string_assign_pn(rv_string* s, const char* text, int32_t length)
{
    length = length_of(text, length);
    if (length == 0) {
        _rv_string_ReleaseData(s);
        return 0;
    }
    if (s->data == empty_data()) {
        rv_string_data* d = allocate(length);
        if (!d)
            return 1;
        _rv_string_data_CopyFromPL(d, text, length);
        s->data = d;
        return 0;
    }
    // Only the growth beyond the current length is requested. Going from 5 to 8 characters asks
    // for 3 more; a shorter text asks for none and keeps the block's capacity.
    int32_t current = s->data->length;
    if (!_rv_string_CopyIfWrite(s, length > current ? length - current : 0, false))
        return 1;
    _rv_string_data_CopyFromPL(s->data, text, length);
    return 0;
}

int rv_string_assign_s(rv_string* s, const rv_string* other)
{
    rv_string_data* from = other ? other->data : empty_data();
    // Handles that already share a block need no change of count.
    if (from == s->data)
        return 0;
    // Holds on to the old block until sharing has succeeded. If the copy made at the count limit
    // fails, the handle gets its text back.
    rv_string old{s->data};
    s->data = empty_data();
    int result = share_into(s, from);
    if (result != 0) {
        s->data = old.data;
        return result;
    }
    _rv_string_ReleaseData(&old);
    return 0;
}

int rv_string_append_pn(rv_string* s, const char* text, int32_t length)
{
    length = length_of(text, length);
    if (length == 0)
        return 0;
    // The empty block must not be written, so the first text goes into a new block.
    if (s->data == empty_data())
        return rv_string_assign_pn(s, text, length);
    int32_t current = s->data->length;
    if (int64_t(current) + length > INT32_MAX)
        return 1;
    // `text` may lie inside the block that is about to move.
    auto base = reinterpret_cast<uintptr_t>(text_of(s->data));
    auto at = reinterpret_cast<uintptr_t>(text);
    bool aliased = at >= base && at <= base + static_cast<uintptr_t>(current);
    if (!_rv_string_CopyIfWrite(s, length, true))
        return 1;
    // Text taken from this same string is found again by its offset, since the old address may be
    // gone after a reallocation. Appending a string to itself gives offset 0.
    const char* from = aliased ? text_of(s->data) + (at - base) : text;
    std::memmove(text_of(s->data) + current, from, static_cast<size_t>(length));
    s->data->length = current + length;
    text_of(s->data)[current + length] = '\0';
    return 0;
}

int32_t rv_string_find_pnn(const rv_string* s, const char* pattern, int32_t pattern_length, int32_t start)
{
    if (!pattern)
        return -1;
    pattern_length = length_of(pattern, pattern_length);
    if (start < 0)
        start = 0;
    const char* text = text_of(s->data);
    // The last position where the pattern still fits: 3 for 5 characters and a pattern of 2. A
    // longer pattern makes it negative and the loop never runs. An empty pattern matches at start
    // if start is within the length.
    int64_t last = int64_t(s->data->length) - pattern_length;
    for (int64_t pos = start; pos <= last; ++pos) {
        if (std::memcmp(text + pos, pattern, static_cast<size_t>(pattern_length)) == 0)
            return static_cast<int32_t>(pos);
    }
    return -1;
}

int32_t rv_string_find_p(const rv_string* s, const char* pattern)
{
    return rv_string_find_pnn(s, pattern, -1, 0);
}

const char* rv_string_c_str(const rv_string* s)
{
    return text_of(s->data);
}

int32_t rv_string_length(const rv_string* s)
{
    return s->data->length;
}

uint32_t rv_string_capacity(const rv_string* s)
{
    return s->data->capacity;
}
