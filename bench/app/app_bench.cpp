// Measuring message texts with the rich-text view (spans found, each
// character measured on its own) against one bare layout measurement of
// each whole text in the same font, wrapped at the same width; and the row
// heights of mixed conversation rows (texts, voice, gifts, pictures on disk,
// action items) against one bare measurement of each row's text.

#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/Utility.h"
#include "platform/storage/UserDefaults.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/assistant/AssistantShowTableViewCell.h"
#include "app/assistant/TextDrawView.h"
#include "platform/core/Files.h"
#include "platform/graphics/Image.h"
#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "platform/core/DeviceRoot.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// 10,000 texts of 5 to 200 characters mixing Chinese and Latin words,
// numbers, addresses and emoticon codes, the same in every run.
const std::vector<std::string>& texts()
{
    // Built once, on the first call, by a lambda run as the initializer; later calls get the same
    // vector. The generator has a fixed seed, so both text benchmarks and the mixed rows work on
    // the same data.
    static const std::vector<std::string> all = [] {
        const std::vector<std::string> pieces { "你好", "明天上午开会", "请查收", "谢谢", "hello", "meeting", "ok",
            "the report", "12345", "911", "13800000000", "+8613800000000", "www.example.cn", "http://a.cn/x?y=1",
            "li.ming@corp.cn", "[choumei]", "[zhayan]", "[hehe]", "，", "。", "\n", "2026", "好的[keai]" };
        std::mt19937 random(20261216);
        std::uniform_int_distribution<std::size_t> length(5, 200);
        std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
        std::vector<std::string> out;
        out.reserve(10000);
        for (int i = 0; i < 10000; ++i) {
            // The target counts characters, not bytes, and the separating spaces count towards it.
            std::size_t want = length(random);
            std::string text;
            std::size_t characters = 0;
            while (characters < want) {
                const std::string& piece = pieces[pick(random)];
                // The target may be reached in the middle of a piece, so a text can end with part
                // of an address or of an emoticon code. The cut falls between characters, because
                // whole UTF-8 sequences are appended.
                for (std::size_t at = 0; at < piece.size() && characters < want; ++characters) {
                    std::size_t size = 1;
                    unsigned char lead = static_cast<unsigned char>(piece[at]);
                    // The lead byte gives the length of the UTF-8 sequence: "你" starts with 0xE4,
                    // which is below 0xF0 but not below 0xE0, so three bytes are taken. The tests
                    // must run from the highest bound down.
                    if (lead >= 0xF0)
                        size = 4;
                    else if (lead >= 0xE0)
                        size = 3;
                    else if (lead >= 0xC0)
                        size = 2;
                    text.append(piece, at, size);
                    at += size;
                }
                // About one time in three a space follows the piece. The generator is not asked
                // once the text is full, so reordering this condition would change every later
                // text.
                if (characters < want && random() % 3 == 0) {
                    text += ' ';
                    ++characters;
                }
            }
            out.push_back(std::move(text));
        }
        return out;
    }();
    return all;
}

void BM_MeasureRichText(benchmark::State& state)
{
    // Fetched before the loop, so that building the texts is not timed.
    const auto& all = texts();
    for (auto _ : state) {
        // One iteration is a pass over the whole set, so the reported milliseconds are for 10,000
        // texts, not for one.
        for (const std::string& text : all)
            benchmark::DoNotOptimize(TextDrawView::getHeightByText(text));
    }
    state.counters["texts"] = static_cast<double>(all.size());
}
BENCHMARK(BM_MeasureRichText)->Unit(benchmark::kMillisecond);

void BM_MeasureBare(benchmark::State& state)
{
    const auto& all = texts();
    // Made once outside the loop; the timed part is the layout measurement alone.
    const gfx::Font font = gfx::Font::system(14);
    for (auto _ : state) {
        for (const std::string& text : all)
            benchmark::DoNotOptimize(gfx::TextLayout::measure(text, font, { 200, 0 }));
    }
    state.counters["texts"] = static_cast<double>(all.size());
}
BENCHMARK(BM_MeasureBare)->Unit(benchmark::kMillisecond);

