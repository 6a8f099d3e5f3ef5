#pragma once
// Inflating the caller-data package. The inflated bytes are held once, in a
// buffer that grows in place (or is sized at once from a gzip trailer that
// makes sense) and always keeps room for one zero byte after the data, so
// the database is never copied whole while it grows. Main thread (any
// thread may use its own buffer).

#include <cstddef>

namespace logic::contacts {

// The largest package body on the wire, and the largest inflated database.
// The package is held in memory whole; a directory of 100,000 persons
// inflates to about 35 MB, and together the two stay well within a phone.
inline constexpr std::size_t kMaxPackageWireBytes = 64u * 1024 * 1024;
inline constexpr std::size_t kMaxInflatedPackageBytes = 256u * 1024 * 1024;

class InflatedBytes {
public:
    InflatedBytes() = default;
    ~InflatedBytes();
    InflatedBytes(const InflatedBytes&) = delete;
    InflatedBytes& operator=(const InflatedBytes&) = delete;

    // The bytes, followed by one zero byte; null while empty and never grown.
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // Bytes held, the zero byte's room included.
    std::size_t capacity() const { return m_capacity; }

    // Replaces the content with a copy of `length` bytes; false when memory
    // ran out (the buffer is then empty).
    bool assign(const char* bytes, std::size_t length);
    // Empties the buffer and frees its memory.
    void release();

private:
    friend int decompressGZip(const char* in, std::size_t length, InflatedBytes& out, std::size_t cap);

    // At least `bytes` of room in all; false when memory ran out.
    bool reserve(std::size_t bytes);
    void terminate() { m_data[m_size] = '\0'; }

    char* m_data { nullptr };
    std::size_t m_size { 0 };
    std::size_t m_capacity { 0 };
};

// Inflates a gzip or zlib stream (the header tells which) into `out`. 0 on
// success; otherwise a zlib error code: the stream's own error, -3 for a
// stream that needs a dictionary, is cut short, or inflates to more than
// `cap` bytes, -4 when memory ran out. On failure `out` holds no bytes, but
// keeps what it reserved (never more than `cap` + 1) until released.
int decompressGZip(const char* in, std::size_t length, InflatedBytes& out, std::size_t cap = kMaxInflatedPackageBytes);

} // namespace logic::contacts
