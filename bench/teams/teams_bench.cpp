// The team chat's reload of a page of 200 stored messages whose rows are all
// in its row cache (the path of every refresh notification) beside a bare
// baseline:
//   - the screen's selectMessagesFromDB and a table reload;
//   - a bare indexed SQLite query of the same 200 rows, every column read
//     as text.
// With every row cached nothing is measured or built again, so the reload
// must stay within three times the bare query. Both must see 200 rows before
// anything is timed.

#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "app/teams/TeamInfoViewController.h"
#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/TableView.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// One number sets how many messages are seeded, the screen's limit, the bare query's LIMIT and the
// row count main insists on, so both sides keep doing the same amount of work when it changes.
constexpr int kMessages = 200;
constexpr const char* kTeam = "5";

// The benchmark functions receive only their State, so the screen and the bare connection reach
// them through these globals. main fills them before the first run and releases them after the
// last.
std::shared_ptr<TeamInfoViewController> gScreen;
sqlite3* gBare = nullptr;
sqlite3_stmt* gBareQuery = nullptr;
std::string gBarePath;

// The columns that differ between messages. Both databases are filled from the same rows, so the
// two sides read identical text.
struct Row {
    std::string receive, local, content, id, from;
};

std::vector<Row> rows()
{
    std::vector<Row> out;
    for (int i = 0; i < kMessages; ++i) {
        // Messages are one minute apart: the first is at 1700000000 and the last, i = 199, at
        // 1700011940.
        const double at = 1700000000.0 + i * 60;
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%lf", at);
        char local[32];
        // i counts minutes, split into day, hour and minute: i = 199 gives "2023-11-10 03:19:00".
        // The zero padding matters because the bare query sorts this column as text, and only
        // padded fields sort in time order.
        std::snprintf(local, sizeof local, "2023-11-%02d %02d:%02d:00", 10 + i / 60 / 24, (i / 60) % 24, i % 60);
        char content[160];
        std::snprintf(content, sizeof content, "第%d条消息：下午三点在三号会议室评审，请带上材料", i);
        char id[32];
        std::snprintf(id, sizeof id, "M%d", 100000 + i);
        out.push_back({ seconds, local, content, id, i % 2 ? "李娜" : "王芳" });
    }
    return out;
}

// Fills the application's own database through its own handle class. Both tables are created
// before the team's row and its messages go in.
void seed(const std::vector<Row>& messages)
{
    ProjectTeamDatabaseHandle::createGroupTable();
    ProjectTeamDatabaseHandle::createTeamMessagesTable();
    ProjectTeamDatabaseHandle::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
        kTeam, "移动办公项目组", "7", "1700000000", "4", "1", "0", "", "");
    for (const Row& m : messages)
        ProjectTeamDatabaseHandle::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
            "1013", m.content, "", m.receive, m.local, m.id, "80", "", "1", kTeam, m.from, "", "", "", "");
}