// 10,000 rows: six in ten texts, then one each of voice, gift, picture (one
// of 50 files on disk) and action item (kinds 9991 to 9998) in every ten.
const std::vector<platform::Dictionary>& mixedRows()
{
    // The rows are built once and shared by both row benchmarks, so their ratio compares the same
    // content.
    static const std::vector<platform::Dictionary> rows = [] {
        const std::string folder = AssistantGetSessionData::pictureFolder();
        platform::Files::makeDirectories(folder);
        // The sizes run from 60 x 400 for picture 0 to 403 x 155 for picture 49, so tall and wide
        // shapes both occur.
        for (int i = 0; i < 50; ++i)
            gfx::Image::filled(gfx::Color::blue(), { 60.0 + 7 * i, 400.0 - 5 * i })
                ->writePNG(folder + "/p" + std::to_string(i) + ".png");
        const auto& all = texts();
        std::vector<platform::Dictionary> out;
        out.reserve(all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            auto item = std::make_shared<AssistantSessionItem>();
            platform::Dictionary row;
            // The last digit of the index picks the kind. With 10,000 texts this gives 6,000 text
            // rows and 1,000 of each other kind.
            switch (i % 10) {
            case 6:
                item->setCellType(3);
                item->setTmessage("[音频]");
                // The length of a voice message goes into the row as a string, not into the item;
                // row 76, for example, gets "6".
                row["audioTime"] = platform::Value(std::to_string(i % 70));
                break;
            case 7:
                item->setCellType(11);
                item->setTmessage("[玫瑰]");
                item->setFilename("rose");
                item->setUrl("3");
                break;
            case 8:
                item->setCellType(12);
                // Keeps the first 0 to 23 bytes of the text as the message: a text of 250 bytes
                // keeps 10, one of 240 keeps none, so picture rows with an empty message occur
                // too.
                item->setTmessage(all[i].substr(0, all[i].size() % 24));
                item->setFilename("p" + std::to_string(i % 50) + ".png");
                break;
            case 9:
                // Steps through the eight kinds from one ten to the next: row 9 gets 9991, row 79
                // gets 9998 and row 89 starts again at 9991.
                item->setCellType(9991 + static_cast<int>(i / 10 % 8));
                item->setTmessage(all[i]);
                break;
            default:
                item->setCellType(1);
                item->setTmessage(all[i]);
                break;
            }
            // BM_CellHeightsBare reads the item back under this same key.
            row["SessionItem"] = platform::Value(item);
            out.push_back(std::move(row));
        }
        return out;
    }();
    return rows;
}

