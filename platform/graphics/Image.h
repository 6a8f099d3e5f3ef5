#pragma once
// An immutable bitmap with a scale (pixels per point), an orientation and
// optional stretch caps. Shared by std::shared_ptr so that a cache can see when
// only it still holds one. Loading never fails loudly: a missing or unreadable
// image is an empty image of size 0 that draws nothing. Any thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class DrawingContext;

// How the stored pixels must be turned to show the picture upright (the
// orientation tag of a camera picture).
enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

// Why bytes did not become a picture.
enum class ImageProblem {
    None,
    TooLarge,    // more pixels than Image::kMaxPixels, told by the header
    NotReadable, // not a PNG, JPEG or GIF the decoder can read
};

// What a picture from outside is for, which sets how many pixels it may
// have: small pictures (emoticons, portraits, gift frames, icons) are drawn
// a few hundred points wide; photos (message and team pictures) are shown
// whole by the viewer, and an ordinary phone photo must pass. A JPEG is
// scaled while it loads, so it may name more pixels than a PNG or GIF,
// which are decoded whole first.
enum class ImageKind { Small, Photo };

// A picture's size from its header alone: in pixels as shown (a Left or
// Right orientation swaps width and height), or why it will not decode.
struct ImageHeader {
    ImageProblem problem { ImageProblem::NotReadable };
    Size size;
};

class Image {
public:
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Decoded images larger than this many pixels are refused (read as empty).
    static constexpr std::int64_t kMaxPixels = 40'000'000;

    static constexpr std::int64_t kMaxSmallPixels = 4'000'000;
    static constexpr std::int64_t kMaxPhotoPixels = 16'000'000; // PNG, GIF
    static constexpr std::int64_t kMaxPhotoJPEGPixels = kMaxPixels;
    // The cap for `bytes` of `kind`.
    static std::int64_t maxPixels(ImageKind kind, std::span<const std::uint8_t> bytes);
    // The thread CPU time a decode of `kind` may take; a phone photo takes a
    // small part of the photo's.
    static constexpr double kSmallDecodeSeconds = 0.5;
    static constexpr double kPhotoDecodeSeconds = 2.0;
    static double decodeSeconds(ImageKind kind)
    {
        return kind == ImageKind::Small ? kSmallDecodeSeconds : kPhotoDecodeSeconds;
    }

    static std::shared_ptr<Image> empty();
    // PNG, JPEG or GIF, told by the first bytes; anything else is empty. A JPEG's orientation tag becomes `orientation()`.
    // `problem`, when given, tells why the image is empty.
    static std::shared_ptr<Image> fromFile(const std::string& path, ImageProblem* problem = nullptr);
    static std::shared_ptr<Image> fromData(std::span<const std::uint8_t> bytes, ImageProblem* problem = nullptr);
    // What the header alone tells, without inflating a pixel: None when the
    // bytes may decode, TooLarge or NotReadable when they will not.
    static ImageProblem checkHeader(std::span<const std::uint8_t> bytes);
    static ImageHeader header(std::span<const std::uint8_t> bytes, ImageKind kind);
    // A picture from outside within the cap of its kind, scaled down (its
    // proportions kept) to fit `fitPixels` when that is not empty, read at
    // `scale` pixels per point. `natural`, when given, hears the picture's
    // own size in pixels as shown (empty when its header does not read).
    static std::shared_ptr<Image> decode(std::span<const std::uint8_t> bytes, ImageKind kind, Size fitPixels,
                                         double scale = 1.0, ImageProblem* problem = nullptr,
                                         Size* natural = nullptr);
    // The file at `path` decoded as decode decodes bytes; empty when it is
    // missing or larger than any picture file this program reads. With
    // `cover`, only as large as a picture drawn filling `fitPixels` (cropped)
    // needs, rather than fitted within it.
    static std::shared_ptr<Image> decodeFile(const std::string& path, ImageKind kind, Size fitPixels,
                                             bool cover = false, ImageProblem* problem = nullptr);
    // The box, within `natural` and of its proportions, that covers `box`:
    // what a picture drawn filling `box` (cropped) is decoded to fit.
    static Size coveringSize(Size natural, Size box);
    // Bytes of pixels held by live images, each bitmap counted once however
    // many images share it. Tests and benchmarks.
    static std::int64_t liveBytes();
    // A file of the application bundle, `name` relative to the bundle folder
    // (e.g. "skin2/title_bar.png"). A "name@2x.png" beside it is preferred and
    // read at scale 2. Names that leave the bundle folder read as missing.
    static std::shared_ptr<Image> named(std::string_view name);
    // A plain image of one colour.
    static std::shared_ptr<Image> filled(const Color& color, Size size, double scale = 1.0);
    // Takes a reference to an ARGB32 image surface.
    static std::shared_ptr<Image> fromSurface(
        cairo_surface_t* surface, double scale = 1.0, ImageOrientation orientation = ImageOrientation::Up);

