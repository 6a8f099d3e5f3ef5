/*
 * Exercises browsing the contact tree: opening departments and persons, going back, choosing
 * contacts and showing public-number cards. Opening a department or person puts it on the path
 * m_dataList and shows what it already holds, or sends a request. The answer is posted as a
 * notification, and a list takes the one that carries its own request id. A failed or empty answer
 * takes the entry off the path again with a toast. Answers come from the demo server, from
 * scripted responses, from postStructure, or from HeldDirectory, which holds requests so that a
 * test can choose the order of the answers.
 */
#include "tests/app/contacts/BrowserFixture.h"
#include "tests/app/contacts/HeldDirectory.h"

#include "app/contacts/PhoneNumberEntity.h"
#include "app/contacts/OftenUseNumberDetailView.h"
#include "app/shell/UserInfo.h"
#include "platform/storage/Bundle.h"
#include "tests/server/devserver/DemoDirectory.h"
#include "platform/ui/Application.h"

#include <map>

namespace {

using namespace browsertest;
using contactstest::HeldDirectory;

std::shared_ptr<ContactDepartmentEntity> departmentAnswer(const std::string& id, ContactEntityList children)
{
    // The id has to be that of the department on top of the asking list's path, or the list cannot
    // show the children.
    auto detail = std::make_shared<ContactDepartmentEntity>();
    detail->setContact_id(id);
    detail->setChildrenArray(std::move(children));
    return detail;
}

// As the adapter posts the answer to request `asked` (0: to none).
void postStructure(std::shared_ptr<ContactDepartmentEntity> detail, std::uint64_t asked = 0)
{
    // Both codes are "0", as in a successful answer. With asked at 0 the id key is left out
    // altogether, which is not the same as an id of 0.
    platform::Dictionary info = userInfoTexts({ { "iErrorCode", "0" }, { "RequstResultCode", "0" } });
    if (asked != 0)
        setUserInfoText(info, ContactsAdapter::kRequestIdKey, std::to_string(asked));
    info["dataDetail"] = std::move(detail);
    // Delivery is immediate: tests look at the list as soon as this returns, without pumping.
    postUserInfo(ContactsAdapter::kStructureNotification, std::move(info));
}

TEST_F(BrowserTest, RootOpensWithOneRequestAndDepartmentsOpenOnceFromMemory)
{
    auto& list = place(ContactsShowTableView::initWithFrameForRoot(ui::Rect(0, 0, 320, 400)));
    EXPECT_EQ(server.hits("POST", kStructure), 0) << "the host asks when it shows the list";
    list.requestData();
    EXPECT_TRUE(overlayShown(list));
    ASSERT_TRUE(settle(list));
    EXPECT_FALSE(overlayShown(list));
    ASSERT_EQ(server.hits("POST", kStructure), 1);
    // The root has no entry on the path to take an id from and is asked for as "0".
    EXPECT_EQ(server.lastRequestTo(kStructure)->fieldValue("contacts_id"), "0");
    // The divisions first, then the company's public numbers as listed.
    const auto& rows = list.m_dataSourceDicMapping.at(ContactsShowTableView::kDepartKey);
    const auto& numbers = enterprise->directory().publicNumbers();
    // The 5 divisions come first, so from row 5 on, row i is public number i - 5.
    ASSERT_EQ(rows.size(), 5u + numbers.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        if (i < 5) {
            EXPECT_EQ(rows[i]->type(), ContactEntityData::Department);
        } else {
            EXPECT_EQ(rows[i]->type(), ContactEntityData::PublicNumber);
            EXPECT_EQ(rows[i]->name(), numbers[i - 5].name);
            EXPECT_EQ(rows[i]->main_number(), numbers[i - 5].number);
        }
    }
    EXPECT_EQ(pathTitles(list), std::vector<std::string> { platform::Bundle::localizedString("CVHome") + ">" });
    EXPECT_TRUE(list.m_upperLevelBtn->isHidden());

    tap(list, rowNamed(list, "技术中心"));
    EXPECT_TRUE(overlayShown(list));
    ASSERT_TRUE(settle(list));
    // One request for the root and one for the division. The count has to stay at 2 for the rest
    // of the test, since everything after this is opened from memory.
    EXPECT_EQ(server.hits("POST", kStructure), 2);
    EXPECT_EQ(pathTitles(list).size(), 2u);
    EXPECT_EQ(pathTitles(list).back(), "技术中心>");
    EXPECT_FALSE(list.m_upperLevelBtn->isHidden());
    // Kept to compare with the second list, which must have this same object on its path and not
    // an equal one.
    const auto division = list.m_dataList.back();

    // The root again from memory.
    list.m_rootBtnArray.front()->sendActionsForControlEvents(ui::TouchUpInside);
    EXPECT_FALSE(overlayShown(list));
    EXPECT_FALSE(pending(list));
    EXPECT_EQ(server.hits("POST", kStructure), 2);
    EXPECT_EQ(pathTitles(list).size(), 1u);
    EXPECT_TRUE(list.m_upperLevelBtn->isHidden());
    // The entries are compared by pointer, so the rows shown again are the store's own children.
    EXPECT_EQ(list.m_contactsDataArray, *store()->enterPriseContactsStruct()->detailAs<ContactDepartmentEntity>()->childrenArray());

    // Another list over the same store finds the division loaded.
    auto& second = place(ContactsShowTableView::initWithFrameForRoot(ui::Rect(0, 0, 320, 400)));
    // The store already has the root, so this shows the rows at once and the tap can follow
    // without a wait.
    second.requestData();
    tap(second, rowNamed(second, "技术中心"));
    EXPECT_FALSE(pending(second));
    EXPECT_EQ(server.hits("POST", kStructure), 2);
    EXPECT_EQ(second.m_dataList.back(), division);
    EXPECT_EQ(pathTitles(second).size(), 2u);
}

TEST_F(BrowserTest, TwoBrowsersEachTakeOnlyTheAnswerToTheirOwnRequestInEitherOrder)
{
    for (const bool pickerFirst : { false, true }) {
        SCOPED_TRACE(pickerFirst ? "the picker's answer first" : "the directory's answer first");
        ContactsAdapter::resetForTesting();
        ui::Toast::reset();
        // Lets go of what the round before loaded. A department already in memory would open
        // without a request, and nothing would be held.
        EnterPriseGetContactsStruct::attemptDealloc();
        // The directory tab and a reminder's contact picker, both at the root.
        auto& directory = walk({});
        auto& picker = place(ContactsShowTableView::initWithFrameForTeam(ui::Rect(0, 0, 320, 400)));
        ASSERT_TRUE(settle(picker));

        // From here on requests are held instead of sent. Both lists had to load the root before
        // this, from the demo server, or they would have no rows to tap.
        HeldDirectory held;
        ContactsAdapter::setSharedForTesting(&held);
        tap(directory, rowNamed(directory, "技术中心"));
        tap(picker, rowNamed(picker, "运营中心"));
        ASSERT_EQ(held.held.size(), 2u);
        // Requests are held in the order of the taps: 0 is the directory's and 1 the picker's. The
        // checks below confirm that each asks for the department on top of its own path.
        const auto directoryAsked = held.held[0];
        const auto pickerAsked = held.held[1];
        ASSERT_EQ(directoryAsked.asked, directory.m_dataList.back()->contact_id());
        ASSERT_EQ(pickerAsked.asked, picker.m_dataList.back()->contact_id());

        const auto answerAndCheck = [&](const HeldDirectory::Held& asked, ContactsShowTableView& answered,
                                        ContactsShowTableView& other, const std::string& otherTop) {
            // The second argument is the department that the answer says it is about, here the one
            // asked for. The single child is named after it, so department D-1 would show 成员D-1,
            // and a list that took the wrong answer would show the wrong name.
            HeldDirectory::answerDepartment(asked, asked.asked);
            EXPECT_FALSE(pending(answered));
            EXPECT_EQ(namesOf(answered.m_contactsDataArray), std::vector<std::string> { "成员" + asked.asked });
            EXPECT_EQ(answered.m_dataList.size(), 2u);
            // The other browser still waits for its own, its path unchanged.
            EXPECT_TRUE(pending(other));
            EXPECT_TRUE(overlayShown(other));
            // The root and the tapped department. The entry goes on at the tap and not at the
            // answer, so a waiting list has both already.
            EXPECT_EQ(other.m_dataList.size(), 2u);
            EXPECT_EQ(other.m_dataList.back()->contact_id(), otherTop);
            EXPECT_TRUE(ui::Toast::visibleToasts().empty());
        };
        if (pickerFirst) {
            answerAndCheck(pickerAsked, picker, directory, directoryAsked.asked);
            HeldDirectory::answerDepartment(directoryAsked, directoryAsked.asked);
        } else {
            answerAndCheck(directoryAsked, directory, picker, pickerAsked.asked);
            HeldDirectory::answerDepartment(pickerAsked, pickerAsked.asked);
        }
        for (const auto* list : { &directory, &picker }) {
            EXPECT_FALSE(pending(*list));
            EXPECT_FALSE(overlayShown(*list));
            EXPECT_EQ(list->m_dataList.size(), 2u);
        }
        EXPECT_EQ(namesOf(directory.m_contactsDataArray), std::vector<std::string> { "成员" + directoryAsked.asked });
        EXPECT_EQ(namesOf(picker.m_contactsDataArray), std::vector<std::string> { "成员" + pickerAsked.asked });
        EXPECT_TRUE(ui::Toast::visibleToasts().empty());
        // The adapter still points at held, which is gone at the end of this round.
        ContactsAdapter::resetForTesting();
    }
}

// Two browsers wait at once, for persons, departments and searches; the
// answers come in either order. Each takes only its own, and a card lands
// only on the person it was asked for.
TEST_F(BrowserTest, TwoBrowsersTakeOnlyTheirOwnPersonDepartmentAndSearchAnswers)
{
    using Kind = HeldDirectory::Kind;
    struct Asker {
        Kind kind;
        std::string what; // the person's user name, the department id or the search key
    };
    struct Case {
        const char* name;
        Asker first;
        Asker second;
    };
    // The pairs mix the kinds of request, since an answer of one kind must not end a wait for
    // another. The pairs of one kind show that the request decides and not just the kind.
    const Case cases[] = {
        { "two persons", { Kind::Person, "zhangsan" }, { Kind::Person, "lisi" } },
        { "a department beside a person", { Kind::Department, "D-1" }, { Kind::Person, "lisi" } },
        { "a person beside a department", { Kind::Person, "zhangsan" }, { Kind::Department, "D-2" } },
        { "two searches", { Kind::Search, "张" }, { Kind::Search, "李" } },
        { "a search beside a person", { Kind::Search, "张" }, { Kind::Person, "lisi" } },
    };
    // From the user name a request carries to the person's id and the name on the card.
    const std::map<std::string, std::pair<std::string, std::string>> people {
        { "zhangsan", { "10001", "张三" } }, { "lisi", { "10002", "李四" } } };
    for (const Case& c : cases) {
        for (const bool secondFirst : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (secondFirst ? ", the second answered first" : ", in order"));
            ui::Toast::reset();
            opened.opened.clear();
            HeldDirectory held;
            ContactsAdapter::setSharedForTesting(&held);
            auto bar = std::make_shared<SearchBarStandIn>();
            host->view()->addSubview(bar);
            std::vector<std::shared_ptr<ContactEntityData>> asked;
            // Makes a list with exactly one open request. A search list is given its key. For the
            // others the entry is put on an empty path by hand, so no request for the root is held
            // beside the one under test.
            const auto ask = [&](const Asker& asker) -> ContactsShowTableView& {
                if (asker.kind == Kind::Search) {
                    auto& list = place(ContactsShowTableView::initWithSearchKey(ui::Rect(0, 0, 320, 400), ""), bar.get());
                    list.loadSearchResultBySearchKey(asker.what);
                    // A search has no entry, but asked has to keep one element for each list, so
                    // that asked[i] belongs to list i.
                    asked.push_back(nullptr);
                    return list;
                }
                auto& list = place(ContactsShowTableView::initWithFrameForRoot(ui::Rect(0, 0, 320, 400)));
                const auto entry = asker.kind == Kind::Person
                    ? node(people.at(asker.what).first, ContactEntityData::Person, people.at(asker.what).second)
                    : node(asker.what, ContactEntityData::Department, "部门" + asker.what);
                // The person request sends the user name, and answer() below looks the person up
                // by it.
                if (asker.kind == Kind::Person)
                    entry->setUser_name(asker.what);
                list.m_dataList.push_back(entry);
                list.requestData();
                asked.push_back(entry);
                return list;
            };
            auto& first = ask(c.first);
            auto& second = ask(c.second);
            ASSERT_EQ(held.held.size(), 2u);
            ASSERT_TRUE(pending(first));
            ASSERT_TRUE(pending(second));

            // Built from the held request and not from the list, so a card is that of the person
            // asked for, whichever list takes it.
            const auto answer = [&](const HeldDirectory::Held& request) {
                if (request.kind == Kind::Person)
                    HeldDirectory::answerPerson(request, people.at(request.asked).first, people.at(request.asked).second);
                else if (request.kind == Kind::Department)
                    HeldDirectory::answerDepartment(request, request.asked);
                else
                    HeldDirectory::answerSearch(request);
            };
            // What a browser shows once its own answer came.
            const auto took = [&](ContactsShowTableView& list, const Asker& asker,
                                  const std::shared_ptr<ContactEntityData>& entry) {
                EXPECT_FALSE(pending(list));
                if (asker.kind == Kind::Search) {
                    EXPECT_EQ(namesOf(list.enterPriseSearchData), std::vector<std::string> { "找到" + asker.what });
                } else if (asker.kind == Kind::Department) {
                    EXPECT_EQ(namesOf(list.m_contactsDataArray), std::vector<std::string> { "成员" + asker.what });
                } else {
                    const auto card = entry->detailAs<ContactPersonEntity>();
                    // A failure here leaves the lambda and not the test; it keeps the next line
                    // from reading a null card.
                    ASSERT_NE(card, nullptr);
                    EXPECT_EQ(card->name(), people.at(asker.what).second);
                    EXPECT_NE(std::find(opened.opened.begin(), opened.opened.end(), entry), opened.opened.end());
                }
            };
            // A list still waiting has its overlay up. Its entry must have no detail and must not
            // have been handed to the delegate, which is how a card landing on the wrong person
            // would show.
            const auto untouched = [&](ContactsShowTableView& list, const std::shared_ptr<ContactEntityData>& entry) {
                EXPECT_TRUE(pending(list));
                EXPECT_TRUE(overlayShown(list));
                if (entry) {
                    EXPECT_EQ(entry->detail(), nullptr);
                    EXPECT_EQ(std::find(opened.opened.begin(), opened.opened.end(), entry), opened.opened.end());
                }
            };
            // Indexes into held, lists, askers and asked alike: with secondFirst the early one is
            // 1 and the late one 0.
            const std::size_t early = secondFirst ? 1 : 0;
            const std::size_t late = 1 - early;
            ContactsShowTableView* lists[] = { &first, &second };
            const Asker* askers[] = { &c.first, &c.second };
            answer(held.held[early]);
            took(*lists[early], *askers[early], asked[early]);
            untouched(*lists[late], asked[late]);
            EXPECT_TRUE(ui::Toast::visibleToasts().empty());
            answer(held.held[late]);
            took(*lists[late], *askers[late], asked[late]);
            // The early list is checked once more, because the other answer must not replace what
            // it took.
            took(*lists[early], *askers[early], asked[early]);
            EXPECT_TRUE(ui::Toast::visibleToasts().empty());
            bar->removeFromSuperview();
            ContactsAdapter::resetForTesting();
        }
    }
}

