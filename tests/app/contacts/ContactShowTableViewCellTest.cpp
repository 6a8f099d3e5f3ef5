// The directory row in its four variants, drawn in a table on a 320-point
// screen: frames, visibility, texts, reuse and what the picture shows.

#include "tests/app/contacts/RowCellFixture.h"

#include "app/shell/SkinManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Render.h"

namespace rowcell_test {
namespace {

// Width in points of the window the rows are laid out in. Expected frames are written against it:
// W - 166 is 154, so a column starting at 126 ends at 280, ten points before the arrow at W - 30.
constexpr double W = 320;
// Must match the font the cell gives its name label, because the expected badge positions are
// worked out from widths measured with it.
const ui::Font kName = ui::Font::system(16);

// Measures on one line: the 1000-point box is wide enough that the test names do not wrap. Callers
// apply the 80-point cap themselves.
double nameWidth(const std::string& name)
{
    return gfx::TextLayout::measure(name, kName, { 1000, 20 }).width;
}

// Uses non-fatal expectations, so a wrong frame reports each side that differs, and the trace
// names the view concerned.
void expectFrame(const ui::View& view, ui::Rect expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_DOUBLE_EQ(view.frame().origin.x, expected.origin.x);
    EXPECT_DOUBLE_EQ(view.frame().origin.y, expected.origin.y);
    EXPECT_DOUBLE_EQ(view.frame().size.width, expected.size.width);
    EXPECT_DOUBLE_EQ(view.frame().size.height, expected.size.height);
}

// Visibility of labels 1-5, the call button, the check box, the badge and the arrow.
std::string shown(ContactShowTableViewCell& cell)
{
    // The order here fixes the position of each character in the expected strings. "xx-xxx--x"
    // therefore means that label 3, the check box and the badge are hidden. Only the hidden flag
    // is read, so a visible label with an empty text still gives an x.
    const ui::View* views[] = { &cell.cellLabel1(), &cell.cellLabel2(), &cell.cellLabel3(), &cell.cellLabel4(),
        &cell.cellLabel5(), &cell.telephoneCall(), &cell.cellButton1(), &cell.cellButton2(), &cell.rightImageView() };
    std::string out;
    for (const ui::View* view : views)
        out += view->isHidden() ? '-' : 'x';
    return out;
}

using ContactShowCellTest = RowCellFixture;

TEST_F(ContactShowCellTest, StandardRowOfAPersonLaysOutTwoLinesAndTheBadgeAfterTheName)
{
    struct Case {
        const char* name;
        // Three situations are kept apart: a text, an empty string and no value. The trace prints
        // "(none)" for the last only.
        OptionalText state;
        bool badge;
    };
    // Covers a short and a long name with a badge, then three states that must give none: the one
    // for being normally at work, an empty one and a missing one.
    const Case cases[] = {
        { "李雷", std::string("出差"), true },
        { "欧阳诸葛长孙司马", std::string("休假中"), true },
        { "李雷", std::string("正常上班"), false },
        { "李雷", std::string(), false },
        { "李雷", std::nullopt, false },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.name) + " " + each.state.value_or("(none)"));
        auto item = entity(ContactEntityData::Person, each.name, each.state);
        ContactShowTableViewCell& cell = show({ { Variant::Standard, item } });
        // Compares pointers, so the cell has to hold the very entity it was given and not an equal
        // copy.
        EXPECT_EQ(cell.cellData(), item);
        EXPECT_EQ(shown(cell), each.badge ? "xxxxxx-xx" : "xx-xxx--x");
        EXPECT_EQ(cell.cellLabel1().text(), each.name);
        // Department, number and station are not passed in by this test; the expected texts are
        // the ones the fixture's entity() fills in.
        EXPECT_EQ(cell.cellLabel2().text(), "研发部");
        EXPECT_EQ(cell.cellLabel4().text(), "13800138000");
        EXPECT_EQ(cell.cellLabel5().text(), "工程师");
        expectFrame(cell.cellLabel1(), { 6, 2, 80, 25 }, "name");
        expectFrame(cell.cellLabel2(), { 126, 2, W - 166, 25 }, "department");
        expectFrame(cell.cellLabel4(), { 5, 27, 110, 25 }, "number");
        expectFrame(cell.cellLabel5(), { 126, 27, W - 166, 25 }, "station");
        // The button lies over both the name and the number, from 6 to 116 across and 2 to 52
        // down.
        expectFrame(cell.telephoneCall(), { 6, 2, 110, 50 }, "call button");
        expectFrame(cell.rightImageView(), { W - 30, 20, 15, 15 }, "arrow");
        if (each.badge) {
            // The badge starts five points after the measured name, but no further right than the
            // name label's edge at 86. A name 32 points wide puts it at 43; one of 128 points is
            // capped at 86, where the badge ends at 121, still clear of the department column at
            // 126.
            const double x = 6 + std::min(nameWidth(each.name) + 5, 80.0);
            EXPECT_LE(x, 86);
            expectFrame(cell.cellButton2(), { x, 6, 35, 20 }, "badge");
            expectFrame(cell.cellLabel3(), { x + 8, 6, 23, 20 }, "badge text");
            // The state can be dereferenced because both cases with a badge carry one.
            EXPECT_EQ(cell.cellLabel3().text(), *each.state);
        }
    }
}

