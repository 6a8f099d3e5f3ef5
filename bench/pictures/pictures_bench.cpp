// Pictures of a conversation: drawing a screen of four message pictures, each
// kept at the size it is drawn, against decoding those four pictures bare at
// that size (what the screen would cost were a picture decoded at each
// draw); and the memory eight pushed 4000 x 4000 PNGs (64 MB each decoded)
// leave resident once shown, against the conversation's budget; a 12 MP
// phone photo, baseline and progressive, decoded fitted to the message box,
// against gdk-pixbuf's fitted decode of the same file; and the resident
// growth of four 6000 x 6000 JPEG decodes at once, against the decodes'
// memory budget.

#include "app/assistant/AssistantGetSessionData.h"
#include "app/shell/PictureCheck.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Render.h"
#include "platform/ui/View.h"
#include "tests/support/PictureBytes.h"

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <span>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The box a message picture is drawn within, and the screen's pixels a point.
constexpr gfx::Size kPictureBox = AssistantGetSessionData::kPictureBox;
constexpr double kScreenScale = 2;
constexpr int kShownPictures = 4;
constexpr int kPushedPictures = 8;
// Resident growth allowed over the budget: the allocator's and the loop's
// own, and the four pictures a screen holds besides the cache.
constexpr long kMarginKilobytes = 16 * 1024;

std::string picturePath(int n)
{
    return platform::DeviceRoot::documentsDirectory() + "/picture" + std::to_string(n) + ".jpg";
}

// Phone-photo-like JPEGs of 1600 x 1200, four of them.
bool writeShownPictures()
{
    for (int n = 0; n < kShownPictures; ++n) {
        const auto image = gfx::Image::filled(gfx::Color::fromRGB255(40 * n, 120, 200), { 1600, 1200 });
        const auto bytes = image->jpegData(0.9);
        if (!platform::Files::writeAtomically(picturePath(n), std::string(bytes.begin(), bytes.end())))
            return false;
    }
    return true;
}

// What the conversation shows: four pictures in a column of a 320-point
// screen, each the copy the shared cache keeps at its drawn size.
std::shared_ptr<ui::View> conversationScreen()
{
    auto screen = std::make_shared<ui::View>(ui::Rect { 0, 0, 320, 4 * 160 });
    for (int n = 0; n < kShownPictures; ++n) {
        auto view = std::make_shared<ui::ImageView>(ui::Rect { 67, 160.0 * n + 5, 200, 150 });
        picturecheck::showIn(view, picturePath(n), gfx::ImageKind::Photo, kPictureBox);
        screen->addSubview(view);
    }
    platform::RunLoop::main().runUntil([] { return picturecheck::pendingDecodes() == 0; }, 60);
    return screen;
}

void BM_ConversationPictures(benchmark::State& state)
{
    const auto screen = conversationScreen();
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::renderToImage(*screen, kScreenScale));
}
BENCHMARK(BM_ConversationPictures)->Unit(benchmark::kMillisecond);

void BM_ConversationPicturesBare(benchmark::State& state)
{
    std::vector<std::string> files;
    for (int n = 0; n < kShownPictures; ++n)
        files.push_back(platform::Files::read(picturePath(n)).value_or(""));
    for (auto _ : state) {
        for (const std::string& bytes : files) {
            const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                     bytes.size());
            const gfx::Size fitPixels { kPictureBox.width * kScreenScale, kPictureBox.height * kScreenScale };
            benchmark::DoNotOptimize(gfx::Image::decode(span, gfx::ImageKind::Photo, fitPixels, kScreenScale));
        }
    }
}
BENCHMARK(BM_ConversationPicturesBare)->Unit(benchmark::kMillisecond);

// Resident growth after eight pushed PNGs were checked, stored and shown,
// in kilobytes; -1 until measured.
long g_residentGrowth = -1;

void BM_EightPushedPngsResident(benchmark::State& state)
{
    const auto png = picturebytes::oneBitPng(4000, 4000);
    for (auto _ : state) {
        state.PauseTiming();
        picturecheck::forgetPictures();
        const long before = bench::statusKilobytes("VmRSS");
        state.ResumeTiming();
        std::vector<std::shared_ptr<ui::ImageView>> shown;
        for (int n = 0; n < kPushedPictures; ++n) {
            // As the fetch does: checked on a worker, stored, then shown.
            const std::string path
                = platform::DeviceRoot::documentsDirectory() + "/pushed" + std::to_string(n) + ".png";
            bool done = false;
            picturecheck::checkOnWorker(
                platform::Data(png.begin(), png.end()), "pushed picture",
                [&](const picturecheck::Checked& checked, const platform::Data& bytes) {
                    if (checked.decodes())
                        picturecheck::store(path, bytes, path, kPictureBox, checked.image);
                    done = true;
                },
                gfx::ImageKind::Photo, kPictureBox);
            platform::RunLoop::main().runUntil([&] { return done; }, 120);
            auto view = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, 200, 200 });
            picturecheck::showIn(view, path, gfx::ImageKind::Photo, kPictureBox);
            if (shown.size() == std::size_t(kShownPictures))
                shown.erase(shown.begin());
            shown.push_back(view);
        }
        state.PauseTiming();
        g_residentGrowth = std::max(g_residentGrowth, bench::statusKilobytes("VmRSS") - before);
        state.counters["resident_growth_MB"] = double(g_residentGrowth) / 1024;
        state.counters["cache_MB"] = double(picturecheck::sharedCache().bytes()) / (1024 * 1024);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EightPushedPngsResident)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// 12 MP phone photos, written once.