// The my-department list waits for its own answer; the store's request for
// the same data ends nothing of it, in either order.
TEST_F(BrowserTest, MyDepartmentListTakesOnlyItsOwnAnswer)
{
    storeSignedInUser();
    for (const bool storeFirst : { true, false }) {
        SCOPED_TRACE(storeFirst ? "the store's answer first" : "the list's answer first");
        HeldDirectory held;
        ContactsAdapter::setSharedForTesting(&held);
        // The list asks while it is being made, so its request is the first one held. The direct
        // call below makes the second, in the store's place.
        auto& list = place(ContactsShowTableView::initWithContactsMyDepartmentView(ui::Rect(0, 0, 320, 400)));
        ContactsAdapter::sharedContactsAdapter()->contactsMyDepartment();
        ASSERT_EQ(held.held.size(), 2u);
        const auto& own = held.held[0];
        const auto& stores = held.held[1];
        ASSERT_TRUE(overlayShown(list));
        if (storeFirst) {
            HeldDirectory::answerMyDepartment(stores);
            EXPECT_TRUE(overlayShown(list));
            HeldDirectory::answerMyDepartment(own);
            EXPECT_FALSE(overlayShown(list));
        } else {
            HeldDirectory::answerMyDepartment(own);
            EXPECT_FALSE(overlayShown(list));
            // Nothing is awaited any more when this answer comes, and it must not bring the
            // overlay back.
            HeldDirectory::answerMyDepartment(stores);
            EXPECT_FALSE(overlayShown(list));
        }
        ContactsAdapter::resetForTesting();
    }
}

