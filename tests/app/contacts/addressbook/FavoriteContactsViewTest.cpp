// The favourites source on a seeded device root: which numbers it lists,
// how it names them, what a swipe and a later call do, and what each kind of
// tap hands to the tab, against the demo enterprise's person answers.

#include "app/contacts/addressbook/FavoriteContactsView.h"

#include "app/callhistory/CallHistoryPersonalViewController.h"
#include "app/contacts/ContactLocationPersonData.h"
#include "app/contacts/addressbook/FavoriteContactsCell.h"
#include "app/shell/LoadingView.h"
#include "tests/app/contacts/HeldDirectory.h"
#include "tests/app/contacts/addressbook/TabFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace addressbooktest;

// Keeps the nodes themselves instead of a count, so a test can check the type, name and detail of
// what a tap handed over. Nothing empties `opened` on its own: a test that taps in a loop has to
// clear it before each tap.
class RecordingFavouritesDelegate : public FavoriteContactsViewDelegate {
public:
    void gotoPersonContactDetail(const std::shared_ptr<ContactEntityData>& node) override { opened.push_back(node); }
    std::vector<std::shared_ptr<ContactEntityData>> opened;
};

// SetUp does not build the view. A test first seeds the call log, the caller data and the
// favourites rows, then calls make(), because listed() is read straight afterwards with no reload
// in between.
class FavouritesTest : public TabFixture {
protected:
    void SetUp() override
    {
        TabFixture::SetUp();
    }

    // A readable call log, and the caller data of the sign-in in the data
    // folder that moved with it.
    static void jailbreakWithCallerData()
    {
        // Has to come before the caller data is written: it closes the database and opens it again
        // under the moved data folder, so data written earlier would stay behind in the old one.
        jailbreak();
        // "ghost" is in the caller data, so its number counts as a colleague's, but the demo
        // enterprise has no such person. The failed look-up in the quick-taps test depends on that
        // mismatch.
        callerDirectory({ { "wangwu", "王五", "研发部", "高级软件工程师", { "13700137000" } },
                          { "ghost", "孙某", "市场部", "专员", { "13300133000" } } });
    }

    void TearDown() override
    {
        // Gives up the fixture's reference before the base class resets the shared call-log reader
        // and closes the database.
        view.reset();
        TabFixture::TearDown();
    }

    FavoriteContactsView& make()
    {
        // A second call replaces `view` without taking the earlier one out of the host. The
        // helpers below read only the newest view.
        view = FavoriteContactsView::initWithFrame({ 0, 119, 320, 292 });
        view->delegate = &tab;
        host->view()->addSubview(view);
        return *view;
    }

    // Reads the view's own rows in their order, not the drawn cells. Tests compare the table's row
    // count separately, which catches a table that was not reloaded after the rows changed.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> numbers;
        for (const auto& row : view->favoriteContacts)
            numbers.push_back(row.at("address").string());
        return numbers;
    }

    FavoriteContactsCell& cell(int row)
    {
        // A table has cells only for the rows on screen, so the row is scrolled into view before
        // its cell is asked for.
        view->tableV->scrollToRowAtIndexPath({ 0, row }, ui::TableViewScrollPosition::None, false);
        auto* shown = dynamic_cast<FavoriteContactsCell*>(view->tableV->cellForRowAtIndexPath({ 0, row }));
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    void tapRow(int row) { ui::ScreenDriver::selectRow(*view->tableV, { 0, row }); }

    // Counts the overlays among the direct subviews instead of looking at `loadingview`: a second
    // overlay would overwrite that one pointer and go unnoticed, while the count would become 2.
    int overlays() const
    {
        int count = 0;
        for (const auto& sub : view->subviews())
            count += dynamic_cast<LoadingView*>(sub.get()) != nullptr;
        return count;
    }

    std::shared_ptr<FavoriteContactsView> view;
    RecordingFavouritesDelegate tab;
};

