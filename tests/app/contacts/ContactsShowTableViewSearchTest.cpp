/*
 * Drives the contact browser as a search list: a key is looked up on the server and among the
 * phone's contacts, and the results are merged into sections for public numbers, company contacts
 * and local contacts. The server's part is asynchronous, so a test scripts the answer, starts the
 * search and settles before it reads the sections and the counts given to the search bar. Local
 * matching is immediate and compares names, numbers and pinyin forms kept with a contact until it
 * is renamed. The fixture shares its phone contacts with the list by pointer, so renaming one
 * changes what the next search finds.
 */
#include "tests/app/contacts/BrowserFixture.h"

#include "app/contacts/ContactLocationPersonData.h"
#include "tests/app/contacts/LocalMatching.h"

namespace {

using namespace browsertest;

// A phone contact as the device-contact store makes it.
std::shared_ptr<ContactEntityData> phoneContact(const std::string& name, const std::vector<std::string>& numbers)
{
    // The first number is both the id and the main number, while all of them go into the detail.
    // That is how a second number can be matched: 6677 finds 张三 through 010-66778899. Without
    // numbers, id and main number are empty texts rather than absent.
    auto entry = std::make_shared<ContactEntityData>();
    entry->setType(ContactEntityData::DeviceContact);
    entry->setName(name);
    entry->setContact_id(numbers.empty() ? std::string() : numbers.front());
    entry->setMain_number(numbers.empty() ? std::string() : numbers.front());
    auto detail = std::make_shared<ContactLocationPersonData>();
    platform::Array phones;
    for (const auto& number : numbers)
        phones.push_back(platform::Dictionary { { "label", std::string("mobile") }, { "value", number } });
    detail->setPhones(std::move(phones));
    entry->setDetail(detail);
    return entry;
}

// The three contacts can be told apart by their keys: two Chinese names that pinyin can reach and
// one Latin name. Each has a number starting with 1, so the key 1 finds them all.
class BrowserSearchTest : public BrowserTest {
protected:
    void SetUp() override
    {
        // The base part comes first, because the bar is added to the host's view, which must exist
        // by then.
        BrowserTest::SetUp();
        bar = std::make_shared<SearchBarStandIn>();
        host->view()->addSubview(bar);
        local = std::make_shared<ContactEntityList>(ContactEntityList {
            phoneContact("张三", { "13800138000", "010-66778899" }),
            phoneContact("李四", { "13912345678" }),
            phoneContact("Ann Lee", { "15000000001" }),
        });
    }

    ContactsShowTableView& searchList()
    {
        // The empty key starts no search. The local contacts have to be set before a test starts
        // one, since they are matched along with the server's answer.
        auto& list = place(ContactsShowTableView::initWithSearchKey(ui::Rect(0, 0, 320, 400), ""), bar.get());
        list.isShowSectionHeader = true;
        list.m_locationContactsDataArray = local;
        return list;
    }

    // Counts the rows under each heading, without the overflow row and without kDepartKey, which
    // is no heading. at() throws if a heading has no entry in the mapping, so the two getting out
    // of step fails the test.
    static std::map<std::string, std::size_t> sections(const ContactsShowTableView& list)
    {
        std::map<std::string, std::size_t> out;
        for (const auto& key : list.m_firstWordKeys)
            out[key] = list.m_dataSourceDicMapping.at(key).size();
        return out;
    }