TEST_F(ContactShowCellTest, DepartmentPublicNumberAndOtherTypesInTheStandardRow)
{
    // A state is passed on purpose: a department must show neither badge nor state text even when
    // its entity has one.
    ContactShowTableViewCell& department = show({ { Variant::Standard, entity(ContactEntityData::Department, "财务部", std::string("出差")) } });
    EXPECT_EQ(shown(department), "x-------x");
    EXPECT_EQ(department.cellLabel1().text(), "财务部");
    // With no second line to share the row with, the name takes the full 55 points of height.
    expectFrame(department.cellLabel1(), { 6, 0, 250, 55 }, "department name");

    ContactShowTableViewCell& publicNumber = show({ { Variant::Standard, entity(ContactEntityData::PublicNumber, "客服热线", {}, std::string("95588")) } });
    EXPECT_EQ(shown(publicNumber), "xx-xx---x");
    EXPECT_EQ(publicNumber.cellLabel4().text(), "95588");
    // The point (40, 14) is inside the name label and also where a person's row has its call
    // button. It is converted because the tap is given in window coordinates.
    const ui::Point name = publicNumber.contentView().convertPointToView({ 40, 14 }, window.get());
    ui::Driver::tap(*window, name);
    EXPECT_EQ(screen->selections, (std::vector<int> { 0 })) << "with no call button the tap selects the row";
    EXPECT_EQ(ui::ScreenDriver::presentedSheet(), nullptr);

    // Another type changes only the entity the cell holds.
    ContactShowTableViewCell& cell = show({ { Variant::Standard, entity(ContactEntityData::Person, "李雷", std::string("出差")) } });
    const std::string before = shown(cell);
    auto other = entity(ContactEntityData::Other, "别的");
    // Goes through the four reload methods on one cell, giving each a type it does not lay out.
    // The cell is not reset in between, so a change made by an early call would also show in the
    // later checks.
    for (auto reload : { 0, 1, 2, 3 }) {
        SCOPED_TRACE(reload);
        if (reload == 0)
            cell.reloadCellByItem(other);
        else if (reload == 1)
            cell.reloadCellByItemSelected(other, true);
        else if (reload == 2)
            cell.reloadCellByShotCutTeamItemSelected(entity(ContactEntityData::DeviceContact, "别的"), true);
        else
            cell.reloadCellByItemForDetail(entity(ContactEntityData::Department, "别的"));
        // The pair shows the split: the held entity has been replaced, while the label still
        // carries the earlier person's name.
        EXPECT_NE(cell.cellData()->name(), std::optional<std::string>("李雷"));
        EXPECT_EQ(cell.cellLabel1().text(), "李雷");
    }
    EXPECT_EQ(shown(cell), before);
}

