/*
 * Holds the bundled run scripts, the picture table in PICTURES.md and the Makefile to one another
 * by reading them as text from the source tree; no script is played here. Helpers from apptest
 * pull script paths, shot names and table rows out of the files. The tests then compare these as
 * sets and maps, looking from both sides, so an entry found on one side alone fails and is named.
 * CORVELA_SOURCE_DIR has to point at the source tree, since the paths are built from it.
 */
#include "tests/app/support/RunPictures.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace logintest {
namespace {

const std::string kSource = CORVELA_SOURCE_DIR;
const std::string kTable = kSource + "/app/run/PICTURES.md";

// Every picture the bundled scripts save, with the script that saves it.
std::map<std::string, std::string> scriptPictures()
{
    // emplace keeps the first script for a name already in the map, so a picture saved twice shows
    // up here once; AScriptSavesEachPictureOnce counts the repeats among the application scripts.
    std::map<std::string, std::string> pictures;
    for (const std::string& script : apptest::applicationScripts(kSource))
        for (const std::string& shot : apptest::applicationScriptShots(script))
            pictures.emplace(shot, script);
    const std::string ringward = kSource + "/extension/run/demo.script";
    for (const std::string& shot : apptest::ringwardScriptShots(ringward))
        pictures.emplace(shot, ringward);
    return pictures;
}

TEST(PictureTableTest, TheTableListsExactlyThePicturesTheBundledScriptsSave)
{
    const auto pictures = scriptPictures();
    // A floor on the count, so that finding few or no scripts cannot let the comparison pass on
    // next to nothing.
    ASSERT_GT(pictures.size(), 100u);
    const auto rows = apptest::pictureTableRows(kTable);
    ASSERT_FALSE(rows.empty()) << kTable;
    std::set<std::string> listed;
    for (const apptest::PictureRow& row : rows) {
        SCOPED_TRACE(kTable + ":" + std::to_string(row.line));
        // Three filled cells: the picture, its screen and how it is reached.
        ASSERT_FALSE(row.picture.empty()) << "not a row of three cells";
        EXPECT_FALSE(row.screen.empty()) << row.picture;
        EXPECT_FALSE(row.reached.empty()) << row.picture;
        EXPECT_TRUE(listed.insert(row.picture).second) << row.picture << " is listed twice";
        EXPECT_TRUE(pictures.count(row.picture)) << row.picture << " is saved by no bundled script";
    }
    // The other direction: listed now holds the table's pictures, so a saved picture missing from
    // it has no row.
    for (const auto& [picture, script] : pictures)
        EXPECT_TRUE(listed.count(picture)) << picture << " (" << script << ") has no row in the table";
}

TEST(PictureTableTest, AScriptSavesEachPictureOnce)
{
    std::map<std::string, int> saved;
    for (const std::string& script : apptest::applicationScripts(kSource))
        for (const std::string& shot : apptest::applicationScriptShots(script))
            ++saved[shot];
    for (const auto& [picture, times] : saved)
        EXPECT_EQ(times, 1) << picture;
}

TEST(PictureTableTest, MakeRunPlaysEveryBundledScript)
{
    // The Makefile's RUN_SCRIPTS line, as `make run` hands it to the application.
    std::set<std::string> played;
    for (const std::string& line : apptest::fileLines(kSource + "/Makefile")) {
        if (line.rfind("RUN_SCRIPTS :=", 0) != 0)
            continue;
        // "RUN_SCRIPTS :=" is 14 characters long, so substr(14) leaves the script names, which >>
        // splits at blanks.
        std::istringstream words(line.substr(14));
        for (std::string word; words >> word;)
            played.insert(kSource + "/" + word);
    }
    const auto bundled = apptest::applicationScripts(kSource);
    EXPECT_EQ(played, std::set<std::string>(bundled.begin(), bundled.end()));
}

TEST(PictureTableTest, EveryScreenOpenedByNameSaysWhyOnTheLineAbove)
{
    // A screen that no control of the application opens is pushed or
    // presented by name; the comment right above names the reason.
    for (const std::string& script : apptest::applicationScripts(kSource)) {
        const auto lines = apptest::fileLines(script);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string line = apptest::trimmed(lines[i]);
            if (line.rfind("push ", 0) != 0 && line.rfind("present ", 0) != 0)
                continue;
            // A push or present on the first line has nothing above it; the empty string then
            // fails the check.
            const std::string above = i > 0 ? apptest::trimmed(lines[i - 1]) : std::string();
            EXPECT_EQ(above.rfind("# By name: ", 0), 0u) << script << ":" << i + 1 << ": " << line;
        }
    }
}

} // namespace
} // namespace logintest