    // The list gets this as a plain pointer, so the fixture holds the bar for as long as the test
    // runs.
    std::shared_ptr<SearchBarStandIn> bar;
    std::shared_ptr<ContactEntityList> local;
};

TEST_F(BrowserSearchTest, CombinedResultsAreGroupedCappedAndCounted)
{
    auto& list = searchList();
    // 25 persons, 2 public numbers and a total of 27. The persons are cut to 20 rows but counted
    // as 27 - 2 = 25, and 张三 is the one local match.
    server.script("GET", kSearch, { searchAnswer(25, 2, 27) });
    list.loadSearchResultBySearchKey("张");
    EXPECT_TRUE(overlayShown(list));
    ASSERT_TRUE(settle(list));
    const auto request = server.lastRequestTo(kSearch);
    ASSERT_TRUE(request);
    // Encoded once on the way.
    EXPECT_NE(request->query.find("search_key=%E5%BC%A0"), std::string::npos) << request->query;
    // The check above reads the raw query, where encoding twice would have turned each % into %25.
    // This one reads the decoded value.
    EXPECT_EQ(request->queryValue("search_key"), "张");

    EXPECT_EQ(list.m_firstWordKeys, (std::vector<std::string> { "公共号码", "企业联系人", "本地联系人" }));
    EXPECT_EQ(sections(list), (std::map<std::string, std::size_t> { { "公共号码", 2 }, { "企业联系人", 20 }, { "本地联系人", 1 } }));
    EXPECT_TRUE(list.m_dataSourceDicMapping.at(ContactsShowTableView::kDepartKey).empty());
    auto& table = *list.m_contactsTableView;
    // Section 0 belongs to kDepartKey, which is empty in a combined search and has no header. The
    // three headings follow, so the company contacts are section 2.
    EXPECT_EQ(table.numberOfSections(), 4);
    // 20 persons and the overflow row. That row is index 20, and index 19 is still a person.
    EXPECT_EQ(table.numberOfRowsInSection(2), 21);
    EXPECT_TRUE(list.returnIfShowSearchMore({ 2, 20 }));
    EXPECT_FALSE(list.returnIfShowSearchMore({ 2, 19 }));
    EXPECT_EQ(table.rectForRowAtIndexPath({ 2, 20 }).height(), ContactsShowTableView::kOverflowRowHeight);
    EXPECT_EQ(table.rectForHeaderInSection(1).height(), ContactsShowTableView::kHeaderHeight);
    EXPECT_EQ(table.rectForHeaderInSection(0).height(), 0);
    const auto header = list.tableViewViewForHeaderInSection(table, 2);
    ASSERT_NE(header, nullptr);
    // The heading and the overflow notice. Section 1 is not cut and has its heading alone.
    ASSERT_EQ(header->subviews().size(), 2u);
    EXPECT_EQ(dynamic_cast<ui::Label&>(*header->subviews()[1]).text(), ContactsShowTableView::kOverflowNotice);
    EXPECT_EQ(list.tableViewViewForHeaderInSection(table, 1)->subviews().size(), 1u);
    // The overflow row does nothing.
    const auto stack = list.m_dataList;
    tap(list, { 2, 20 });
    EXPECT_EQ(list.m_dataList, stack);
    EXPECT_EQ(pathTitles(list), std::vector<std::string> { "搜索>" });
    EXPECT_FALSE(list.m_departmentRootView->isHidden());

    ASSERT_EQ(bar->titles.size(), 1u);
    // The key, then the numbers of public, company and local contacts. They count what was found
    // and not what is shown, hence 25 and not 20.
    EXPECT_EQ(bar->titles[0], (Title { "张", 2, 25, 1 }));
}

TEST_F(BrowserSearchTest, CountsAndSectionsFollowTheAnswer)
{
    struct Case {
        const char* name;
        testserver::Response answer;
        bool memberSelection;
        std::map<std::string, std::size_t> sections;
        Title title;
        std::vector<std::string> toasts;
    };
    // Member selection leaves public and local contacts out of both the list and the counts. When
    // 5 persons come with a total of 3, the larger number is used. A failed or refused request
    // beside a local match shows the match, counts 0 for the server's part and brings no toast.
    const Case cases[] = {
        { "member selection", searchAnswer(25, 2, 27), true, { { "企业联系人", 20 } }, { "张", 0, 25, 0 }, {} },
        { "total below received", searchAnswer(5, 0, 3), false, { { "企业联系人", 5 }, { "本地联系人", 1 } },
            { "张", 0, 5, 1 }, {} },
        { "transport failure with local match", testserver::Response::empty(500), false, { { "本地联系人", 1 } },
            { "张", 0, 0, 1 }, {} },
        { "refusal with local match", searchAnswer(0, 0, 0, 1), false, { { "本地联系人", 1 } }, { "张", 0, 0, 1 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Toasts and titles stay from one case to the next, so both are emptied before the search.
        ui::Toast::reset();
        bar->titles.clear();
        auto& list = searchList();
        list.isInProjectTeam = c.memberSelection;
        server.script("GET", kSearch, { c.answer });
        list.loadSearchResultBySearchKey("张");
        ASSERT_TRUE(settle(list));
        EXPECT_EQ(sections(list), c.sections);
        ASSERT_EQ(bar->titles.size(), 1u);
        EXPECT_EQ(bar->titles[0], c.title);
        EXPECT_EQ(ui::ScreenDriver::toasts(), c.toasts);
        list.removeFromSuperview();
    }
}

TEST_F(BrowserSearchTest, NothingFoundToastsWithoutReloading)
{
    struct Case {
        const char* name;
        testserver::Response answer;
        std::string toast;
    };
    // The key matches no phone contact either, so there is nothing to show. A successful answer
    // gets the list's own text, a refusal the server's reason.
    const Case cases[] = {
        { "success without results", searchAnswer(0, 0, 0), ContactsShowTableView::kNothingFound },
        { "refusal", searchAnswer(0, 0, 0, 1), "查询被拒绝" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Toast::reset();
        auto& list = searchList();
        // Older rows are put in first, to show that an empty result leaves them in place.
        list.setM_contactsDataArray({ node("x", ContactEntityData::Person, "旧结果") });
        const auto before = list.m_dataSourceDicMapping;
        server.script("GET", kSearch, { c.answer });
        list.loadSearchResultBySearchKey("无此人");
        ASSERT_TRUE(settle(list));
        const auto toasts = ui::Toast::visibleToasts();
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0]->text(), c.toast);
        EXPECT_EQ(toasts[0]->position(), ui::ToastPosition::Top);
        EXPECT_EQ(toasts[0]->offset(), 140);
        EXPECT_EQ(list.m_dataSourceDicMapping, before);
        list.removeFromSuperview();
    }
}

TEST_F(BrowserSearchTest, CancelledSearchIgnoresItsAnswer)
{
    auto& list = searchList();
    // The delay keeps the search open while stopRequest runs.
    server.script("GET", kSearch, { searchAnswer(3, 0, 3).delayedBy(std::chrono::milliseconds(100)) });
    list.loadSearchResultBySearchKey("张");
    list.stopRequest();
    // The request did reach the server, so an answer is on its way. The pump below has a condition
    // that is never met and runs its full 0.4 seconds, well past the 100 ms delay, which gives
    // that answer time to arrive.
    ASSERT_TRUE(waitForHit("GET", kSearch, 0));
    test::pumpUntil([] { return false; }, 0.4);
    EXPECT_TRUE(list.m_dataSourceDicMapping.empty() || list.m_firstWordKeys.empty());
    EXPECT_TRUE(bar->titles.empty());
}

TEST_F(BrowserSearchTest, DepartmentFromTheResultsAndBackWithoutARequest)
{
    auto& list = searchList();
    list.loadSearchResultBySearchKey("研发");
    ASSERT_TRUE(settle(list));
    // The demo's search lists persons; a department found is put among them
    // as the service would have listed it.
    server.script("GET", kSearch, { searchAnswer(2, 1, 3) });
    list.loadSearchResultBySearchKey("张");
    ASSERT_TRUE(settle(list));
    const auto keys = list.m_firstWordKeys;
    const auto mapping = list.m_dataSourceDicMapping;
    auto& company = walk({});
    const auto division = company.m_dataSourceDicMapping.at(ContactsShowTableView::kDepartKey).front();
    // enterPriseSearchData is the company part of the last answer. Reloading groups it anew, so
    // the added division becomes a row without another request.
    list.enterPriseSearchData.push_back(division);
    list.reloadTableViewData();
    // Counted after the root list has sent its own request, so the tap below adds exactly 1 to the
    // structure requests and the way back adds nothing to the searches.
    const int searches = server.hits("GET", kSearch);
    const int structures = server.hits("POST", kStructure);
    tap(list, rowNamed(list, division->name().value_or(""), 2));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(server.hits("POST", kStructure), structures + 1);
    EXPECT_EQ(pathTitles(list), (std::vector<std::string> { "搜索>", division->name().value_or("") + ">" }));
    // A department is shown without headings. The search's own must then come back from memory
    // when the first path button is pressed.
    EXPECT_TRUE(list.m_firstWordKeys.empty());

    list.m_rootBtnArray.front()->sendActionsForControlEvents(ui::TouchUpInside);
    EXPECT_FALSE(pending(list));
    EXPECT_EQ(server.hits("GET", kSearch), searches);
    EXPECT_EQ(list.m_firstWordKeys, keys);
    // mapping was copied before the division was added, so the 2 persons have become 3 rows.
    EXPECT_EQ(list.m_dataSourceDicMapping.at("企业联系人").size(), mapping.at("企业联系人").size() + 1);
    EXPECT_EQ(list.m_dataSourceDicMapping.at("公共号码"), mapping.at("公共号码"));
    EXPECT_EQ(pathTitles(list), std::vector<std::string> { "搜索>" });
}

TEST_F(BrowserSearchTest, LocalMatchingByNameNumberAndPinyin)
{
    auto& list = searchList();
    struct Case {
        const char* key;
        std::vector<std::string> names;
    };
    // zh begins the full pinyin ZHANGSAN and zs is its initials, in either case. Names and numbers
    // match anywhere inside, as nn l does in Ann Lee. Results keep the order of the contacts, and
    // an empty key finds nobody rather than everybody.
    const Case cases[] = {
        { "zh", { "张三" } },
        { "zs", { "张三" } },
        { "ZS", { "张三" } },
        { "张", { "张三" } },
        { "6677", { "张三" } },
        { "138001", { "张三" } },
        { "1", { "张三", "李四", "Ann Lee" } },
        { "ls", { "李四" } },
        { "ann", { "Ann Lee" } },
        { "nn l", { "Ann Lee" } },
        // Letters stand for themselves, so no initials across words.
        { "AL", {} },
        { "", {} },
        { "王", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(namesOf(list.searchFromLocationAddressBook(c.key)), c.names);
    }
    // A renamed contact is converted again.
    local->at(1)->setName("王五");
    EXPECT_EQ(namesOf(list.searchFromLocationAddressBook("ww")), std::vector<std::string> { "王五" });
    EXPECT_TRUE(list.searchFromLocationAddressBook("ls").empty());
}

TEST_F(BrowserSearchTest, KeptPinyinGivesTheSameResultsAsConvertingEachTime)
{
    const char* surnames[] = { "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "郑", "孙" };
    const char* given[] = { "三", "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰" };
    auto many = std::make_shared<ContactEntityList>();
    for (int i = 0; i < 1000; ++i) {
        // Surname i % 12 and given name (i / 12) % 14 make 168 pairs and then repeat, so some
        // names are equal and have to come back as often and in the same order. A multiple of 7
        // gets a third character: i = 7 gives 黄三强.
        std::string name = std::string(surnames[i % 12]) + given[(i / 12) % 14];
        if (i % 7 == 0)
            name += given[i % 14];
        // Steps of 7919 keep the numbers different and 11 digits long; the last is 13507911081.
        many->push_back(phoneContact(name, { "13" + std::to_string(500000000 + i * 7919) }));
        // Every other one comes with its forms, as from the device-contact
        // store; the rest are converted on first use.
        if (i % 2 == 0)
            many->back()->keepNamePinyin();
    }
    auto& list = searchList();
    list.m_locationContactsDataArray = many;
    const char* keys[] = { "zh", "zw", "wang", "L", "li", "ZHAO", "张", "伟", "135", "79", "sf", "yy", "q", "" };
    const auto allAgree = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const char* key : keys) {
            SCOPED_TRACE(key);
            // Worked out from the contacts as they are at this moment, so after the renaming it
            // follows the new names.
            const auto expected = contactstest::plainLocalMatches(*many, key);
            EXPECT_EQ(namesOf(list.searchFromLocationAddressBook(key)), expected);
            // And again, from the kept forms.
            EXPECT_EQ(namesOf(list.searchFromLocationAddressBook(key)), expected);
        }
    };
    allAgree("first");
    // Two empty results would agree as well, so this makes sure that a key finds someone.
    EXPECT_FALSE(contactstest::plainLocalMatches(*many, "zh").empty());
    // Renamed contacts, with kept forms or without, are converted again.
    for (int i = 0; i < 40; ++i)
        many->at(std::size_t(i * 25))->setName(std::string("欧阳") + given[i % 14]);
    allAgree("renamed");
    EXPECT_FALSE(contactstest::plainLocalMatches(*many, "oy").empty());
}

TEST_F(BrowserSearchTest, PhoneContactsAreMatchedByTheFormsTheyCarry)
{
    auto& list = searchList();
    // Forms that only the kept copy has show which copy is matched.
    ContactEntityData::NamePinyin kept { "张三", "ZHANGSANFENG", "ZSF" };
    local->at(0)->setNamePinyin(kept);
    EXPECT_EQ(namesOf(list.searchFromLocationAddressBook("zsf")), std::vector<std::string> { "张三" });
    EXPECT_EQ(namesOf(list.searchFromLocationAddressBook("sanfeng")), std::vector<std::string> { "张三" });
    // Once renamed, the name is converted again and the old forms match no more.
    local->at(0)->setName("张小三");
    EXPECT_TRUE(list.searchFromLocationAddressBook("zsf").empty());
    EXPECT_EQ(namesOf(list.searchFromLocationAddressBook("zxs")), std::vector<std::string> { "张小三" });
}

TEST_F(BrowserSearchTest, LocalOnlySearchSendsNothing)
{
    auto& list = searchList();
    list.loadLocationSearchResultBySearchKey("zs");
    // Local results alone go in without a heading, under kDepartKey, and not into the section for
    // local contacts.
    EXPECT_EQ(namesOf(list.m_dataSourceDicMapping.at(ContactsShowTableView::kDepartKey)), std::vector<std::string> { "张三" });
    list.loadLocationSearchResultBySearchKey("无");
    // The first key found 张三, so the one toast comes from the second search. It appears at the
    // bottom, whereas a combined search that finds nothing shows its toast at the top.
    const auto toasts = ui::Toast::visibleToasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->position(), ui::ToastPosition::Bottom);
    EXPECT_EQ(toasts[0]->offset(), 60);
    EXPECT_EQ(server.hits("GET", kSearch), 0);
    EXPECT_TRUE(bar->titles.empty());
}

} // namespace