TEST_F(ContactShowCellTest, APhoneContactsOrganisationComesBeforeTheDepartmentOutsideSelectionRows)
{
    struct Case {
        const char* organization;
        Variant variant;
        const char* shown;
    };
    // An organisation made of blanks counts as none, so no stray space precedes the department. A
    // real one is joined to it by a single space, except in the member selection row, which leaves
    // it out.
    const Case cases[] = {
        { "   ", Variant::Standard, "研发部" },
        { "", Variant::Standard, "研发部" },
        { "Acme 公司", Variant::Standard, "Acme 公司 研发部" },
        { "Acme 公司", Variant::Detail, "Acme 公司 研发部" },
        { "Acme 公司", Variant::MemberSelection, "研发部" },
        { "   ", Variant::Detail, "研发部" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string("\"") + each.organization + "\" variant " + std::to_string(int(each.variant)));
        ContactShowTableViewCell& cell = show({ { each.variant, phoneContact("王芳", each.organization) } });
        EXPECT_EQ(cell.cellLabel2().text(), each.shown);
    }
}

TEST_F(ContactShowCellTest, MemberSelectionRowsMarkTheChoiceAndLeaveOutTheUserHimself)
{
    // Makes the last case the user's own entry, which relies on the fixture giving an entity the
    // id "u-" followed by its name. It is set before the rows are shown.
    platform::UserDefaults::standard().setObjectForKey(platform::Value(std::string("u-我自己")), "kUserID");
    struct Case {
        const char* name;
        std::int32_t type;
        bool selected;
        const char* image; // nullptr: no check box
    };
    // The image names mislead: "gouxuan.png" is the ticked box and "gouxuan_down.png" the empty
    // one. The user's own row is passed as selected, so the missing box there comes from who it is
    // and not from the flag.
    const Case cases[] = {
        { "李雷", ContactEntityData::Person, true, "gouxuan.png" },
        { "李雷", ContactEntityData::Person, false, "gouxuan_down.png" },
        { "王芳", ContactEntityData::DeviceContact, true, "gouxuan.png" },
        { "我自己", ContactEntityData::Person, true, nullptr },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ContactShowTableViewCell& cell = show({ { Variant::MemberSelection, entity(each.type, each.name, std::string("出差")), each.selected } });
        EXPECT_EQ(shown(cell), each.image ? "xxxxx-xx-" : "xxxxx--x-");
        if (each.image) {
            EXPECT_EQ(cell.cellButton1().image(), SkinManager::getImageWithName(each.image));
        }
        // Checked for the user's own row too, where the box is hidden: its frame stays and the
        // columns do not move left to fill the gap.
        expectFrame(cell.cellButton1(), { 3, 9, 25, 25 }, "check box");
        expectFrame(cell.cellLabel1(), { 31, 2, 80, 25 }, "name");
        // The columns start 25 points further right than in the standard row, yet end at the same
        // 280, since 151 + W - 191 is 280.
        expectFrame(cell.cellLabel2(), { 151, 2, W - 191, 25 }, "department");
        expectFrame(cell.cellLabel4(), { 30, 27, 110, 25 }, "number");
        expectFrame(cell.cellLabel5(), { 151, 27, W - 191, 25 }, "station");
        // The badge sits at y 2 here, against 6 in the standard row. At its cap it runs from 111
        // to 146, before the department at 151.
        expectFrame(cell.cellButton2(), { 31 + std::min(nameWidth(each.name) + 5, 80.0), 2, 35, 20 }, "badge");
    }

    // A department looks as it does in the standard row, with an arrow and no check box.
    ContactShowTableViewCell& department = show({ { Variant::MemberSelection, entity(ContactEntityData::Department, "财务部") } });
    EXPECT_EQ(shown(department), "x-------x");
    expectFrame(department.cellLabel1(), { 6, 0, 250, 55 }, "department name");

    // A public number among the company's entries shows its name and
    // number, with neither check box nor arrow: it is not chosen.
    ContactShowTableViewCell& publicNumber = show({ { Variant::MemberSelection, entity(ContactEntityData::PublicNumber, "客服热线", {}, std::string("95588")) } });
    EXPECT_EQ(shown(publicNumber), "xx-xx----");
    EXPECT_EQ(publicNumber.cellLabel1().text(), "客服热线");
    EXPECT_EQ(publicNumber.cellLabel4().text(), "95588");
}