    bool isEmpty() const { return m_surface == nullptr; }
    // In points, as shown (a Left or Right orientation swaps width and height).
    Size size() const;
    int pixelWidth() const; // stored pixels, before orientation
    int pixelHeight() const;
    double scale() const { return m_scale; }
    ImageOrientation orientation() const { return m_orientation; }
    const EdgeInsets& capInsets() const { return m_caps; }
    int leftCapWidth() const { return static_cast<int>(m_caps.left); }
    int topCapHeight() const { return static_cast<int>(m_caps.top); }

    // The same pixels drawn with their caps kept and the middle stretched. The
    // two-argument form leaves a one-point middle (right cap = width - left - 1).
    std::shared_ptr<Image> stretchable(int leftCapWidth, int topCapHeight) const;
    std::shared_ptr<Image> resizable(const EdgeInsets& caps) const;
    // The same pixels read as `scale` pixels per point.
    std::shared_ptr<Image> withScale(double scale) const;
    std::shared_ptr<Image> withOrientation(ImageOrientation orientation) const;

    // Redrawn into a bitmap of `size` points at `scale` (a thumbnail when smaller).
    std::shared_ptr<Image> scaledTo(Size size, double scale = 1.0) const;
    // Redrawn into its own size with the corners clipped round.
    std::shared_ptr<Image> roundedClip(double radius) const;
    // A grey copy, 0.3 R + 0.59 G + 0.11 B, alpha kept.
    std::shared_ptr<Image> grayscale() const;
    // The picture turned upright: orientation Up, pixels rotated and mirrored.
    std::shared_ptr<Image> upright() const;

    // The stored pixel at (x, y), not premultiplied; clear outside the bitmap.
    Color pixelAt(int x, int y) const;

    // Encoded bytes; empty for an empty image. JPEG quality is 0..1; JPEG has no
    // alpha, so transparent parts come out black.
    std::vector<std::uint8_t> pngData() const;
    std::vector<std::uint8_t> jpegData(double quality) const;
    bool writePNG(const std::string& path) const;

    // Draws into `rect`, stretching the middle between the caps.
    void draw(DrawingContext& context, const Rect& rect, double alpha = 1.0) const;
    void drawAtPoint(DrawingContext& context, Point point, double alpha = 1.0) const;

    // The stored pixels (ARGB32, premultiplied); null for an empty image.
    cairo_surface_t* surface() const { return m_surface; }

private:
    Image() = default;
    std::shared_ptr<Image> copyWith(double scale, ImageOrientation orientation, const EdgeInsets& caps) const;
    void drawOriented(DrawingContext& context, const Rect& rect, double alpha = 1.0) const;

    cairo_surface_t* m_surface { nullptr };
    double m_scale { 1.0 };
    ImageOrientation m_orientation { ImageOrientation::Up };
    EdgeInsets m_caps;
};

} // namespace gfx