TEST_F(BrowserTest, AnAnswerForAnotherDepartmentEndsTheWaitAndOthersChangeNothing)
{
    auto& list = walk({});
    // A copy of the root's rows, which have to be the ones shown after every answer in this test.
    const auto shown = list.m_contactsDataArray;
    HeldDirectory held;
    ContactsAdapter::setSharedForTesting(&held);
    tap(list, rowNamed(list, "技术中心"));
    ASSERT_EQ(held.held.size(), 1u);

    // Answers that are not this browser's: one with no request, one to a
    // request it did not make.
    postStructure(departmentAnswer(held.held[0].asked, { node("x", ContactEntityData::Person, "外人") }));
    postStructure(departmentAnswer("999", { node("x", ContactEntityData::Person, "外人") }),
                  list.m_request + 1000);
    EXPECT_TRUE(pending(list));
    EXPECT_EQ(list.m_dataList.size(), 2u);
    EXPECT_TRUE(ui::Toast::visibleToasts().empty());

    // Its own answer, whose parents end with another department: it cannot
    // be shown, and the wait ends with the failed load's toast.
    HeldDirectory::answerDepartment(held.held[0], "999");
    EXPECT_FALSE(overlayShown(list));
    EXPECT_FALSE(pending(list));
    EXPECT_EQ(list.m_contactsDataArray, shown);
    // The department is off the path and only the root is left, in step with the rows, which are
    // still the root's.
    EXPECT_EQ(list.m_dataList.size(), 1u);
    ASSERT_EQ(ui::Toast::visibleToasts().size(), 1u);
    EXPECT_EQ(ui::Toast::visibleToasts()[0]->text(), ContactsAdapter::kDataErrorMessage);
    EXPECT_EQ(ui::Toast::visibleToasts()[0]->offset(), 70);

    // Nothing pending any more: a late answer changes nothing.
    tap(list, rowNamed(list, "运营中心"));
    // held keeps the earlier request, so the one for 运营中心 is the second, at index 1.
    ASSERT_EQ(held.held.size(), 2u);
    // After this the list waits for nothing, so the answer below is ignored although its id and
    // department are those it asked for.
    list.stopRequest();
    EXPECT_FALSE(overlayShown(list));
    HeldDirectory::answerDepartment(held.held[1], held.held[1].asked);
    EXPECT_EQ(list.m_contactsDataArray, shown);
    ContactsAdapter::resetForTesting();
}

