/*
 * Checks the lists that open on the signed-in user's own surroundings: superiors, colleagues and
 * subordinates, the own department at the end of its chain, and the phone's contacts by letter. It
 * then renders four lists to PNG files and looks for drawn pixels in them. Loading the
 * my-department list matters beyond that list, because it also gives the store the department
 * chain with which a later own-department list opens, so a test that needs the chain has to load
 * it first.
 */
#include "tests/app/contacts/SignedInFixture.h"

#include "app/contacts/ContactsStores.h"
#include "platform/graphics/Image.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Render.h"

#include <cstdlib>

namespace {

using namespace browsertest;

class BrowserDepartmentTest : public SignedInBrowserTest {
protected:
    // The request goes out while the list is being made, so the overlay must be up as soon as the
    // list is placed. Its going marks the end of the wait, after a refused answer as well.
    ContactsShowTableView& myDepartmentList()
    {
        auto& list = place(ContactsShowTableView::initWithContactsMyDepartmentView(ui::Rect(0, 0, 320, 400)));
        EXPECT_TRUE(overlayShown(list));
        EXPECT_TRUE(test::pumpUntil([&] { return !overlayShown(list); }));
        ui::ScreenDriver::settle();
        return list;
    }
};

TEST_F(BrowserDepartmentTest, MyDepartmentShowsSuperiorsColleaguesAndSubordinates)
{
    auto& list = myDepartmentList();
    const std::vector<std::string> titles { platform::Bundle::localizedString("CVSuperiors"),
        platform::Bundle::localizedString("CVColleagues"), platform::Bundle::localizedString("CVSubordinates") };
    EXPECT_EQ(list.m_firstWordKeys, titles);
    EXPECT_EQ(namesOf(list.m_dataSourceDicMapping.at(titles[0])), std::vector<std::string> { "李四" });
    EXPECT_EQ(list.m_dataSourceDicMapping.at(titles[2]).size(), 2u);
    auto& table = *list.m_contactsTableView;
    // Section 0 is for rows without a heading and is empty here, so key i of m_firstWordKeys is
    // section i + 1: three titles give 4 sections, with headers on 1 to 3.
    EXPECT_EQ(table.numberOfSections(), 4);
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    for (int s = 1; s <= 3; ++s)
        EXPECT_EQ(table.rectForHeaderInSection(s).height(), ContactsShowTableView::kHeaderHeight);
    EXPECT_TRUE(table.sectionIndexTitles().empty());
    EXPECT_TRUE(ui::Toast::visibleToasts().empty());
}

TEST_F(BrowserDepartmentTest, MyDepartmentWithoutAnyoneToastsOnceCompleted)
{
    // A refusal counts as having nobody to show: the toast has the list's own kNoData text and not
    // the answer's desc.
    server.script("POST", "/interface2/contacts/get_my_department.json",
        { testserver::Response::json(R"({"code":0,"zumet":{"result_code":1,"desc":"失败"}})") });
    auto& list = myDepartmentList();
    EXPECT_TRUE(list.m_firstWordKeys.empty());
    const auto toasts = ui::Toast::visibleToasts();
    // ASSERT rather than EXPECT, since without a toast the reads of toasts[0] would go past the
    // end.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->text(), ContactsShowTableView::kNoData);
    EXPECT_EQ(toasts[0]->position(), ui::ToastPosition::Top);
    EXPECT_EQ(toasts[0]->offset(), 70);
    EXPECT_EQ(toasts[0]->duration(), 2);
}

TEST_F(BrowserDepartmentTest, OwnDepartmentOpensWithItsChainOrAtTheRoot)
{
    // Before the store knows the chain: the root.
    auto& early = place(ContactsShowTableView::initWithFrameForMyDepartment(ui::Rect(0, 0, 320, 400)));
    ASSERT_TRUE(settle(early));
    EXPECT_EQ(pathTitles(early), std::vector<std::string> { platform::Bundle::localizedString("CVHome") + ">" });

    // Called for what it leaves in the store: the chain from the company down to the user's
    // department. The next list then starts with four path entries, home and three departments,
    // and still has to ask for the last one's content, hence the pending check.
    myDepartmentList();
    auto& list = place(ContactsShowTableView::initWithFrameForMyDepartment(ui::Rect(0, 0, 320, 400)));
    EXPECT_TRUE(pending(list));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(pathTitles(list), (std::vector<std::string> { platform::Bundle::localizedString("CVHome") + ">",
                                    "演示科技有限公司>", "技术中心>", "研发部>" }));
    EXPECT_FALSE(list.m_upperLevelBtn->isHidden());
    const auto names = namesOf(list.m_contactsDataArray);
    EXPECT_NE(std::find(names.begin(), names.end(), "张三"), names.end());

    list.toUpperLevel();
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(pathTitles(list).back(), "技术中心>");
}

TEST_F(BrowserDepartmentTest, PhoneContactsShowTheStoresLetterGroupsWithoutHeaders)
{
    const auto phones = LocationGetContactsStruct::shareLocationGetContactsStruct();
    // The store may still be reading the device's contacts. Letting that end first keeps it from
    // replacing the ones set below.
    ASSERT_TRUE(test::pumpUntil([&] { return !phones->isLoading(); }));
    const auto a = node("1", ContactEntityData::DeviceContact, "Ann");
    const auto z = node("2", ContactEntityData::DeviceContact, "张三");
    phones->setLocationContactsDataArray({ a, z });
    phones->setLocationContactsDataFirstWords({ "A", "Z" });
    phones->setLocationContactsDataSourceDicMapping({ { "A", { a } }, { "Z", { z } } });
    auto& list = place(ContactsShowTableView::initWithLocationContactsView(ui::Rect(0, 0, 320, 400)));
    list.setLocalContactsDatas();
    auto& table = *list.m_contactsTableView;
    // Two letter groups after the empty section 0 make 3 sections, so the contact under Z is
    // section 2, row 0.
    EXPECT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(table.numberOfRowsInSection(1), 1);
    EXPECT_EQ(table.numberOfRowsInSection(2), 1);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(table.rectForHeaderInSection(s).height(), 0);
    EXPECT_TRUE(table.sectionIndexTitles().empty());
    tap(list, { 2, 0 });
    EXPECT_TRUE(opened.opened.empty()) << "a phone contact without its card is not handed over";
    LocationGetContactsStruct::attemptDealloc();
}

// Whether some pixel of the band (points) differs from white.
bool inked(const gfx::Image& image, double top, double bottom)
{
    // The image has 2 pixels to a point, so the band from 40 to 95 covers pixel rows 80 up to, but
    // not including, 190. Every second row and fourth column is sampled, enough to meet text or a
    // filled band. Callers give the list a white background first, as any other colour would count
    // as ink.
    for (int y = int(top * 2); y < int(bottom * 2); y += 2)
        for (int x = 0; x < image.pixelWidth(); x += 4)
            if (image.pixelAt(x, y) != gfx::Color::white())
                return true;
    return false;
}

TEST_F(BrowserDepartmentTest, ListsAreDrawn)
{
    test::TempDir out;
    const char* keep = std::getenv("CORVELA_RENDER_DIR");
    const auto render = [&](ContactsShowTableView& list, const std::string& file) {
        const std::string path = (keep ? std::string(keep) : out.path()) + "/" + file + ".png";
        list.layoutIfNeeded();
        EXPECT_TRUE(ui::renderToPNG(list, path, 2));
        // Read back from disk, so the checks look at what was written. Callers test the result
        // with ASSERT_TRUE before they use it.
        auto drawn = gfx::Image::fromFile(path);
        EXPECT_TRUE(drawn && !drawn->isEmpty());
        return drawn;
    };
    // The top of the tree, scrolled to where its divisions end and the
    // company's public numbers begin.
    auto& root = walk({});
    root.setBackgroundColor(ui::Color::white());
    // Row 3 is the fourth of five divisions, so the public numbers follow soon below it.
    root.m_contactsTableView->scrollToRowAtIndexPath({ 0, 3 }, ui::TableViewScrollPosition::Top, false);
    ui::ScreenDriver::settle();
    const auto top = render(root, "directory-root");
    ASSERT_TRUE(top);
    EXPECT_TRUE(inked(*top, 40, 95)) << "the first row in view";
    root.removeFromSuperview();

    auto& department = walk({ "技术中心", "研发部" });
    department.setBackgroundColor(ui::Color::white());
    const auto tree = render(department, "directory-department");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->pixelWidth(), 640);
    EXPECT_TRUE(inked(*tree, 0, 40)) << "the path bar";
    EXPECT_TRUE(inked(*tree, 40, 95)) << "the first row";