void BM_CellHeights(benchmark::State& state)
{
    // The first call writes the pictures and builds the rows, which has to happen before the timed
    // loop.
    const auto& rows = mixedRows();
    for (auto _ : state) {
        for (const platform::Dictionary& row : rows)
            benchmark::DoNotOptimize(AssistantShowTableViewCell::getCellHight(row));
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_CellHeights)->Unit(benchmark::kMillisecond);

void BM_CellHeightsBare(benchmark::State& state)
{
    const auto& rows = mixedRows();
    // The texts are taken out of the rows beforehand, so the bare loop pays for no dictionary
    // look-up or cast.
    std::vector<std::string> rowTexts;
    for (const platform::Dictionary& row : rows)
        rowTexts.push_back(row.at("SessionItem").objectAs<AssistantSessionItem>()->tmessage());
    const gfx::Font font = gfx::Font::system(14);
    for (auto _ : state) {
        for (const std::string& text : rowTexts)
            benchmark::DoNotOptimize(gfx::TextLayout::measure(text, font, { 200, 0 }));
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_CellHeightsBare)->Unit(benchmark::kMillisecond);

// Opening a conversation and one older page with 500 rows shown, for an
// assistant with 10,000 stored messages (and another assistant with as
// many), against the same steps with 600 of each. Each size lives in the
// tables of a user of its own.
constexpr int kManyMessages = 10000;
// Must stay above kShownBeforePull: with 500 of 600 rows shown, 100 older ones are left for the
// pull to load.
constexpr int kFewMessages = 600;
// Both sizes are pulled from the same number of shown rows, so the stored messages are what
// differs between the two timings.
constexpr int kShownBeforePull = 500;

// Stores `count` read messages of assistants 7 and 8 for the user `user`
// once, and makes that user the signed-in one.
void useConversationUser(const std::string& user, int count)
{
    // The users already stored in this process. The library calls a benchmark function several
    // times to settle its iteration count and for its repetitions, and storing again would add the
    // messages twice.
    static std::vector<std::string> filled;
    // Set before the early return, because the benchmark that ran before may have left the other
    // user signed in.
    platform::UserDefaults::standard().setObjectForKey(user, "kUserID");
    if (std::find(filled.begin(), filled.end(), user) != filled.end())
        return;
    filled.push_back(user);
    GlobalDB::shareDB().initData();
    SessionDataHandle::createSessionTable();
    // All 2 * count inserts, 20,000 for the larger user, share one transaction instead of
    // committing one by one.
    GlobalDB::shareDB().Execute("BEGIN");
    // Only assistant 7 is opened by the benchmarks; the messages of 8 are there as other data in
    // the same user's storage.
    for (int assistant : { 7, 8 }) {
        for (int i = 0; i < count; ++i) {
            AssistantSessionItem item;
            item.setUa_id(assistant);
            item.setCellType(1);
            item.setFilesize(1);
            item.setIsRead(1);
            item.setSuccese(1);
            item.setTmessage("第" + std::to_string(i) + "条消息，明天上午开会");
            // The assistant number in front keeps the ids distinct between the two conversations,
            // as in "7-0" and "8-0".
            item.setClient_mess_id(std::to_string(assistant) + "-" + std::to_string(i));
            // Messages are a minute apart, so time order equals insertion order; 10,000 of them
            // span almost seven days.
            item.setRecorde_time(Utility::stringFromDateFormat(1.7e9 + 60.0 * i, "yyyy-MM-dd HH:mm:ss"));
            item.setSendDate(item.recorde_time());
            SessionDataHandle::insertWithID(item);
        }
    }
    GlobalDB::shareDB().Execute("COMMIT");
}

platform::Dictionary conversationRecord()
{
    // The id has to name the assistant that useConversationUser stores and pullAt500 queries, here
    // 7.
    IAssistantCallback::AssistantResponseStruct record;
    record.ua_id = "7";
    record.name = "小薇";
    record.status = "2";
    return { { "dataDetail", platform::Value(AssistantEntity::initWithAssistantResponseStruct(record)) } };
}

void openConversation(benchmark::State& state, const std::string& user, int count)
{
    // Signing in and storing the messages happen before the loop and are not timed.
    useConversationUser(user, count);
    const platform::Dictionary record = conversationRecord();
    for (auto _ : state) {
        // Each iteration makes a new screen, so creating it and asking for its view are both
        // timed.
        auto screen = AssistantSessionViewController::initWithAssistantData(record);
        benchmark::DoNotOptimize(screen->view());
    }
}

void pullAt500(benchmark::State& state, const std::string& user, int count)
{
    useConversationUser(user, count);
    const platform::Dictionary record = conversationRecord();
    for (auto _ : state) {
        // A pull changes the screen, so each iteration needs a fresh one with 500 rows; preparing
        // it is kept out of the timing.
        state.PauseTiming();
        auto screen = AssistantSessionViewController::initWithAssistantData(record);
        screen->view();
        // Tops up what the screen loaded by itself. If it holds 20 rows, the query is given 480 as
        // the number and 20 as the start.
        const int shown = static_cast<int>(screen->m_sessionDataArray().size());
        for (const auto& item : SessionDataHandle::getTheNumRecordByUa_id(kShownBeforePull - shown, shown, 7))
            screen->addSessionItemWithSessionItem(item);
        // Done while the clock is stopped, so the table's reload for the added rows is not charged
        // to the pull.
        screen->tableViewReload();
        state.ResumeTiming();
        // The step being measured; reading the array size afterwards keeps its result in use.
        screen->reloadTableViewDataSource();
        benchmark::DoNotOptimize(screen->m_sessionDataArray().size());
    }
}

// The function name is also the key main uses: the target table looks for it with "_median"
// appended, so renaming one means renaming both.
void BM_OpenConversation(benchmark::State& state) { openConversation(state, "bench_many", kManyMessages); }
BENCHMARK(BM_OpenConversation)->Unit(benchmark::kMillisecond);
void BM_OpenConversationFew(benchmark::State& state) { openConversation(state, "bench_few", kFewMessages); }
BENCHMARK(BM_OpenConversationFew)->Unit(benchmark::kMillisecond);
void BM_PullOlderPage(benchmark::State& state) { pullAt500(state, "bench_many", kManyMessages); }
BENCHMARK(BM_PullOlderPage)->Unit(benchmark::kMillisecond);
void BM_PullOlderPageFew(benchmark::State& state) { pullAt500(state, "bench_few", kFewMessages); }
BENCHMARK(BM_PullOlderPageFew)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Asks for five repetitions. The library makes the "_median" results that the targets name
    // only when a benchmark is repeated.
    bench::initializeRepeated(&argc, argv, 5);
    // Set up ahead of the benchmarks, since they write pictures, user defaults and database rows.
    const bench::ScratchDevice device("app");
    // It says why when it is not ready.
    if (!device.ready())
        return 1;
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each entry gives a measured benchmark, its baseline and the largest ratio allowed: if the
    // bare text pass takes 10 ms, the rich one may take 30. The conversation pairs compare the
    // same code on many and few messages, so 1.5 limits how much the cost may grow with storage.
    const int code = bench::checkTargets("app_bench", reporter, { { "BM_MeasureRichText_median", "BM_MeasureBare_median", 3.0 }, { "BM_CellHeights_median", "BM_CellHeightsBare_median", 4.0 },
          { "BM_OpenConversation_median", "BM_OpenConversationFew_median", 1.5 }, { "BM_PullOlderPage_median", "BM_PullOlderPageFew_median", 1.5 } });
    benchmark::Shutdown();
    return code;
}