TEST_F(BrowserTest, OfflineOpeningToastsAndTakesTheEntryOff)
{
    auto& list = walk({});
    const auto shown = list.m_contactsDataArray;
    // Set after the root has loaded, as the list needs rows to tap.
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    tap(list, rowNamed(list, "技术中心"));
    // The one request is the root's. Offline, the tap sends nothing.
    EXPECT_EQ(server.hits("POST", kStructure), 1);
    // The offline notice goes through Utility::Toast, which the fixture collects in networkToasts.
    // ui::Toast must stay empty, or the user would be told twice.
    ASSERT_EQ(networkToasts.size(), 1u);
    EXPECT_EQ(networkToasts[0].edge, Utility::Toast::Edge::Top);
    EXPECT_TRUE(ui::Toast::visibleToasts().empty());
    EXPECT_EQ(list.m_dataList.size(), 1u);
    EXPECT_EQ(list.m_contactsDataArray, shown);
    EXPECT_FALSE(pending(list));
}

TEST_F(BrowserTest, FailedAnswersToastAndTakeTheOpeningEntryOff)
{
    struct Case {
        const char* name;
        testserver::Response answer;
        // Empty where the wording is left open, as for the transport failure; any text that is not
        // empty will then do.
        std::string toast;
    };
    // The third answer is well formed and reports success, but its parents end with 999 and not
    // with the department asked for. It is treated as bad data, just like an answer without a
    // readable result code.
    const Case cases[] = {
        { "transport", testserver::Response::empty(500), "" },
        { "refused",
            testserver::Response::json(R"({"code":0,"zumet":{"result_code":1,"desc":"部门已撤销","result":{}}})").inEnvelope(),
            "部门已撤销" },
        { "for another department",
            testserver::Response::json(R"({"code":0,"zumet":{"result_code":0,"desc":"成功","result":{)"
                                       R"("contacts":{"contact":[]},"parents":{"contact":[{"id":"999","type":"depart","name":"别处"}]}}}})")
                .inEnvelope(),
            ContactsAdapter::kDataErrorMessage },
        // Whatever its "desc" says, an answer without a code has nothing to tell.
        { "without a result code",
            testserver::Response::json(R"({"code":0,"zumet":{"desc":"成功","result":{}}})").inEnvelope(),
            ContactsAdapter::kDataErrorMessage },
        { "with a result code that is not a number",
            testserver::Response::json(R"({"code":0,"zumet":{"result_code":"abc","desc":"成功","result":{}}})").inEnvelope(),
            ContactsAdapter::kDataErrorMessage },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Toast::reset();
        useToken(devserver::test::DemoClient(enterprise->apiAddress()).signIn("zhangsan", devserver::test::kTestPassword).token);
        // The root is loaded anew for each case. Otherwise 运营中心, which the round before opened
        // successfully, would still be in memory and open without a request.
        EnterPriseGetContactsStruct::attemptDealloc();
        auto& list = walk({});
        server.script("POST", kStructure, { c.answer });
        tap(list, rowNamed(list, "技术中心"));
        ASSERT_TRUE(settle(list));
        const auto toasts = ui::Toast::visibleToasts();
        ASSERT_EQ(toasts.size(), 1u);
        if (!c.toast.empty())
            EXPECT_EQ(toasts[0]->text(), c.toast);
        else
            EXPECT_FALSE(toasts[0]->text().empty());
        EXPECT_EQ(toasts[0]->position(), ui::ToastPosition::Top);
        EXPECT_EQ(toasts[0]->offset(), 70);
        EXPECT_EQ(toasts[0]->duration(), 1.5);
        // The path went from 2 entries back to the root alone, so there is no upper level and its
        // button is hidden.
        EXPECT_EQ(list.m_dataList.size(), 1u);
        EXPECT_TRUE(list.m_upperLevelBtn->isHidden());
        // The next department opens below the root, not below the failed one.
        tap(list, rowNamed(list, "运营中心"));
        ASSERT_TRUE(settle(list));
        EXPECT_EQ(pathTitles(list).size(), 2u);
        EXPECT_EQ(pathTitles(list).back(), "运营中心>");
    }
}

