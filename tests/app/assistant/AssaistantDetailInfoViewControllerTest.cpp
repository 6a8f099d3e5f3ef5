// The assistant profile page: its rows and the consult button's way into the
// conversation.

#include "app/assistant/AssaistantDetailInfoViewController.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/assistant/AssistantScreenFixture.h"

namespace {

using assistantscreen_test::AssistantScreenTest;
using Profile = AssaistantDetailInfoViewController;

// Builds the profile page from an assistant's row dictionary, reads its table cells, and follows
// the consult action through the navigation stack. What that action does depends on what lies
// below the page: from the list it pushes a new conversation, over an existing conversation it
// goes back to that one. The run loop is polled after each navigation step before the stack is
// examined.
class ProfileScreenTest : public AssistantScreenTest {
public:
    void SetUp() override
    {
        AssistantScreenTest::SetUp();
        storeAssistant("7", "小薇", 2);
    }

    static std::string rowText(Profile& profile, int row)
    {
        ui::TableViewCell* cell = profile.m_tableView->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        auto* label = cell ? dynamic_cast<ui::Label*>(cell->viewWithTag(Profile::kTextTag)) : nullptr;
        return label ? label->text() : "<none>";
    }
};

TEST_F(ProfileScreenTest, RowsShowTheDescriptionOrItsPlaceholder)
{
    // Blank text counts as no description, yet a real description is shown untrimmed, with its
    // outer spaces and line break.
    const std::pair<const char*, const char*> cases[] = {
        { "", "助理还没有添加简介信息。" },
        { "   ", "助理还没有添加简介信息。" },
        { " 擅长安排日程，\n提醒待办 ", " 擅长安排日程，\n提醒待办 " },
    };
    for (const auto& [favorites, shown] : cases) {
        SCOPED_TRACE(favorites);
        platform::Dictionary row = rowOf("7");
        // The description comes from favorites. It is set on the entity inside the row before the
        // page is built from that row.
        row.at("dataDetail").objectAs<AssistantEntity>()->favorites = favorites;
        auto profile = Profile::initWithDetailDict(row);
        show(profile);
        EXPECT_EQ(profile->title(), "小薇");
        ASSERT_EQ(profile->m_tableView->numberOfRowsInSection(0), 4);
        std::vector<double> heights;
        for (int i = 0; i < 4; ++i)
            heights.push_back(profile->m_tableView->rectForRowAtIndexPath(ui::IndexPath::forRow(i, 0)).height());
        // Headings are 30 high and texts 50, even for the text with two lines.
        EXPECT_EQ(heights, (std::vector<double> { 30, 50, 30, 50 }));
        EXPECT_EQ(rowText(*profile, 0), "简介");
        EXPECT_EQ(rowText(*profile, 1), shown);
        EXPECT_EQ(rowText(*profile, 2), "我能帮助你处理");
        EXPECT_EQ(rowText(*profile, 3), "让工作更高效");
        EXPECT_FALSE(profile->m_tableView->isScrollEnabled());
    }
}

TEST_F(ProfileScreenTest, ConsultFromTheListPushesAConversationAndMarksTheAssistant)
{
    show(Profile::initWithDetailDict(rowOf("7")));
    auto* profile = dynamic_cast<Profile*>(top());
    ASSERT_TRUE(profile);
    // Nothing is stored under the assistant's id before the button is pressed; afterwards the id
    // is both key and value.
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey("7").isNull());
    profile->m_consultButton->sendActionsForControlEvents(ui::TouchUpInside);
    loop().poll();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto* conversation = dynamic_cast<AssistantSessionViewController*>(top());
    ASSERT_TRUE(conversation);
    EXPECT_FALSE(conversation->isFromAssistant);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("7"), "7");
}

TEST_F(ProfileScreenTest, ConsultOverAConversationReturnsToIt)
{
    auto conversation = AssistantSessionViewController::initWithAssistantData(rowOf("7"));
    show(conversation);
    // Opens the profile from the conversation, which is what puts it on top of one.
    conversation->imageClick(false);
    loop().poll();
    auto* profile = dynamic_cast<Profile*>(top());
    ASSERT_TRUE(profile);
    profile->gotoSession();
    loop().poll();
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    // Comparing pointers proves that this is the same conversation and not a new one in its place.
    EXPECT_EQ(top(), conversation.get());
}

} // namespace