    auto& mine = myDepartmentList();
    mine.setBackgroundColor(ui::Color::white());
    const auto sections = render(mine, "directory-my-department");
    ASSERT_TRUE(sections);
    // This list has no path bar, so its first band starts at 0. In the search list below, the bar
    // takes the top 40 points and the band is looked for from 40 to 76.
    EXPECT_TRUE(inked(*sections, 0, 36)) << "the first section's band";

    auto bar = std::make_shared<SearchBarStandIn>();
    host->view()->addSubview(bar);
    auto& search = place(ContactsShowTableView::initWithSearchKey(ui::Rect(0, 0, 320, 460), ""), bar.get());
    search.isShowSectionHeader = true;
    search.m_locationContactsDataArray = std::make_shared<ContactEntityList>(
        ContactEntityList { node("13800138000", ContactEntityData::DeviceContact, "张小明", "13800138000") });
    server.script("GET", kSearch, { searchAnswer(20, 2, 42) });
    search.loadSearchResultBySearchKey("张");
    ASSERT_TRUE(settle(search));
    EXPECT_EQ(search.m_firstWordKeys.size(), 3u);
    const auto results = render(search, "directory-search");
    ASSERT_TRUE(results);
    EXPECT_TRUE(inked(*results, 40, 76)) << "the first section's band";
}

} // namespace