// A refusal shows the server's reason whenever the answer has a code, -1
// included; without a readable code it shows the data-error text, whatever
// its "desc" says. The same for departments, persons and searches.
TEST_F(BrowserTest, RefusalsToastTheirReasonOnlyWhenTheyHaveACode)
{
    struct Case {
        const char* name;
        std::string outcome; // the answer's "result_code" member, if any, and its "desc"
        std::string toast;
    };
    // A code may come as a number or as text, so "-1" reads like -1. The text abc cannot be read
    // as a number and is handled as if there were no code.
    const Case cases[] = {
        { "code 1", R"("result_code":1,"desc":"无权查看")", "无权查看" },
        { "code -1", R"("result_code":-1,"desc":"服务暂停")", "服务暂停" },
        { "code \"-1\"", R"("result_code":"-1","desc":"服务暂停")", "服务暂停" },
        { "no code", R"("desc":"成功")", ContactsAdapter::kDataErrorMessage },
        { "a code that is no number", R"("result_code":"abc","desc":"成功")", ContactsAdapter::kDataErrorMessage },
    };
    enum Kind { Department, Person, Search };
    for (const Kind kind : { Department, Person, Search }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == Department ? " department" : kind == Person ? " person" : " search"));
            ui::Toast::reset();
            EnterPriseGetContactsStruct::attemptDealloc();
            // outcome is placed inside the zumet object as it stands, so it must be valid JSON
            // members. With the first case the object has result_code 1, desc 无权查看 and an empty
            // result.
            const std::string body = R"({"code":0,"zumet":{)" + c.outcome + R"(,"result":{}}})";
            ContactsShowTableView* list = nullptr;
            if (kind == Search) {
                auto bar = std::make_shared<SearchBarStandIn>();
                host->view()->addSubview(bar);
                // This list gets no phone contacts: a local match would be shown in place of the
                // refusal, and no toast would come.
                list = &place(ContactsShowTableView::initWithSearchKey(ui::Rect(0, 0, 320, 400), ""), bar.get());
                // The search answer is sent plain, while those for departments and persons are
                // wrapped with inEnvelope().
                server.script("GET", kSearch, { testserver::Response::json(body) });
                list->loadSearchResultBySearchKey("张");
            } else {
                list = &walk({});
                if (kind == Department) {
                    server.script("POST", kStructure, { testserver::Response::json(body).inEnvelope() });
                    tap(*list, rowNamed(*list, "技术中心"));
                } else {
                    server.script("GET", kPerson, { testserver::Response::json(body).inEnvelope() });
                    // The person is put on the path by hand above the root. It has no detail yet,
                    // so requestData has to ask the server.
                    auto person = node("10001", ContactEntityData::Person, "张三");
                    person->setUser_name("zhangsan");
                    list->m_dataList.push_back(person);
                    list->requestData();
                }
            }
            ASSERT_TRUE(settle(*list));
            const auto toasts = ui::Toast::visibleToasts();
            ASSERT_EQ(toasts.size(), 1u);
            EXPECT_EQ(toasts[0]->text(), c.toast);
            EXPECT_EQ(toasts[0]->position(), ui::ToastPosition::Top);
            // A search list puts its toast at 140 from the top, a list opening a department or
            // person at 70.
            EXPECT_EQ(toasts[0]->offset(), kind == Search ? 140 : 70);
            if (kind != Search) {
                // The entry that was refused is gone and the root remains. The search put nothing
                // on the path, so it is not checked.
                EXPECT_EQ(list->m_dataList.size(), 1u);
            }
            EXPECT_TRUE(opened.opened.empty());
        }
    }
}