TEST_F(FavouritesTest, ListsTheTwentyMostCalledNumbersAndNoneWithoutCalls)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> rows;
        std::vector<std::string> shown;
    };
    // Runs from 13800001000 with 0 calls to 13800001024 with 24, added in rising order so that the
    // expected falling order cannot come from insertion order.
    std::vector<std::pair<std::string, std::string>> many;
    std::vector<std::string> topTwenty;
    for (int calls = 0; calls < 25; ++calls)
        many.push_back({ "1380000" + std::to_string(1000 + calls), std::to_string(calls) });
    // 24 down to 5 makes twenty numbers. Those with 4 to 1 calls are cut by the limit alone, as
    // they would be listed in a shorter table.
    for (int calls = 24; calls >= 5; --calls)
        topTwenty.push_back("1380000" + std::to_string(1000 + calls));
    const Case cases[] = {
        { "twenty of twenty-five", many, topTwenty },
        // Counts compare as numbers, not as texts.
        { "numeric order", { { "a9", "9" }, { "a10", "10" }, { "a0", "0" }, { "a2", "2" } }, { "a10", "a9", "a2" } },
        { "nothing called", { { "b0", "0" } }, {} },
    };
    jailbreakWithCallerData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table outlives a round. Without this the last case would still list a10, a9 and a2
        // from the case before it.
        for (const auto& old : ProjectTeamDatabaseHandle::selectAllFavoriteContacts())
            ProjectTeamDatabaseHandle::deleteFavoriteContactWithPhone(old.at("address").string());
        favourites(c.rows);
        make();
        EXPECT_EQ(listed(), c.shown);
        ASSERT_NE(view->tableV, nullptr);
        EXPECT_EQ(view->tableV->numberOfRowsInSection(0), static_cast<int>(c.shown.size()));
        // The case without calls has no row 0 to ask for.
        if (!c.shown.empty()) {
            EXPECT_EQ(cell(0).phoneL().text(), c.shown.front());
            // The cell fills this label all the same, as the naming test below reads "3" from it;
            // it is just not shown.
            EXPECT_TRUE(cell(0).times().isHidden());
        }
    }
}

TEST_F(FavouritesTest, OnAPhoneWhoseCallLogCannotBeReadThereIsNoList)
{
    // Caller data and a favourite with four calls are both present and only jailbreak() is left
    // out, so the missing list can come from nothing but the unreadable call log.
    callerDirectory({ { "wangwu", "王五", "研发部", "高级软件工程师", { "13700137000" } } });
    favourites({ { "13700137000", "4" } });
    make();
    EXPECT_EQ(view->tableV, nullptr);
    EXPECT_TRUE(view->favoriteContacts.empty());
    EXPECT_TRUE(view->subviews().empty());
    // The view does not sign up with the call-log reader either, so no later reload could reach
    // it.
    EXPECT_EQ(TalkRecordHandle::shareTalkRecordHandle()->callHistoryDelegate(), nullptr);
}

TEST_F(FavouritesTest, NamesNumbersFromTheDirectoryAsStoredThenThePhoneBook)
{
    jailbreakWithCallerData();
    // Saved with dashes and looked up below as +8613900139000. The two meet only once the dashes
    // and the +86 prefix are gone, at 13900139000.
    phoneContacts({ { "芳", "王", { { "mobile", "139-0013-9000" } } } });
    struct Case {
        const char* number;
        const char* name;
        const char* department;
        const char* station;
        std::int32_t type;
        const char* vemcode;
    };
    const Case cases[] = {
        { "13700137000", "王五", "研发部", "高级软件工程师", FavoriteContactsCell::Colleague, "wangwu" },
        // The directory lists the number without the prefix: no colleague here.
        { "+8613700137000", "未知", "", "", FavoriteContactsCell::Unknown, "" },
        { "+8613900139000", "王芳", "", "", FavoriteContactsCell::PhoneContact, "" },
        { "10086", "未知", "", "", FavoriteContactsCell::Unknown, "" },
    };
    // One cell serves every case, as a reused table cell would. The colleague comes first, so the
    // unknown number after it also proves that department, station and vemcode are emptied again.
    auto row = FavoriteContactsCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, "FavoriteContactsCell");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        row->setValue({ { "address", platform::Value(c.number) }, { "numberOfCalls", platform::Value("3") } });
        EXPECT_EQ(row->nameL().text(), c.name);
        EXPECT_EQ(row->departmentL().text(), c.department);
        EXPECT_EQ(row->stationL().text(), c.station);
        // The number is shown as it was stored, prefix included, even where the name was found
        // through its shortened form.
        EXPECT_EQ(row->phoneL().text(), c.number);
        EXPECT_EQ(row->choseContactType(), c.type);
        EXPECT_EQ(row->vemcode(), c.vemcode);
        EXPECT_EQ(row->times().text(), "3");
        // Labels are as wide as their texts, within their limits.
        EXPECT_LE(row->nameL().frame().width(), 80);
        EXPECT_EQ(row->phoneL().frame().x(), 5);
        EXPECT_LE(row->phoneL().frame().width(), 110);
    }
    // Four numbers were looked up but only the colleague was cached, under the number as written.
    // The phone contact and the two unknown numbers leave no entry.
    EXPECT_EQ(z_cache().size(), 1u);
    EXPECT_TRUE(z_cache().count("13700137000"));
    // Emptied by the sign-in; the call records' cache is another one.
    z_clearContactInfoQueryCache();
    EXPECT_TRUE(z_cache().empty());
}

