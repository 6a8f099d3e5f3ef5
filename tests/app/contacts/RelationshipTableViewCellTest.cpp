// The manager card of the profile screen: heading, texts, badge and reuse.

#include "tests/app/contacts/RowCellFixture.h"

#include "platform/graphics/TextLayout.h"

namespace rowcell_test {
namespace {

// Measured in a box 1000 points wide, so that a long name is not cut and its full width can be
// compared with the limit of 80.
double titleWidth(const std::string& name)
{
    return gfx::TextLayout::measure(name, ui::Font::system(16), { 1000, 20 }).width;
}

// An absent state and an empty one are different cases for the badge, hence the optional.
std::shared_ptr<ContactModel> manager(std::string name, std::optional<std::string> state)
{
    auto model = std::make_shared<ContactModel>();
    model->strName = std::move(name);
    model->strWorkState = std::move(state);
    model->strMainPhone = "13900001111";
    model->strDepartment = "研发部";
    model->strStation = "部门经理";
    return model;
}

using RelationshipCellTest = RowCellFixture;

TEST_F(RelationshipCellTest, TheHeadingNamesTheRelationAndTheRightLabelsShowDepartmentOverTitle)
{
    auto& card = show<RelationshipTableViewCell>({ { Variant::Relationship, nullptr, false, manager("张伟", {}) } });
    // The table creates the card with the default style, yet it comes out as Subtitle.
    EXPECT_EQ(card.style(), ui::TableViewCellStyle::Subtitle);
    EXPECT_EQ(card.headingLabel().text(), "直属上级经理");
    EXPECT_EQ(card.title().text(), "张伟");
    EXPECT_EQ(card.detail().text(), "13900001111");
    // The job label shows the department and sits at 34; the department label shows the job title
    // below it, at 55.
    EXPECT_EQ(card.job().text(), "研发部");
    EXPECT_EQ(card.job().frame().origin.y, 34);
    EXPECT_EQ(card.department().text(), "部门经理");
    EXPECT_EQ(card.department().frame().origin.y, 55);
    // The heading changes at once, without a call of reloadCellData.
    card.setNotManager(true);
    EXPECT_EQ(card.headingLabel().text(), "直属下级经理");
    card.setNotManager(false);
    EXPECT_EQ(card.headingLabel().text(), "直属上级经理");

    // An empty person must clear the texts left by the one before and hide the badge.
    card.setPerson(std::make_shared<ContactModel>());
    card.reloadCellData();
    EXPECT_EQ(card.title().text(), "");
    EXPECT_EQ(card.job().text(), "");
    EXPECT_TRUE(card.orangeImgView().isHidden());
}

TEST_F(RelationshipCellTest, TheBadgeFollowsTheNameAndALongNameStaysNarrowedOnReuse)
{
    struct Case {
        const char* name;
        std::optional<std::string> state;
        bool badge;
        double titleWidth;
    };
    const std::string longName = "欧阳诸葛长孙司马";
    // The narrowed cases mean something only if this name is really wider than the limit.
    ASSERT_GT(titleWidth(longName), 80);
    // The badge is hidden for an absent state and for "正常上班"; an empty state still shows it, with
    // no text. The order matters: the title is 110 wide until the long name narrows it to 80, and
    // it does not widen again.
    const Case cases[] = {
        { "张伟", std::string("出差"), true, 110 },
        { "张伟", std::string("正常上班"), false, 110 },
        { "张伟", std::nullopt, false, 110 },
        { "张伟", std::string(), true, 110 },
        { longName.c_str(), std::string("出差"), true, 80 },
        { "张伟", std::string("出差"), true, 80 }, // the same cell, after the long name
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.name) + " " + each.state.value_or("(none)"));
        auto& card = show<RelationshipTableViewCell>({ { Variant::Relationship, nullptr, false, manager(each.name, each.state) } });
        EXPECT_EQ(card.orangeImgView().isHidden(), !each.badge);
        EXPECT_EQ(card.title().frame().size.width, each.titleWidth);
        if (!each.badge)
            continue;
        EXPECT_EQ(card.state().text(), each.state.value_or(""));
        const double width = titleWidth(each.name);
        // The badge starts 20 points after the name, whose width counts up to 80: a name 32 points
        // wide puts it at 52, and any name wider than 80 puts it at 100.
        const double x = width <= 80 ? width + 20 : 100;
        EXPECT_DOUBLE_EQ(card.orangeImgView().frame().origin.x, x);
        EXPECT_EQ(card.orangeImgView().frame().origin.y, 34);
        EXPECT_EQ(card.orangeImgView().frame().size.width, 35);
        EXPECT_EQ(card.state().superview(), &card.orangeImgView());
    }
}

} // namespace
} // namespace rowcell_test