TEST_F(ContactShowCellTest, RecipientRowsPickColleaguesAndDepartmentsButNoPhoneContacts)
{
    auto colleague = entity(ContactEntityData::Person, "李雷");
    ContactShowTableViewCell& person = show({ { Variant::RecipientSelection, colleague, true } });
    EXPECT_EQ(shown(person), "xx-xx-x--");
    EXPECT_EQ(person.cellButton1().image(), SkinManager::getImageWithName("gouxuan.png"));

    auto fromPhone = entity(ContactEntityData::Person, "王芳");
    // The type stays Person; the kind of detail object alone marks the entry as coming from the
    // phone. Although it is passed as selected, it gets no check box.
    fromPhone->setDetail(std::make_shared<ContactLocationPersonData>());
    EXPECT_EQ(shown(show({ { Variant::RecipientSelection, fromPhone, true } })), "xx-xx----");

    ContactShowTableViewCell& department = show({ { Variant::RecipientSelection, entity(ContactEntityData::Department, "财务部"), false } });
    EXPECT_EQ(shown(department), "x-----x-x");
    EXPECT_EQ(department.cellButton1().image(), SkinManager::getImageWithName("gouxuan_down.png"));
    // The box is centred on the 55-point name label (15 + 12.5 is 27.5), and the name starts five
    // points after its right edge.
    expectFrame(department.cellButton1(), { 6, 15, 25, 25 }, "check box");
    expectFrame(department.cellLabel1(), { 36, 0, 250, 55 }, "name");
}

TEST_F(ContactShowCellTest, DetailRowsGrowWithTheirTexts)
{
    // Built by hand because entity() would fill in texts. With none, the row falls back to its
    // least height: two 25-point lines plus 4 points of margin, 54 in all.
    auto bare = std::make_shared<ContactEntityData>();
    bare->setType(ContactEntityData::Person);
    EXPECT_DOUBLE_EQ(ContactShowTableViewCell::returnCellHight(bare), 54);
    ContactShowTableViewCell& cell = show({ { Variant::Detail, bare } });
    EXPECT_DOUBLE_EQ(screen->table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 54);
    // Centred in the row: (54 - 15) / 2 is 19.5.
    expectFrame(cell.rightImageView(), { W - 30, 19.5, 15, 15 }, "arrow");
    EXPECT_TRUE(cell.contentView().viewWithTag(ContactShowTableViewCell::kBackgroundTag)->isHidden());
    EXPECT_EQ(cell.selectionStyle(), ui::TableViewCellSelectionStyle::None);
    EXPECT_EQ(shown(cell), "xx-xxx--x");

    const std::string longName = "欧阳诸葛长孙司马上官慕容";
    auto item = entity(ContactEntityData::Person, longName, std::string("出差"));
    // Wraps at the name label's own width of 80, with a height large enough not to cut the text.
    // At about 16 points a character, five fit on a line, so these twelve need three lines.
    const double nameHeight = gfx::TextLayout::measure(longName, kName, { 80, 10000 }).height;
    // Stops the test here, since with a one-line name the checks below would not show any growth.
    ASSERT_GT(nameHeight, 25) << "the name must need more than one line";
    ContactShowTableViewCell& grown = show({ { Variant::Detail, item } });
    const double height = ContactShowTableViewCell::returnCellHight(item);
    // Two points lie above the name and two below the number, which ends at nameHeight + 27.
    EXPECT_DOUBLE_EQ(height, nameHeight + 25 + 4);
    EXPECT_DOUBLE_EQ(screen->table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), height);
    expectFrame(grown.cellLabel1(), { 21, 2, 80, nameHeight }, "name");
    EXPECT_EQ(grown.cellLabel1().numberOfLines(), 0);
    expectFrame(grown.cellLabel4(), { 21, 2 + nameHeight, 110, 25 }, "number");
    expectFrame(grown.cellLabel2(), { 141, 2, W - 181, 25 }, "department");
    // Only the left column follows the name's height. Department and station keep the fixed y
    // values of 2 and 27, while the number moves down to 2 + nameHeight.
    expectFrame(grown.cellLabel5(), { 141, 27, W - 181, 25 }, "station");
    expectFrame(grown.telephoneCall(), { 21, 2, 110, nameHeight + 25 }, "call button");
    expectFrame(grown.cellButton2(), { 101, 6, 35, 20 }, "badge at its rightmost");
    expectFrame(grown.rightImageView(), { W - 30, (height - 15) / 2, 15, 15 }, "arrow");
    EXPECT_EQ(grown.cellLabel4().font(), kName);
}