TEST_F(FavouritesTest, ASwipeHidesANumberUntilItIsCalledAgainAndCountsFromOne)
{
    jailbreakWithCallerData();
    favourites({ { "13700137000", "5" }, { "10086", "3" } });
    make();
    ASSERT_EQ(listed(), (std::vector<std::string> { "13700137000", "10086" }));
    EXPECT_EQ(view->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*view->tableV, { 0, 0 }), "删除");
    // Goes through the table's own delete gesture, so the view has to change the stored row, its
    // list and the table's row count together.
    ASSERT_TRUE(ui::ScreenDriver::swipeToDelete(*view->tableV, { 0, 0 }));
    EXPECT_EQ(listed(), (std::vector<std::string> { "10086" }));
    EXPECT_EQ(view->tableV->numberOfRowsInSection(0), 1);
    // The row stays with no calls.
    EXPECT_EQ(callsOf("13700137000"), "0");

    // The reader counts the next call and tells the view.
    std::string error;
    ASSERT_TRUE(platform::CallHistory::append({ { "13700137000", 1699100000, 30, 5 } }, &error)) << error;
    TalkRecordHandle::shareTalkRecordHandle()->reloadCallLogs();
    // The kept row goes from 0 to 1. The five calls from before the swipe do not come back.
    EXPECT_EQ(callsOf("13700137000"), "1");
    // With one call against three the number returns below 10086, although it stood above it
    // before the swipe.
    EXPECT_EQ(listed(), (std::vector<std::string> { "10086", "13700137000" }));
    EXPECT_EQ(view->tableV->numberOfRowsInSection(0), 2);
}

