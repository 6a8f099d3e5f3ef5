/*
 * Lets a test lay out a message cell from a row dictionary and check its geometry and what it
 * reports back. `makeItem` and `rowOf` build the row, and `laidOut` puts it in `rows` and loads a
 * cell from it; the table's height questions are answered from the same `rows`. Taps and picture
 * requests end up in vectors that the test reads. The bundle directory, skin cache and picture
 * queue are shared by the process, so `SetUp` replaces them and `TearDown` puts them back.
 */
#pragma once
// A message cell in a table whose delegate answers the cell's own row
// heights, a bundle of plain one-colour pictures of known sizes, the local
// time pinned, and a recording delegate and picture queue.

#include "app/shell/SkinManager.h"
#include "app/shell/PictureCheck.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/assistant/AssistantShowTableViewCell.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TableView.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace msgcell_test {

inline constexpr double kScreenWidth = 320;
// Sizes of the test bundle's pictures, in points.
inline constexpr gfx::Size kHotelSize { 120, 90 };
inline constexpr gfx::Size kUnsentSize { 15, 15 }; // 30 x 30 pixels read at scale 2

// The message id comes from the kind alone, so two items of kind 3 are both "m-3"; set another id
// where a test needs them distinct.
inline std::shared_ptr<AssistantSessionItem> makeItem(int kind, std::string text, bool own, int succese = 1)
{
    auto item = std::make_shared<AssistantSessionItem>();
    item->setCellType(kind);
    item->setTmessage(std::move(text));
    item->setIsSelf(own ? 1 : 0);
    item->setSuccese(succese);
    item->setRecorde_time("2023-11-15 09:30:15");
    item->setMessage_id("m-" + std::to_string(kind));
    return item;
}

// Extras are written after the item, and a repeated key keeps its last value.
inline platform::Dictionary rowOf(const std::shared_ptr<AssistantSessionItem>& item,
                                  const std::vector<std::pair<const char*, const char*>>& extra = {})
{
    platform::Dictionary row { { "SessionItem", platform::Value(item) } };
    for (const auto& [key, value] : extra)
        row[key] = platform::Value(std::string(value));
    return row;
}