TEST_F(ContactShowCellTest, AReusedCellShowsNothingOfItsEarlierRows)
{
    // The order matters: first a row with a badge, then a department that hides nearly everything
    // and enlarges the name label, then a person without a badge, who must inherit nothing from
    // either.
    ContactShowTableViewCell& first = show({ { Variant::Standard, entity(ContactEntityData::Person, "李雷", std::string("出差")) } });
    ContactShowTableViewCell& second = show({ { Variant::Standard, entity(ContactEntityData::Department, "财务部") } });
    // Compares addresses. If the table made a new cell instead, the rest would pass without
    // testing reuse.
    ASSERT_EQ(&first, &second) << "the table hands the same cell out again";
    ContactShowTableViewCell& third = show({ { Variant::Standard, phoneContact("王芳", "") } });
    ASSERT_EQ(&first, &third);
    EXPECT_EQ(shown(third), "xx-xxx--x");
    EXPECT_EQ(third.cellLabel1().text(), "王芳");
    EXPECT_EQ(third.cellLabel2().text(), "研发部");
    // The old badge text has to be cleared as well, not just hidden.
    EXPECT_EQ(third.cellLabel3().text(), "");
    expectFrame(third.cellLabel1(), { 6, 2, 80, 25 }, "name");
}

// Pixels of `image` inside `rect` (window points, drawn one pixel to the
// point) close to `color`.
int pixelsNear(const gfx::Image& image, const ui::Rect& rect, const gfx::Color& color)
{
    int count = 0;
    // The bounds are cut to whole pixels and the far edge is left out: a rect from 19.5 to 34.5
    // covers rows 19 to 33. Nothing is clamped here, so callers pass rects that lie inside the
    // image.
    for (int y = int(rect.origin.y); y < int(rect.maxY()); ++y)
        for (int x = int(rect.origin.x); x < int(rect.maxX()); ++x) {
            const gfx::Color pixel = image.pixelAt(x, y);
            // Each colour channel may differ by just under 0.1, which leaves room for blending at
            // edges. Alpha is not compared.
            if (std::abs(pixel.r() - color.r()) < 0.1 && std::abs(pixel.g() - color.g()) < 0.1
                && std::abs(pixel.b() - color.b()) < 0.1)
                ++count;
        }
    return count;
}

