// Pictures of a conversation: drawing a screen of four message pictures, each
// kept at the size it is drawn, against decoding those four pictures bare at
// that size (what the screen would cost were a picture decoded at each
// draw); and the memory eight pushed 4000 x 4000 PNGs (64 MB each decoded)
// leave resident once shown, against the conversation's budget.

#include "app/assistant/AssistantGetSessionData.h"
#include "app/shell/PictureCheck.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Render.h"
#include "platform/ui/View.h"
#include "tests/support/PictureBytes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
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
                                   { { "BM_ConversationPictures_median", "BM_ConversationPicturesBare_median", 0.5 } });
    const long budget = long(picturecheck::kSharedCacheBytes / 1024);
    const bool within = g_residentGrowth >= 0 && g_residentGrowth <= budget + kMarginKilobytes;
    char line[256];
    std::snprintf(line, sizeof line,
                  "pictures_bench: eight pushed 4000 x 4000 PNGs leave %.1f MB resident; budget %.1f MB + %.1f MB: %s\n",
                  double(g_residentGrowth) / 1024, double(budget) / 1024, double(kMarginKilobytes) / 1024,
                  within ? "PASS" : "FAIL");
    reporter.out() << line << std::flush;
    if (!within)
        code = 1;
    benchmark::Shutdown();
    return code;
}