TEST_F(FavouritesTest, UnknownNumbersAndPhoneContactsOpenAsPhoneContacts)
{
    jailbreakWithCallerData();
    phoneContacts({ { "芳", "王", { { "mobile", "139-0013-9000" } } },
                    { "雷", "李", { { "mobile", "13500135000" }, { "home", "010-1234" } } } });
    favourites({ { "10086", "9" }, { "+8613900139000", "8" }, { "13500135000", "7" } });
    make();
    // The cases below tap by row index, so a different order would make each of them check the
    // wrong number.
    ASSERT_EQ(listed(), (std::vector<std::string> { "10086", "+8613900139000", "13500135000" }));

    struct Case {
        int row;
        const char* name;
        const char* mainNumber;
        const char* firstName;
        std::vector<std::string> phones;
    };
    const Case cases[] = {
        { 0, "未知", "10086", "未知", { "10086" } },
        // Named through the cleaned number, and opened through it too: the
        // card of the contact the row names.
        { 1, "王芳", "13900139000", "王芳", { "13900139000" } },
        { 2, "李雷", "13500135000", "李雷", { "13500135000", "0101234" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        tab.opened.clear();
        tapRow(c.row);
        // No loop is pumped between the tap and this check: these rows open within the tap itself.
        ASSERT_EQ(tab.opened.size(), 1u);
        const auto& node = *tab.opened.front();
        EXPECT_EQ(node.type(), ContactEntityData::DeviceContact);
        EXPECT_EQ(node.name().value_or("<none>"), c.name);
        EXPECT_EQ(node.main_number().value_or("<none>"), c.mainNumber);
        const auto person = node.detailAs<ContactLocationPersonData>();
        ASSERT_NE(person, nullptr);
        EXPECT_EQ(person->type(), 3);
        EXPECT_EQ(person->firstName(), c.firstName);
        // All numbers of the contact are handed on, not just the tapped one, and without dashes:
        // row 2 was listed as 13500135000, yet its card also has 010-1234 as 0101234.
        std::vector<std::string> phones;
        for (const auto& phone : person->phones().value_or(platform::Array {}))
            phones.push_back(phone.dictionary().at("value").string());
        EXPECT_EQ(phones, c.phones);
        // Only 10086 belongs to no contact, so its label cannot come from the phone book: the view
        // supplies it along with the name 未知.
        if (c.row == 0) {
            EXPECT_EQ(person->phones()->front().dictionary().at("label").string(), "移动电话");
        }
        EXPECT_EQ(overlays(), 0);
    }
    // None of the three taps asked the enterprise for a person; only colleagues need that.
    EXPECT_EQ(server.hits("GET", browsertest::kPerson), 0);
}

TEST_F(FavouritesTest, AColleagueOpensAfterThePersonAnswerWithOneOverlayForQuickTaps)
{
    jailbreakWithCallerData();
    favourites({ { "13700137000", "9" }, { "13300133000", "8" } });
    make();

    // Two quick taps: one overlay, the flag set before anything is sent.
    tapRow(0);
    // Checked before any pumping, so the flag must already be up when the tap returns. That is
    // what lets the second tap see a look-up under way.
    EXPECT_TRUE(view->isRequsting);
    ASSERT_NE(view->loadingview, nullptr);
    tapRow(0);
    EXPECT_EQ(overlays(), 1);
    ASSERT_TRUE(test::pumpUntil([&] { return !view->isRequsting; }));
    // The result is not checked, so the test holds whether or not the second tap sends a request
    // of its own. If it does, its answer gets the short pump below to arrive in.
    test::pumpUntil([&] { return server.hits("GET", browsertest::kPerson) >= 2; });
    test::pumpUntil([] { return false; }, 0.05);
    // However many answers came, the card opens once.
    ASSERT_EQ(tab.opened.size(), 1u);
    EXPECT_EQ(tab.opened.front()->name(), "王五");
    EXPECT_NE(tab.opened.front()->detailAs<ContactPersonEntity>(), nullptr);
    EXPECT_EQ(view->loadingview, nullptr);
    EXPECT_EQ(overlays(), 0);
    EXPECT_TRUE(ui::ScreenDriver::toasts().empty());

    // A person the enterprise does not know: the toast, and the overlay goes.
    tapRow(1);
    EXPECT_EQ(overlays(), 1);
    ASSERT_TRUE(test::pumpUntil([&] { return !view->isRequsting; }));
    // Still the one card from the first part: the failed look-up adds nothing.
    EXPECT_EQ(tab.opened.size(), 1u);
    EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "没有查找到联系人信息" }));
    EXPECT_EQ(overlays(), 0);
}

TEST_F(FavouritesTest, AnAnswerNobodyAskedForIsIgnored)
{
    jailbreakWithCallerData();
    favourites({ { "13700137000", "9" } });
    make();
    // Posted by hand with no tap before it, so the view is not waiting. Neither a card nor the
    // failure toast may follow.
    platform::NotificationCenter::defaultCenter().post(
        "GET_CONTACTSPERSONDETAIL_NOTIFICATION",
        { { "iErrorCode", platform::Value("1") }, { "RequstResultCode", platform::Value("1") } });
    EXPECT_TRUE(tab.opened.empty());
    EXPECT_TRUE(ui::ScreenDriver::toasts().empty());
}