TEST_F(BrowserTest, PersonIsLoadedOnceAndHandedToTheDelegate)
{
    auto& list = walk({ "技术中心", "研发部" });
    const auto department = list.m_dataList.back();
    // Together with the path's top this pins down the list's state: opening a person must not
    // change the rows behind it.
    const auto shown = list.m_contactsDataArray;
    tap(list, rowNamed(list, "张三"));
    ASSERT_TRUE(settle(list));
    ASSERT_EQ(server.hits("GET", kPerson), 1);
    EXPECT_EQ(server.lastRequestTo(kPerson)->fieldValue("search_info"), "zhangsan");
    ASSERT_EQ(opened.opened.size(), 1u);
    EXPECT_EQ(opened.opened[0]->name(), "张三");
    EXPECT_NE(opened.opened[0]->detailAs<ContactPersonEntity>(), nullptr);
    // The person was on the path while the request ran and is taken off once handed over, so the
    // department is on top again.
    EXPECT_EQ(list.m_dataList.back(), department);
    EXPECT_EQ(list.m_contactsDataArray, shown);

    tap(list, rowNamed(list, "张三"));
    // The card was kept as the entry's detail, so the second tap hands the person over at once and
    // sends nothing.
    EXPECT_FALSE(pending(list));
    EXPECT_EQ(opened.opened.size(), 2u);
    EXPECT_EQ(server.hits("GET", kPerson), 1);
    EXPECT_EQ(list.m_dataList.back(), department);
}

TEST_F(BrowserTest, PersonSearchInfoFallsBackToTheNumber)
{
    struct Case {
        std::optional<std::string> userName;
        std::optional<std::string> number;
        std::string sent;
    };
    // An empty user name counts as a missing one, and the number takes its place. With neither,
    // the request still goes out, with an empty search_info.
    const Case cases[] = {
        { "lisi", "13900000000", "lisi" },
        { "", "13900000000", "13900000000" },
        { std::nullopt, "13900000000", "13900000000" },
        { std::nullopt, std::nullopt, "" },
    };
    auto& list = walk({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        auto person = node("p", ContactEntityData::Person, "某人");
        person->setUser_name(c.userName);
        person->setMain_number(c.number);
        const int before = server.hits("GET", kPerson);
        list.m_dataList.push_back(person);
        list.requestData();
        EXPECT_TRUE(pending(list));
        // Requests of the earlier cases are counted too, hence the comparison with before. The
        // last request may be read once this has arrived; until then it would be the one of the
        // case before.
        ASSERT_TRUE(waitForHit("GET", kPerson, before));
        EXPECT_EQ(server.lastRequestTo(kPerson)->fieldValue("search_info"), c.sent);
        // The outcome is left unchecked, because the person has to leave the path whether the
        // server knows them or not.
        settle(list);
        ui::Toast::reset();
        EXPECT_EQ(list.m_dataList.size(), 1u);
    }
}

TEST_F(BrowserTest, EmptyDepartmentToastsAtTheBottomAndIsPopped)
{
    auto& list = walk({});
    // The demo has no empty department: its answer is posted as the service would.
    list.m_dataList.push_back(node("no-such", ContactEntityData::Department, "空部门"));
    // requestData sends a real request as well, and this count is what the wait for it below
    // starts from.
    const int before = server.hits("POST", kStructure);
    list.requestData();
    ASSERT_TRUE(pending(list));
    // Carries the list's own request id, so it is taken as the answer, ahead of the server's.
    postStructure(departmentAnswer("no-such", {}), list.m_request);
    EXPECT_FALSE(pending(list));
    // The server's own answer is still to come. The list no longer waits for it, and the extra 0.1
    // seconds let it arrive, so a second toast would be seen below.
    ASSERT_TRUE(waitForHit("POST", kStructure, before));
    test::pumpUntil([] { return false; }, 0.1);
    const auto toasts = ui::Toast::visibleToasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->text(), ContactsShowTableView::kNothingFound);
    // An empty department is no failure: its toast is at the bottom at 60, whereas failed loads
    // show theirs at the top at 70.
    EXPECT_EQ(toasts[0]->position(), ui::ToastPosition::Bottom);
    EXPECT_EQ(toasts[0]->offset(), 60);
    EXPECT_EQ(list.m_dataList.size(), 1u);
}