// Builds the baseline database and leaves the connection in gBare and the prepared page query in
// gBareQuery, both of which main releases. The query is prepared once here, so the timed runs do
// not pay for compiling SQL.
bool openBare(const std::vector<Row>& messages)
{
    if (sqlite3_open(gBarePath.c_str(), &gBare) != SQLITE_OK)
        return false;
    // The index leads with group_id and continues with local_receive_time, so SQLite can find the
    // team's rows and walk them backwards for the descending order without a separate sort.
    sqlite3_exec(gBare,
                 "CREATE TABLE m(id INTEGER PRIMARY KEY, act_code TEXT, act_content TEXT, act_extra TEXT, "
                 "receive_time TEXT, local_receive_time TEXT, msg_id TEXT, msg_type TEXT, msg_is_self TEXT, "
                 "msg_show_type TEXT, group_id TEXT, msg_from TEXT, textType TEXT, imagePath TEXT, imagePath_l TEXT, "
                 "imageName TEXT);"
                 "CREATE INDEX m_group ON m(group_id, local_receive_time);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(gBare,
                       "INSERT INTO m(act_code, act_content, act_extra, receive_time, local_receive_time, msg_id, "
                       "msg_type, msg_is_self, msg_show_type, group_id, msg_from, textType, imagePath, imagePath_l, "
                       "imageName) VALUES('1013', ?, '', ?, ?, ?, '80', '', '1', ?, ?, '', '', '', '')",
                       -1, &insert, nullptr);
    for (const Row& m : messages) {
        sqlite3_bind_text(insert, 1, m.content.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, m.receive.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, m.local.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, m.id.c_str(), -1, SQLITE_TRANSIENT);
        // kTeam is a string literal that outlives the statement, so SQLite may keep the pointer;
        // the other values are copied.
        sqlite3_bind_text(insert, 5, kTeam, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, m.from.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, so
        // each pass ends with a reset.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Selects 14 columns; the loop in bareQuery uses that number and must change with this list.
    return sqlite3_prepare_v2(gBare,
                              "SELECT receive_time, local_receive_time, act_code, act_content, act_extra, msg_id, "
                              "msg_type, msg_is_self, msg_show_type, msg_from, textType, imagePath, imagePath_l, "
                              "imageName FROM m WHERE group_id = ? ORDER BY local_receive_time DESC LIMIT ?",
                              -1, &gBareQuery, nullptr)
        == SQLITE_OK;
}

// Copies every column into strings, so the baseline pays for fetching and holding the text and not
// just for stepping through rows. Returns the number of rows read.
std::size_t bareQuery()
{
    std::vector<std::vector<std::string>> page;
    sqlite3_bind_text(gBareQuery, 1, kTeam, -1, SQLITE_STATIC);
    sqlite3_bind_int(gBareQuery, 2, kMessages);
    while (sqlite3_step(gBareQuery) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < 14; ++c) {
            // SQLite returns a null pointer for a NULL column, and building a string from null is
            // undefined, so NULL becomes the empty text.
            const unsigned char* text = sqlite3_column_text(gBareQuery, c);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        page.push_back(std::move(row));
    }
    // Ends the read and makes the statement ready for the next call's bindings.
    sqlite3_reset(gBareQuery);
    return page.size();
}

// The messages are selected first, then the table is reloaded from them. Asking for the layout
// here puts its cost inside the timed call. Returns the screen's message count, which main checks.
std::size_t screenReload()
{
    gScreen->selectMessagesFromDB();
    gScreen->tableV->reloadData();
    gScreen->tableV->layoutIfNeeded();
    return gScreen->chatArray.size();
}

void BM_ReloadCachedPage(benchmark::State& state)
{
    // DoNotOptimize keeps the compiler from discarding a result that nothing else reads.
    for (auto _ : state)
        benchmark::DoNotOptimize(screenReload());
}
BENCHMARK(BM_ReloadCachedPage)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_BareIndexedQuery(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareQuery());
}
BENCHMARK(BM_BareIndexedQuery)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(&argc, argv, 5);
    const bench::ScratchDevice device("teams", "Asia/Shanghai");
    if (!device.ready())
        return 1;
    gBarePath = device.root() + "/bare.sqlite";
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();

    // Sets the virtual clock to 1700012000, one minute after the newest message, so every seeded
    // message lies in the past and the run does not depend on the real date.
    platform::RunLoop::main().useVirtualClock(1700000000.0 + kMessages * 60);
    platform::UserDefaults::standard().setObjectForKey("bench", "kUserID");
    GlobalDB::shareDB().initData();
    const std::vector<Row> messages = rows();
    seed(messages);
    if (!openBare(messages)) {
        bench::complain("teams_bench: no bare database\n");
        return 1;
    }
    gScreen = TeamInfoViewController::initWithGroupIDGroupName(kTeam, "移动办公项目组");
    gScreen->view();
    // Must be set before the first reload, so that the screen is limited to the same 200 rows as
    // the bare query.
    gScreen->Limitcount = kMessages;
    // The first reload builds and caches every row; the timed ones reuse them.
    if (screenReload() != std::size_t(kMessages) || bareQuery() != std::size_t(kMessages)
        || gScreen->m_msgViewCacne.size() != std::size_t(kMessages)) {
        bench::complain("teams_bench: FAIL: the screen shows %zu rows (%zu cached), the bare query %zu\n",
                     gScreen->chatArray.size(), gScreen->m_msgViewCacne.size(), bareQuery());
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The compared names end in "_median", an aggregate Google Benchmark reports only for repeated
    // runs. The result of the check becomes the exit code.
    const int code = bench::checkTargets(
        "teams_bench", reporter, { { "BM_ReloadCachedPage_median", "BM_BareIndexedQuery_median", 3.0 } });
    // The screen goes before the application's database is destroyed. The bare statement is
    // finalized before its connection, because sqlite3_close refuses to close while a statement is
    // still open.
    gScreen.reset();
    sqlite3_finalize(gBareQuery);
    sqlite3_close(gBare);
    SqlDabase::Destroy();
    benchmark::Shutdown();
    return code;
}