TEST_F(ContactShowCellTest, TheDrawnRowsShowTheirMarksWhereTheFramesSay)
{
    // An id that belongs to none of the rows, so the member selection row is not taken for the
    // user's own and keeps its check box.
    platform::UserDefaults::standard().setObjectForKey(platform::Value(std::string("u-nobody")), "kUserID");
    auto manager = std::make_shared<ContactModel>();
    manager->strName = "欧阳诸葛长孙司马";
    manager->strWorkState = "出差";
    manager->strDepartment = "研发部";
    manager->strStation = "经理";
    // The position in this list is the row index that cellAt() and the conditions below depend on.
    // The relationship row takes no entity; its data comes from the manager model.
    show({
        { Variant::Standard, entity(ContactEntityData::Person, "李雷", std::string("出差")) },
        { Variant::MemberSelection, entity(ContactEntityData::Person, "韩梅梅", std::string("出差")), true },
        { Variant::RecipientSelection, entity(ContactEntityData::Department, "财务部"), false },
        { Variant::Detail, entity(ContactEntityData::Person, "王芳", std::string("请假")) },
        { Variant::Relationship, nullptr, false, manager },
    });
    // A scale of 1 makes one pixel equal one point, which pixelsNear() needs to use window rects
    // as pixel positions.
    auto image = ui::renderToImage(*window, 1);
    ASSERT_TRUE(image);
    const gfx::Color orange = gfx::Color::fromHex(0xf08a24);
    const gfx::Color blue = gfx::Color::fromHex(0x2f7fd8);
    const gfx::Color arrowGrey = gfx::Color::fromHex(0x8c949e);
    // A frame is expressed in its superview's coordinates, so the conversion has to start from the
    // superview and not from the view itself.
    auto inWindow = [this](ui::View& view) { return view.superview()->convertRectToView(view.frame(), window.get()); };

    // Covers the four directory rows; the fifth row has another cell class and is checked after
    // the loop.
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        ContactShowTableViewCell& cell = cellAt(row);
        const ui::Rect name = inWindow(cell.cellLabel1());
        EXPECT_GT(pixelsNear(*image, name, gfx::Color::black()), 10) << "the name is drawn";
        // The thresholds are far below the full area, 100 of the badge's 35 by 20 = 700 points, so
        // text and rounded edges do not upset them. Row 2 is the department, where a 300 by 55
        // band must hold no orange at all.
        if (row != 2)
            EXPECT_GT(pixelsNear(*image, inWindow(cell.cellButton2()), orange), 100) << "the badge";
        else
            EXPECT_EQ(pixelsNear(*image, { 6, name.origin.y, 300, 55 }, orange), 0);
        if (row == 1) {
            EXPECT_GT(pixelsNear(*image, inWindow(cell.cellButton1()), blue), 100) << "the ticked box";
        }
        if (row == 2) {
            // This grey and the arrow's differ by less than 0.1 in each channel, so the colour
            // test cannot tell them apart; the separate rects do.
            EXPECT_GT(pixelsNear(*image, inWindow(cell.cellButton1()), gfx::Color::fromHex(0x9aa3ad)), 30) << "the empty box";
        }
        // Row 1 is the member selection row, whose arrow is hidden. The view still has a frame,
        // and no arrow-coloured pixel may appear inside it.
        if (row != 1)
            EXPECT_GT(pixelsNear(*image, inWindow(cell.rightImageView()), arrowGrey), 5) << "the arrow";
        else
            EXPECT_EQ(pixelsNear(*image, inWindow(cell.rightImageView()), arrowGrey), 0);
    }
    auto& card = cellAt<RelationshipTableViewCell>(4);
    EXPECT_GT(pixelsNear(*image, inWindow(card.headingLabel()), gfx::Color::fromRGB255(233, 233, 233)), 100);
    EXPECT_GT(pixelsNear(*image, inWindow(card.orangeImgView()), orange), 100);
    EXPECT_GT(pixelsNear(*image, inWindow(card.title()), gfx::Color::black()), 10);
    EXPECT_GT(pixelsNear(*image, inWindow(card.arrow()), arrowGrey), 5);
}

} // namespace
} // namespace rowcell_test