using CardLines = std::vector<std::pair<std::string, std::string>>;

// The public-number cards on the window.
std::vector<std::shared_ptr<OftenUseNumberDetailView>> cardsOn(const ui::Window& window)
{
    std::vector<std::shared_ptr<OftenUseNumberDetailView>> cards;
    // A card is added to the window itself and not to the list, so the direct subviews are enough.
    // The cast passes over views of other types.
    for (const auto& view : window.subviews())
        if (auto found = std::dynamic_pointer_cast<OftenUseNumberDetailView>(view))
            cards.push_back(found);
    return cards;
}

CardLines linesOf(const OftenUseNumberDetailView& card)
{
    CardLines lines;
    // A missing detailArray counts as an empty one, and items other than PhoneNumberEntity are
    // passed over, so a card without such lines gives an empty result.
    for (const auto& item : card.dataEntity()->detailArray().value_or(PublicResourceEntity::Children {}))
        if (auto line = std::dynamic_pointer_cast<PhoneNumberEntity>(item))
            lines.emplace_back(line->phoneType(), line->phoneNumber());
    return lines;
}

TEST_F(BrowserTest, PublicNumberOpensItsCardAndIsNotPushed)
{
    auto& list = place(ContactsShowTableView::initWithFrameForShutCut(ui::Rect(0, 0, 320, 400), false));
    // The number text is split at 、 and the blank piece in the middle is dropped, so it gives two
    // phone lines. The mail address follows as a line of its own, and the department becomes the
    // card's description.
    auto number = node("pn", ContactEntityData::PublicNumber, "总机", "010-1、 、010-2");
    number->setMail("desk@example.com");
    number->setDepartment("前台");
    list.setM_contactsDataArray({ number });
    tap(list, { 0, 0 });
    // A public number has nothing below it in the tree, so it opens its card and leaves the path
    // as it was.
    EXPECT_TRUE(list.m_dataList.empty());
    const auto cards = cardsOn(*window);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->dataEntity()->resourceName(), "总机");
    EXPECT_EQ(cards[0]->dataEntity()->resourceDesc(), "前台");
    EXPECT_EQ(linesOf(*cards[0]), (CardLines { { "电话", "010-1" }, { "电话", "010-2" }, { "邮箱", "desk@example.com" } }));
    cards[0]->removeFromSuperview();
}

TEST_F(BrowserTest, RootPublicNumbersOpenTheirCardsWithoutARequest)
{
    struct Case {
        const char* name;
        CardLines lines;
    };
    // As the demo company lists them at the top of its tree.
    const Case cases[] = {
        { "信息中心服务台", { { "电话", "010-88886001" }, { "电话", "010-88886002" }, { "邮箱", "it-help@example.com" } } },
        { "行政服务热线", { { "电话", "010-88886100" } } },
    };
    auto& list = walk({});
    const auto stack = list.m_dataList;
    const auto shown = list.m_contactsDataArray;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tap(list, rowNamed(list, c.name));
        EXPECT_FALSE(pending(list));
        const auto cards = cardsOn(*window);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0]->dataEntity()->resourceName(), c.name);
        EXPECT_EQ(linesOf(*cards[0]), c.lines);
        // Each case expects a single card on the window, so this one has to go before the next
        // tap.
        cards[0]->removeFromSuperview();
        EXPECT_EQ(list.m_dataList, stack);
        EXPECT_EQ(list.m_contactsDataArray, shown);
        EXPECT_EQ(pathTitles(list).size(), 1u);
    }
    // The root's own request. The cards were filled from what the entries already carried.
    EXPECT_EQ(server.hits("POST", kStructure), 1);
}

