#include "logic/contacts/DecompressGZip.h"

#include "logic/core/LogSupport.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace logic::contacts {

namespace {

// 15 window bits, plus 32: a gzip or a zlib header is recognised.
constexpr int kWindowBits = 47;
constexpr std::size_t kFirstGrowth = 64 * 1024;
// Deflate cannot do better than about 1032:1.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// The inflated size a gzip member's trailer states (modulo 2^32), when the
// input is a gzip stream and the size is one it could hold; else 0.
std::size_t trailerSize(const unsigned char* in, std::size_t length, std::size_t cap)
{
    if (length < 18 || in[0] != 0x1f || in[1] != 0x8b)
        return 0;
    const unsigned char* t = in + length - 4;
    const std::uint64_t size = std::uint64_t(t[0]) | std::uint64_t(t[1]) << 8 | std::uint64_t(t[2]) << 16
        | std::uint64_t(t[3]) << 24;
    if (size == 0 || size > cap || size > std::uint64_t(length) * kMaxDeflateRatio)
        return 0;
    return static_cast<std::size_t>(size);
}

} // namespace

InflatedBytes::~InflatedBytes()
{
    release();
}

bool InflatedBytes::reserve(std::size_t bytes)
{
    if (bytes <= m_capacity)
        return true;
    // realloc moves large blocks by remapping pages, not by copying them.
    void* grown = std::realloc(m_data, bytes);
    if (!grown)
        return false;
    m_data = static_cast<char*>(grown);
    m_capacity = bytes;
    return true;
}

bool InflatedBytes::assign(const char* bytes, std::size_t length)
{
    m_size = 0;
    if (length == std::numeric_limits<std::size_t>::max() || !reserve(length + 1)) {
        release();
        return false;
    }
    if (length)
        std::memcpy(m_data, bytes, length);
    m_size = length;
    terminate();
    return true;
}

void InflatedBytes::release()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

int decompressGZip(const char* in, std::size_t length, InflatedBytes& out, std::size_t cap)
{
    cap = std::min(cap, std::numeric_limits<std::size_t>::max() / 2);
    z_stream stream {};
    int result = inflateInit2(&stream, kWindowBits);
    if (result != Z_OK)
        return result;
    out.m_size = 0;
    const auto* input = reinterpret_cast<const unsigned char*>(in);
    if (std::size_t stated = trailerSize(input, in ? length : 0, cap))
        out.reserve(stated + 1); // a failure here only means growing later

    stream.next_in = const_cast<unsigned char*>(input);
    std::size_t left = in ? length : 0;
    // The room handed to inflate may reach one byte past the cap (the zero
    // byte's room), so that a stream ending exactly at the cap is seen to end.
    for (;;) {
        if (out.m_size == out.m_capacity) {
            if (out.m_size > cap) {
                result = Z_DATA_ERROR;
                break;
            }
            const std::size_t wanted = std::min(cap + 1, std::max(out.m_capacity * 2, kFirstGrowth));
            if (!out.reserve(std::max(wanted, out.m_size + 1))) {
                result = Z_MEM_ERROR;
                break;
            }
        }
        const std::size_t room = std::min(out.m_capacity, cap + 1) - out.m_size;
        const uInt offered = static_cast<uInt>(std::min<std::size_t>(room, std::numeric_limits<uInt>::max()));
        const uInt fed = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
        stream.next_out = reinterpret_cast<unsigned char*>(out.m_data + out.m_size);
        stream.avail_out = offered;
        stream.avail_in = fed;
        const int step = inflate(&stream, Z_NO_FLUSH);
        out.m_size += offered - stream.avail_out;
        left -= fed - stream.avail_in;
        if (step == Z_STREAM_END) {
            result = out.m_size > cap ? Z_DATA_ERROR : Z_OK;
            break;
        }
        if (step == Z_NEED_DICT || step == Z_DATA_ERROR || step == Z_STREAM_ERROR) {
            result = Z_DATA_ERROR;
            break;
        }
        if (step == Z_MEM_ERROR) {
            result = Z_MEM_ERROR;
            break;
        }
        if (out.m_size > cap) {
            result = Z_DATA_ERROR;
            break;
        }
        // Room was left over and no input remains: the stream is cut short.
        if (stream.avail_out != 0 && left == 0) {
            result = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&stream);
    RAVO_LOG_INFO("gzip len = %zu; unzip len = %zu", in ? length : 0, out.m_size);
    if (result == Z_OK && out.reserve(out.m_size + 1)) {
        out.terminate();
        return Z_OK;
    }
    out.m_size = 0;
    return result == Z_OK ? Z_MEM_ERROR : result;
}

} // namespace logic::contacts