const std::vector<std::uint8_t>& phonePhoto(bool progressive)
{
    static const std::vector<std::uint8_t> baseline = picturebytes::photoJpeg(4000, 3000, false);
    static const std::vector<std::uint8_t> layered = picturebytes::photoJpeg(4000, 3000, true);
    return progressive ? layered : baseline;
}

constexpr gfx::Size kFitPixels { kPictureBox.width * kScreenScale, kPictureBox.height * kScreenScale };

void decodeFitted(benchmark::State& state, bool progressive)
{
    const auto& bytes = phonePhoto(progressive);
    for (auto _ : state)
        benchmark::DoNotOptimize(gfx::Image::decode(bytes, gfx::ImageKind::Photo, kFitPixels, kScreenScale));
}

void fitWhilePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer)
{
    const double factor = std::min({ 1.0, kFitPixels.width / width, kFitPixels.height / height });
    gdk_pixbuf_loader_set_size(loader, std::max(1, int(width * factor)), std::max(1, int(height * factor)));
}

// gdk-pixbuf's own fitted decode of the same file.
void decodeFittedBare(benchmark::State& state, bool progressive)
{
    const auto& bytes = phonePhoto(progressive);
    for (auto _ : state) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
        g_signal_connect(loader, "size-prepared", G_CALLBACK(fitWhilePrepared), nullptr);
        gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
        gdk_pixbuf_loader_close(loader, nullptr);
        benchmark::DoNotOptimize(gdk_pixbuf_loader_get_pixbuf(loader));
        g_object_unref(loader);
    }
}

void BM_PhonePhotoFitted(benchmark::State& state) { decodeFitted(state, false); }
void BM_PhonePhotoFittedBare(benchmark::State& state) { decodeFittedBare(state, false); }
void BM_ProgressivePhonePhotoFitted(benchmark::State& state) { decodeFitted(state, true); }
void BM_ProgressivePhonePhotoFittedBare(benchmark::State& state) { decodeFittedBare(state, true); }
BENCHMARK(BM_PhonePhotoFitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhonePhotoFittedBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressivePhonePhotoFitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressivePhonePhotoFittedBare)->Unit(benchmark::kMillisecond);

// Peak resident growth of four 6000 x 6000 decodes at once, in kilobytes;
// -1 until measured.
long g_fourDecodesGrowth = -1;
bool g_fourDecodesShown = false;

void BM_FourLargeJpegDecodesResident(benchmark::State& state)
{
    // Progressive: the decoder holds the whole picture's coefficients.
    static const std::vector<std::uint8_t> large = picturebytes::photoJpeg(6000, 6000, true, picturebytes::JpegColor::Rgb, 50);
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts from now
        const long before = bench::statusKilobytes("VmRSS");
        state.ResumeTiming();
        std::vector<std::thread> decodes;
        std::atomic<int> shown { 0 };
        for (int n = 0; n < 4; ++n) {
            decodes.emplace_back([&] {
                // As the team-message intake makes them: the thumbnail of each.
                if (!picturecheck::thumbnailJpeg(large, "large picture", 100).empty())
                    ++shown;
            });
        }
        for (auto& decode : decodes)
            decode.join();
        state.PauseTiming();
        g_fourDecodesShown = shown == 4;
        g_fourDecodesGrowth = std::max(g_fourDecodesGrowth, bench::statusKilobytes("VmHWM") - before);
        state.counters["peak_growth_MB"] = double(g_fourDecodesGrowth) / 1024;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FourLargeJpegDecodesResident)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    bench::initializeRepeated(&argc, argv, 5);
    const bench::ScratchDevice device("pictures");
    if (!device.ready() || !writeShownPictures()) {
        bench::complain("pictures_bench: the pictures could not be written\n");
        return 1;
    }
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int code = bench::checkTargets("pictures_bench", reporter,
                                   { { "BM_ConversationPictures_median", "BM_ConversationPicturesBare_median", 0.5 },
                                     { "BM_PhonePhotoFitted_median", "BM_PhonePhotoFittedBare_median", 1.1 },
                                     { "BM_ProgressivePhonePhotoFitted_median",
                                       "BM_ProgressivePhonePhotoFittedBare_median", 1.1 } });
    const auto judge = [&](const char* what, long growth, long budget, bool measured) {
        const bool within = measured && growth >= 0 && growth <= budget + kMarginKilobytes;
        char line[256];
        std::snprintf(line, sizeof line, "pictures_bench: %s %.1f MB; budget %.1f MB + %.1f MB: %s\n", what,
                      double(growth) / 1024, double(budget) / 1024, double(kMarginKilobytes) / 1024,
                      within ? "PASS" : "FAIL");
        reporter.out() << line << std::flush;
        if (!within)
            code = 1;
    };
    judge("eight pushed 4000 x 4000 PNGs leave resident", g_residentGrowth,
          long(picturecheck::kSharedCacheBytes / 1024), true);
    // The decodes' budget, and the allocator's and the threads' own.
    judge("four 6000 x 6000 JPEG decodes at once grow resident memory at peak by", g_fourDecodesGrowth,
          long(gfx::detail::kDecodeBudgetBytes / 1024), g_fourDecodesShown);
    benchmark::Shutdown();
    return code;
}