// A directory browser opens 李四 while the favourites, or a call's card,
// wait for 王五; the answers come in either order. Each takes only its own,
// and each card stays on the person it was asked for.
TEST_F(FavouritesTest, ABrowserBesideOtherPersonScreensTakesOnlyItsOwnAnswer)
{
    jailbreakWithCallerData();
    favourites({ { "13700137000", "9" } });
    make();
    // Two kinds of waiting screen times two answer orders gives four rounds, each with its own
    // directory, browser and request ids.
    enum Other { Favourites, CallCard };
    for (const Other other : { Favourites, CallCard }) {
        for (const bool browserFirst : { true, false }) {
            SCOPED_TRACE(std::string(other == Favourites ? "favourites" : "call card")
                         + (browserFirst ? ", the browser's answer first" : ", the other's answer first"));
            tab.opened.clear();
            opened.opened.clear();
            // Keeps each request instead of answering it, which lets the test choose the order. It
            // is local to the round, so the shared adapter is reset at the bottom before it goes.
            contactstest::HeldDirectory held;
            ContactsAdapter::setSharedForTesting(&held);
            auto& browser = place(ContactsShowTableView::initWithFrameForRoot(ui::Rect(0, 0, 320, 400)));
            auto lisi = node("10002", ContactEntityData::Person, "李四");
            lisi->setUser_name("lisi");
            browser.m_dataList.push_back(lisi);
            // The browser asks first, so its request is held[0] and the other screen's is held[1].
            // The two answer helpers below rely on this order.
            browser.requestData();
            std::shared_ptr<CallHistoryPersonalViewController> card;
            if (other == Favourites) {
                tapRow(0);
            } else {
                card = CallHistoryPersonalViewController::init();
                // The card learns the id before the request goes out under that same id, which is
                // how it can tell its own answer from the browser's.
                const auto asked = ContactsAdapter::newRequestId();
                card->setModule(CallHistoryPersonalViewController::Colleague, asked);
                ContactsAdapter::sharedContactsAdapter()->contactsPersonDetail({ "13700137000", "wangwu" }, asked);
            }
            ASSERT_EQ(held.held.size(), 2u);
            // Run after the browser's answer and once more at the end, so an answer for 王五 that
            // changed the browser's node later would be caught too. An ASSERT in here leaves only
            // the lambda, not the round.
            const auto browserTook = [&] {
                EXPECT_FALSE(pending(browser));
                ASSERT_NE(lisi->detailAs<ContactPersonEntity>(), nullptr);
                EXPECT_EQ(lisi->detailAs<ContactPersonEntity>()->name(), "李四");
                ASSERT_EQ(opened.opened.size(), 1u);
                EXPECT_EQ(opened.opened[0], lisi);
            };
            const auto otherTook = [&] {
                if (other == Favourites) {
                    EXPECT_FALSE(view->isRequsting);
                    ASSERT_EQ(tab.opened.size(), 1u);
                    EXPECT_EQ(tab.opened[0]->name(), "王五");
                } else {
                    ASSERT_NE(card->d_contactPersonEntity(), nullptr);
                    EXPECT_EQ(card->d_contactPersonEntity()->name(), "王五");
                    EXPECT_FALSE(card->waitingView());
                }
            };
            // The state before the answer. It is checked after the browser's answer has been
            // delivered, when a screen that took any person would already have opened 李四.
            const auto otherWaits = [&] {
                if (other == Favourites) {
                    EXPECT_TRUE(view->isRequsting);
                    EXPECT_TRUE(tab.opened.empty());
                } else {
                    EXPECT_EQ(card->d_contactPersonEntity(), nullptr);
                    EXPECT_TRUE(card->waitingView());
                }
            };
            const auto answerBrowser = [&] { contactstest::HeldDirectory::answerPerson(held.held[0], "10002", "李四"); };
            const auto answerOther = [&] { contactstest::HeldDirectory::answerPerson(held.held[1], "10005", "王五"); };
            if (browserFirst) {
                answerBrowser();
                browserTook();
                otherWaits();
                answerOther();
            } else {
                answerOther();
                otherTook();
                // 王五 has been delivered, yet the browser still waits, its node has no detail and
                // nothing was opened.
                EXPECT_TRUE(pending(browser));
                EXPECT_EQ(lisi->detail(), nullptr);
                EXPECT_TRUE(opened.opened.empty());
                answerBrowser();
            }
            browserTook();
            otherTook();
            EXPECT_TRUE(ui::ScreenDriver::toasts().empty());
            if (card)
                card->removeWaitingView();
            // Takes `held` out of the shared adapter while it still exists; the next round
            // installs a new one.
            ContactsAdapter::resetForTesting();
        }
    }
}

TEST_F(FavouritesTest, OfferingACallNeedsANumber)
{
    jailbreakWithCallerData();
    auto row = FavoriteContactsCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, "FavoriteContactsCell");
    row->setValue({ { "address", platform::Value("") } });
    // With an empty address the button stays without effect. The same cell then gets a number, so
    // the address is the only difference between the two presses.
    row->callButton().sendActionsForControlEvents(ui::TouchUpInside);
    EXPECT_EQ(ui::ScreenDriver::presentedSheet(), nullptr);
    row->setValue({ { "address", platform::Value("10086") } });
    row->callButton().sendActionsForControlEvents(ui::TouchUpInside);
    ASSERT_NE(ui::ScreenDriver::presentedSheet(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedSheet()->buttonTitles().front(), "打电话");
}

} // namespace