TEST_F(BrowserTest, MemberSelectionTogglesInTheHostsArray)
{
    auto& list = place(ContactsShowTableView::initWithFrameForShutCut(ui::Rect(0, 0, 320, 400), false));
    list.isInProjectTeam = true;
    // The host and the list hold the same array. A tap has to change it in place, as the host
    // would not see a new one.
    auto chosen = std::make_shared<ContactEntityList>();
    list.m_selectContactsPhoneNoArray = chosen;
    const auto self = node("10001", ContactEntityData::Person, "张三");
    const auto colleague = node("10000", ContactEntityData::Person, "李四");
    // Both phone contacts have an empty id, so comparing ids would take one for the other. The
    // fifth step shows the difference: it takes 甲 out and leaves 乙.
    const auto phoneA = node("", ContactEntityData::DeviceContact, "甲");
    const auto phoneB = node("", ContactEntityData::DeviceContact, "乙");
    list.setM_contactsDataArray({ self, colleague, phoneA, phoneB });

    struct Step {
        int row;
        ContactEntityList after;
    };
    // The steps build on one another and must stay in this order. Row 0 is the signed-in user, who
    // cannot be chosen. On the other rows the first tap adds the contact at the end and the second
    // takes it out, while the rest keep their order.
    const Step steps[] = {
        { 0, {} },
        { 1, { colleague } },
        { 2, { colleague, phoneA } },
        { 3, { colleague, phoneA, phoneB } },
        { 2, { colleague, phoneB } },
        { 1, { phoneB } },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row);
        tap(list, { 0, s.row });
        EXPECT_EQ(*chosen, s.after);
        EXPECT_TRUE(list.m_dataList.empty());
    }
    EXPECT_TRUE(opened.opened.empty());
}

TEST_F(BrowserTest, RecipientSelectionTogglesDepartmentsButOpensThemInTheSearchBar)
{
    const auto team = node("0", ContactEntityData::Department, "全公司");
    auto& plain = place(ContactsShowTableView::initWithFrameForShutCut(ui::Rect(0, 0, 320, 400), true));
    plain.setM_contactsDataArray({ team });
    tap(plain, { 0, 0 });
    // The test set no array here, so the list has to make one at the first tap. The second tap
    // empties it but keeps it.
    ASSERT_NE(plain.m_selectContactsPhoneNoArray, nullptr);
    EXPECT_EQ(*plain.m_selectContactsPhoneNoArray, ContactEntityList { team });
    tap(plain, { 0, 0 });
    EXPECT_TRUE(plain.m_selectContactsPhoneNoArray->empty());
    EXPECT_EQ(server.hits("POST", kStructure), 0);

    auto bar = std::make_shared<SearchBarStandIn>();
    host->view()->addSubview(bar);
    // In a search bar the same kind of tap goes into the department instead of choosing it. No
    // selection array is made, the first structure request is sent and the department is on the
    // path.
    auto& inBar = place(ContactsShowTableView::initWithSearchKey(ui::Rect(0, 0, 320, 400), ""), bar.get());
    inBar.isShoutCutProjectTeam = true;
    inBar.setM_contactsDataArray({ team });
    tap(inBar, { 0, 0 });
    EXPECT_EQ(inBar.m_selectContactsPhoneNoArray, nullptr);
    ASSERT_TRUE(settle(inBar));
    EXPECT_EQ(server.hits("POST", kStructure), 1);
    EXPECT_EQ(inBar.m_dataList, ContactEntityList { team });
}

TEST_F(BrowserTest, LargeDepartmentMakesCellsOnlyForRowsInView)
{
    ContactEntityList persons;
    for (int i = 0; i < 10000; ++i)
        persons.push_back(node("p" + std::to_string(i), ContactEntityData::Person, "员工" + std::to_string(i),
            "1380000" + std::to_string(i)));
    auto department = node("big", ContactEntityData::Department, "大部门");
    // With its children already in place the department is shown from memory, so the demo server
    // need not know it.
    department->setDetail(departmentAnswer("big", persons));
    auto& list = walk({});
    list.m_dataList.push_back(department);
    list.requestData();
    ui::ScreenDriver::settle();
    auto& table = *list.m_contactsTableView;
    // Counts the cells that exist at this moment, which are subviews of the table; the table's
    // other subviews are passed over.
    const auto cellsNow = [&] {
        std::size_t cells = 0;
        for (const auto& view : table.subviews())
            if (dynamic_cast<ui::TableViewCell*>(view.get()))
                ++cells;
        return cells;
    };
    // The conversion drops the fraction of a row, and the 1 makes up for the row that is partly in
    // view. The checks allow 2 more for rows at the edges.
    const std::size_t inView = std::size_t(table.frame().height() / ContactsShowTableView::kRowHeight) + 1;
    EXPECT_EQ(table.numberOfRowsInSection(0), 10000);
    EXPECT_LE(cellsNow(), inView + 2);
    // The content's height less the visible height is the largest offset, which brings the last
    // row, 9999, to the lower edge.
    ui::ScreenDriver::scrollTable(table, table.contentSize().height - table.frame().height());
    EXPECT_EQ(table.indexPathsForVisibleRows().back().row, 9999);
    // The same limit holds after the jump, so cells of rows that went out of view do not pile up
    // in the table.
    EXPECT_LE(cellsNow(), inView + 2);
}

} // namespace