// One object plays all three roles, but `SetUp` registers it only as the table's delegate; a test
// that wants the table to build cells sets the data source itself.
class MessageCellTest : public testing::Test,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate,
                        public AssistantShowTableViewCellDelegate {
protected:
    void SetUp() override
    {
        // Must be read before the directory is switched: the string tables are copied from it and
        // `TearDown` returns to it.
        m_savedBundle = platform::DeviceRoot::bundleDirectory();
        // The string tables of the real bundle, the pictures of our own.
        for (const char* table : { "zh-Hans.lproj", "en.lproj" })
            std::filesystem::copy(m_savedBundle + "/" + table, m_bundle.path() + "/" + table,
                                  std::filesystem::copy_options::recursive);
        platform::DeviceRoot::setBundleDirectory(m_bundle.path());
        // Drops skin pictures cached from the previous bundle, which would otherwise hide the ones
        // drawn below.
        SkinManager::resetCache();
        picturecheck::forgetPictures();
        skinPicture("hotelImage.png", kHotelSize);
        skinPicture("unsuccese.png", { 30, 30 });
        skinPicture("me_pic.png", { 80, 80 });
        // Wider than the 320-point table, while "tall.png" exceeds its height of 480, so both call
        // for limiting; "square.png" and "small.png" fit.
        skinPicture("wide.png", { 400, 300 });
        skinPicture("tall.png", { 100, 600 });
        skinPicture("square.png", { 150, 150 });
        skinPicture("small.png", { 40, 40 });
        skinPicture("chat_bluebg.png", { 44, 30 });
        skinPicture("chat_Transparentbg.png", { 44, 30 });
        // The queue is static and the lambda captures this fixture, so `TearDown` has to clear it
        // before the fixture is gone.
        AssistantShowTableViewCell::setPictureQueue(
            [this](const std::shared_ptr<AssistantSessionItem>& item) { queued.push_back(item); });
        table->setDelegate(this);
    }

    void TearDown() override
    {
        AssistantShowTableViewCell::setPictureQueue(nullptr);
        platform::DeviceRoot::setBundleDirectory(m_savedBundle);
        SkinManager::resetCache();
    }

    // A failed ASSERT leaves only this helper; the caller carries on with the failure recorded.
    void skinPicture(const std::string& name, gfx::Size size)
    {
        ASSERT_TRUE(platform::Files::makeDirectories(m_bundle.path() + "/skin2"));
        ASSERT_TRUE(gfx::Image::filled(gfx::Color::red(), size)->writePNG(m_bundle.path() + "/skin2/" + name));
    }

    // Blue where the skin pictures are red, so the two sources can be told apart by colour.
    static void documentPicture(const std::string& folder, const std::string& name, gfx::Size size)
    {
        ASSERT_TRUE(platform::Files::makeDirectories(folder));
        ASSERT_TRUE(gfx::Image::filled(gfx::Color::blue(), size)->writePNG(folder + "/" + name));
    }

    // A cell of row 0 laid out for `row`, the table answering its height.
    std::shared_ptr<AssistantShowTableViewCell> laidOut(const platform::Dictionary& row)
    {
        // Set before the cell loads, since a height question during layout is answered from
        // `rows`.
        rows = { row };
        auto cell = AssistantShowTableViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, "c");
        cell->m_tableView = table;
        cell->m_cellIndexPath = { 0, 0 };
        cell->delegate = this;
        // Comes last: table, index path and delegate have to be in place when the cell lays itself
        // out.
        cell->reloadCell(row);
        return cell;
    }

    // The application's own bundle, with the pictures the generator drew.
    void useRealBundle()
    {
        // The cache is emptied after the switch, or pictures of the test bundle would still be
        // served.
        platform::DeviceRoot::setBundleDirectory(m_savedBundle);
        SkinManager::resetCache();
    }

    // Measures row 0 and throws `std::out_of_range` while `rows` is empty, so call `laidOut` or
    // fill `rows` first.
    double height() const { return AssistantShowTableViewCell::getCellHight(rows.at(0)); }

    // Data source and delegate of the table.
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(rows.size()); }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& view,
                                                                      const ui::IndexPath& path) override
    {
        asked.push_back(path);
        // Null both when nothing can be reused and when the cell is of another class; either way a
        // new one is made.
        auto cell = std::dynamic_pointer_cast<AssistantShowTableViewCell>(view.dequeueReusableCellWithIdentifier("c"));
        if (!cell)
            cell = AssistantShowTableViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, "c");
        // Set on reused cells too, as they still carry the index path of their former row.
        cell->m_tableView = table;
        cell->m_cellIndexPath = path;
        cell->delegate = this;
        cell->reloadCell(rows.at(static_cast<std::size_t>(path.row)));
        return cell;
    }
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override
    {
        return AssistantShowTableViewCell::getCellHight(rows.at(static_cast<std::size_t>(path.row)));
    }

    // The recording cell delegate.
    void imageClick(bool own) override { portraitTaps.push_back(own); }
    void assistantShowTableViewCellBtnClickWhichOneObject(int kind, int whichOne,
                                                          AssistantShowTableViewCell& cell) override
    {
        // Keeps a plain pointer for comparing identity; it does not keep the cell alive.
        buttonTaps.emplace_back(kind, whichOne, &cell);
    }
    void viewNoteClick(std::uint32_t noteType) override { noteTaps.push_back(noteType); }

    test::PinnedTimeZone zone;
    std::shared_ptr<ui::TableView> table = std::make_shared<ui::TableView>(gfx::Rect { 0, 0, kScreenWidth, 480 });
    std::vector<platform::Dictionary> rows;
    // Index paths in the order the table requested cells, repeats included.
    std::vector<ui::IndexPath> asked;
    // Items the cell wanted a picture for; they are only recorded here, so nothing is downloaded.
    std::vector<std::shared_ptr<AssistantSessionItem>> queued;
    std::vector<bool> portraitTaps;
    std::vector<std::tuple<int, int, AssistantShowTableViewCell*>> buttonTaps;
    std::vector<std::uint32_t> noteTaps;

private:
    // Lives as long as the fixture, so its files are still there when `TearDown` points the bundle
    // directory elsewhere.
    test::TempDir m_bundle;
    std::string m_savedBundle;
};

} // namespace msgcell_test
