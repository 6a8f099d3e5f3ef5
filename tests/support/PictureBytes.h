#pragma once
// Pictures made byte by byte for the tests and benchmarks of the decoder's
// limits: small files that are costly to decode; and photo-like JPEGs
// written with libjpeg. Header only; the PNG needs zlib.

#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace picturebytes {

namespace detail {

inline void be16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

inline void be32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(std::uint8_t(v >> s));
}

inline void segment(std::vector<std::uint8_t>& out, std::uint8_t marker, const std::vector<std::uint8_t>& body)
{
    out.push_back(0xFF);
    out.push_back(marker);
    be16(out, unsigned(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

class Bits {
public:
    void put(std::uint32_t value, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            m_acc = std::uint8_t((m_acc << 1) | ((value >> i) & 1));
            if (++m_count == 8) {
                m_out.push_back(m_acc);
                if (m_acc == 0xFF)
                    m_out.push_back(0); // stuffed
                m_acc = 0;
                m_count = 0;
            }
        }
    }
    std::vector<std::uint8_t> close()
    {
        if (m_count)
            put((1u << (8 - m_count)) - 1, 8 - m_count); // padded with ones
        return m_out;
    }

private:
    std::vector<std::uint8_t> m_out;
    std::uint8_t m_acc { 0 };
    int m_count { 0 };
};

inline void chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data)
{
    be32(png, std::uint32_t(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    be32(png, std::uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

} // namespace detail

// A valid grey progressive JPEG of `width` x `height`: a DC scan, then
// `scans` - 1 AC scans that code every block as one end-of-band run. A few
// bytes per scan, and a pass over the whole picture per scan for a decoder.
inline std::vector<std::uint8_t> manyScanJpeg(unsigned width, unsigned height, int scans)
{
    using namespace detail;
    const std::uint32_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
    std::vector<std::uint8_t> out { 0xFF, 0xD8 };
    std::vector<std::uint8_t> table { 0 };
    table.insert(table.end(), 64, 1);
    segment(out, 0xDB, table);
    segment(out, 0xC2, { 8, std::uint8_t(height >> 8), std::uint8_t(height), std::uint8_t(width >> 8),
                         std::uint8_t(width), 1, 1, 0x11, 0 });
    // DC: category 0 alone, in one bit; AC: the runs EOB0..EOB13 in four.
    std::vector<std::uint8_t> huffman { 0x00, 1 };
    huffman.insert(huffman.end(), 15, 0);
    huffman.push_back(0x00);
    huffman.push_back(0x10);
    huffman.insert(huffman.end(), { 0, 0, 0, 14 });
    huffman.insert(huffman.end(), 12, 0);
    for (int r = 0; r < 14; ++r)
        huffman.push_back(std::uint8_t(r << 4));
    segment(out, 0xC4, huffman);
    Bits dc;
    for (std::uint32_t i = 0; i < blocks; ++i)
        dc.put(0, 1);
    segment(out, 0xDA, { 1, 1, 0x00, 0, 0, 0x00 });
    const auto dcData = dc.close();
    out.insert(out.end(), dcData.begin(), dcData.end());
    Bits ac;
    for (std::uint32_t left = blocks; left > 0;) {
        const std::uint32_t run = left < 16383 ? left : 16383;
        int r = 0;
        while ((run >> (r + 1)) != 0)
            ++r;
        ac.put(std::uint32_t(r), 4);
        ac.put(run - (1u << r), r);
        left -= run;
    }
    const auto acData = ac.close();
    for (int i = 1; i < scans; ++i) {
        segment(out, 0xDA, { 1, 1, 0x00, 1, 1, 0x00 });
        out.insert(out.end(), acData.begin(), acData.end());
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// A valid black 1-bit grey PNG of `width` x `height`: a few kilobytes that
// decode to width x height x 4 bytes.
inline std::vector<std::uint8_t> oneBitPng(std::uint32_t width, std::uint32_t height)
{
    using namespace detail;
    std::vector<std::uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::vector<std::uint8_t> header;
    be32(header, width);
    be32(header, height);
    header.insert(header.end(), { 1, 0, 0, 0, 0 });
    chunk(png, "IHDR", header);
    std::vector<std::uint8_t> raw(std::size_t(height) * (1 + (width + 7) / 8), 0);
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9);
    packed.resize(size);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

// A GIF of a `side` x `side` screen and `frames` frames each naming
// `side` x `side` pixels (each holding one pixel's data).
inline std::vector<std::uint8_t> framesGif(int frames, std::uint16_t side)
{
    std::vector<std::uint8_t> gif { 'G', 'I', 'F', '8', '9', 'a' };
    const std::uint8_t lo = std::uint8_t(side & 0xff), hi = std::uint8_t(side >> 8);
    gif.insert(gif.end(), { lo, hi, lo, hi, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff });
    for (int i = 0; i < frames; ++i)
        gif.insert(gif.end(), { 0x2C, 0, 0, 0, 0, lo, hi, lo, hi, 0, 0x02, 0x02, 0x44, 0x01, 0x00 });
    gif.push_back(0x3B);
    return gif;
}

// `bytes` with `segment` placed just before the first scan.
inline std::vector<std::uint8_t> beforeFirstScan(std::vector<std::uint8_t> bytes,
                                                 const std::vector<std::uint8_t>& segment)
{
    for (std::size_t at = 2; at + 1 < bytes.size(); ++at) {
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xDA) {
            bytes.insert(bytes.begin() + std::ptrdiff_t(at), segment.begin(), segment.end());
            break;
        }
    }
    return bytes;
}

enum class JpegColor { Rgb, Grey, Cmyk, Ycck };

// A photo-like JPEG of `width` x `height`: red on the left half, blue on the
// right, with grain, so that it codes like a photo, not like a flat fill.
// CMYK and YCCK are written with inverted inks and an Adobe marker, as
// photo editors write them.
inline std::vector<std::uint8_t> photoJpeg(int width, int height, bool progressive, JpegColor color = JpegColor::Rgb,
                                           int quality = 88)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    const bool inks = color == JpegColor::Cmyk || color == JpegColor::Ycck;
    info.input_components = color == JpegColor::Grey ? 1 : inks ? 4 : 3;
    info.in_color_space = color == JpegColor::Grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (color == JpegColor::Ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(std::size_t(width) * std::size_t(info.input_components));
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            const bool left = x < width / 2;
            auto clamp = [](int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            const int r = (left ? 220 : 30) + grain, g = 40 + (y * 40) / height + grain, b = (left ? 30 : 220) + grain;
            std::uint8_t* p = row.data() + std::size_t(x) * std::size_t(info.input_components);
            if (color == JpegColor::Grey) {
                p[0] = clamp(left ? 200 + grain : 50 + grain);
            } else if (inks) {
                // Inverted: 255 means no ink.
                p[0] = clamp(r);
                p[1] = clamp(g);
                p[2] = clamp(b);
                p[3] = 255;
            } else {
                p[0] = clamp(r);
                p[1] = clamp(g);
                p[2] = clamp(b);
            }
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

} // namespace picturebytes
