#include "tests/app/contacts/BrowserFixture.h"

#include "app/contacts/PhoneNumberEntity.h"
#include "app/contacts/OftenUseNumberDetailView.h"
#include "app/shell/UserInfo.h"
#include "platform/storage/Bundle.h"
#include "tests/server/devserver/DemoDirectory.h"
#include "platform/ui/Application.h"

namespace {

using namespace browsertest;

std::shared_ptr<ContactDepartmentEntity> departmentAnswer(const std::string& id, ContactEntityList children)
{
    auto detail = std::make_shared<ContactDepartmentEntity>();
    detail->setContact_id(id);
    detail->setChildrenArray(std::move(children));
    return detail;
}

void postStructure(std::shared_ptr<ContactDepartmentEntity> detail)
{
    platform::Dictionary info = userInfoTexts({ { "iErrorCode", "0" }, { "RequstResultCode", "0" } });
    info["dataDetail"] = std::move(detail);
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
    EXPECT_EQ(server.lastRequestTo(kStructure)->fieldValue("contacts_id"), "0");
    // The divisions first, then the company's public numbers as listed.
    const auto& rows = list.m_dataSourceDicMapping.at(ContactsShowTableView::kDepartKey);
    const auto& numbers = enterprise->directory().publicNumbers();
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
    EXPECT_EQ(server.hits("POST", kStructure), 2);
    EXPECT_EQ(pathTitles(list).size(), 2u);
    EXPECT_EQ(pathTitles(list).back(), "技术中心>");
    EXPECT_FALSE(list.m_upperLevelBtn->isHidden());
    const auto division = list.m_dataList.back();

    // The root again from memory.
    list.m_rootBtnArray.front()->sendActionsForControlEvents(ui::TouchUpInside);
    EXPECT_FALSE(overlayShown(list));
    EXPECT_FALSE(pending(list));
    EXPECT_EQ(server.hits("POST", kStructure), 2);
    EXPECT_EQ(pathTitles(list).size(), 1u);
    EXPECT_TRUE(list.m_upperLevelBtn->isHidden());
    EXPECT_EQ(list.m_contactsDataArray, *store()->enterPriseContactsStruct()->detailAs<ContactDepartmentEntity>()->childrenArray());

    // Another list over the same store finds the division loaded.
    auto& second = place(ContactsShowTableView::initWithFrameForRoot(ui::Rect(0, 0, 320, 400)));
    second.requestData();
    tap(second, rowNamed(second, "技术中心"));
    EXPECT_FALSE(pending(second));
    EXPECT_EQ(server.hits("POST", kStructure), 2);
    EXPECT_EQ(second.m_dataList.back(), division);
    EXPECT_EQ(pathTitles(second).size(), 2u);
}

TEST_F(BrowserTest, AnAnswerForAnotherDepartmentEndsTheWaitAndLateAnswersChangeNothing)
{
    auto& list = walk({});
    const auto shown = list.m_contactsDataArray;
    // Waiting for the root: an answer for another department cannot be
    // shown, and the wait ends with the failed load's toast; the path stays.
    list.addWaitingView();
    postStructure(departmentAnswer("999", { node("x", ContactEntityData::Person, "外人") }));
    EXPECT_FALSE(overlayShown(list));
    EXPECT_FALSE(pending(list));
    EXPECT_EQ(list.m_contactsDataArray, shown);
    EXPECT_EQ(list.m_dataList.size(), 1u);
    ASSERT_EQ(ui::Toast::visibleToasts().size(), 1u);
    EXPECT_EQ(ui::Toast::visibleToasts()[0]->text(), ContactsAdapter::kDataErrorMessage);
    EXPECT_EQ(ui::Toast::visibleToasts()[0]->offset(), 70);

    // Nothing pending any more: even the right id is ignored.
    list.addWaitingView();
    list.stopRequest();
    EXPECT_FALSE(overlayShown(list));
    postStructure(departmentAnswer("0", { node("x", ContactEntityData::Person, "外人") }));
    EXPECT_EQ(list.m_contactsDataArray, shown);
    EXPECT_EQ(list.m_dataList.size(), 1u);
}

TEST_F(BrowserTest, OfflineOpeningToastsAndTakesTheEntryOff)
{
    auto& list = walk({});
    const auto shown = list.m_contactsDataArray;
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    tap(list, rowNamed(list, "技术中心"));
    EXPECT_EQ(server.hits("POST", kStructure), 1);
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
        std::string toast;
    };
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
        { "without a result code",
            testserver::Response::json(R"({"code":0,"zumet":{"desc":"成功","result":{}}})").inEnvelope(), "成功" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Toast::reset();
        useToken(devserver::test::DemoClient(enterprise->apiAddress()).signIn("zhangsan", devserver::test::kTestPassword).token);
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
        EXPECT_EQ(list.m_dataList.size(), 1u);
        EXPECT_TRUE(list.m_upperLevelBtn->isHidden());
        // The next department opens below the root, not below the failed one.
        tap(list, rowNamed(list, "运营中心"));
        ASSERT_TRUE(settle(list));
        EXPECT_EQ(pathTitles(list).size(), 2u);
        EXPECT_EQ(pathTitles(list).back(), "运营中心>");
    }
}

TEST_F(BrowserTest, PersonIsLoadedOnceAndHandedToTheDelegate)
{
    auto& list = walk({ "技术中心", "研发部" });
    const auto department = list.m_dataList.back();
    const auto shown = list.m_contactsDataArray;
    tap(list, rowNamed(list, "张三"));
    ASSERT_TRUE(settle(list));
    ASSERT_EQ(server.hits("GET", kPerson), 1);
    EXPECT_EQ(server.lastRequestTo(kPerson)->fieldValue("search_info"), "zhangsan");
    ASSERT_EQ(opened.opened.size(), 1u);
    EXPECT_EQ(opened.opened[0]->name(), "张三");
    EXPECT_NE(opened.opened[0]->detailAs<ContactPersonEntity>(), nullptr);
    EXPECT_EQ(list.m_dataList.back(), department);
    EXPECT_EQ(list.m_contactsDataArray, shown);

    tap(list, rowNamed(list, "张三"));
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
        ASSERT_TRUE(waitForHit("GET", kPerson, before));
        EXPECT_EQ(server.lastRequestTo(kPerson)->fieldValue("search_info"), c.sent);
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
    const int before = server.hits("POST", kStructure);
    list.requestData();
    ASSERT_TRUE(pending(list));
    postStructure(departmentAnswer("no-such", {}));
    EXPECT_FALSE(pending(list));
    ASSERT_TRUE(waitForHit("POST", kStructure, before));
    test::pumpUntil([] { return false; }, 0.1);
    const auto toasts = ui::Toast::visibleToasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->text(), ContactsShowTableView::kNothingFound);
    EXPECT_EQ(toasts[0]->position(), ui::ToastPosition::Bottom);
    EXPECT_EQ(toasts[0]->offset(), 60);
    EXPECT_EQ(list.m_dataList.size(), 1u);
}

using CardLines = std::vector<std::pair<std::string, std::string>>;

// The public-number cards on the window.
std::vector<std::shared_ptr<OftenUseNumberDetailView>> cardsOn(const ui::Window& window)
{
    std::vector<std::shared_ptr<OftenUseNumberDetailView>> cards;
    for (const auto& view : window.subviews())
        if (auto found = std::dynamic_pointer_cast<OftenUseNumberDetailView>(view))
            cards.push_back(found);
    return cards;
}

CardLines linesOf(const OftenUseNumberDetailView& card)
{
    CardLines lines;
    for (const auto& item : card.dataEntity()->detailArray().value_or(PublicResourceEntity::Children {}))
        if (auto line = std::dynamic_pointer_cast<PhoneNumberEntity>(item))
            lines.emplace_back(line->phoneType(), line->phoneNumber());
    return lines;
}

TEST_F(BrowserTest, PublicNumberOpensItsCardAndIsNotPushed)
{
    auto& list = place(ContactsShowTableView::initWithFrameForShutCut(ui::Rect(0, 0, 320, 400), false));
    auto number = node("pn", ContactEntityData::PublicNumber, "总机", "010-1、 、010-2");
    number->setMail("desk@example.com");
    number->setDepartment("前台");
    list.setM_contactsDataArray({ number });
    tap(list, { 0, 0 });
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
        cards[0]->removeFromSuperview();
        EXPECT_EQ(list.m_dataList, stack);
        EXPECT_EQ(list.m_contactsDataArray, shown);
        EXPECT_EQ(pathTitles(list).size(), 1u);
    }
    EXPECT_EQ(server.hits("POST", kStructure), 1);
}

TEST_F(BrowserTest, MemberSelectionTogglesInTheHostsArray)
{
    auto& list = place(ContactsShowTableView::initWithFrameForShutCut(ui::Rect(0, 0, 320, 400), false));
    list.isInProjectTeam = true;
    auto chosen = std::make_shared<ContactEntityList>();
    list.m_selectContactsPhoneNoArray = chosen;
    const auto self = node("10001", ContactEntityData::Person, "张三");
    const auto colleague = node("10000", ContactEntityData::Person, "李四");
    const auto phoneA = node("", ContactEntityData::DeviceContact, "甲");
    const auto phoneB = node("", ContactEntityData::DeviceContact, "乙");
    list.setM_contactsDataArray({ self, colleague, phoneA, phoneB });

    struct Step {
        int row;
        ContactEntityList after;
    };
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
    ASSERT_NE(plain.m_selectContactsPhoneNoArray, nullptr);
    EXPECT_EQ(*plain.m_selectContactsPhoneNoArray, ContactEntityList { team });
    tap(plain, { 0, 0 });
    EXPECT_TRUE(plain.m_selectContactsPhoneNoArray->empty());
    EXPECT_EQ(server.hits("POST", kStructure), 0);

    auto bar = std::make_shared<SearchBarStandIn>();
    host->view()->addSubview(bar);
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
    department->setDetail(departmentAnswer("big", persons));
    auto& list = walk({});
    list.m_dataList.push_back(department);
    list.requestData();
    ui::ScreenDriver::settle();
    auto& table = *list.m_contactsTableView;
    const auto cellsNow = [&] {
        std::size_t cells = 0;
        for (const auto& view : table.subviews())
            if (dynamic_cast<ui::TableViewCell*>(view.get()))
                ++cells;
        return cells;
    };
    const std::size_t inView = std::size_t(table.frame().height() / ContactsShowTableView::kRowHeight) + 1;
    EXPECT_EQ(table.numberOfRowsInSection(0), 10000);
    EXPECT_LE(cellsNow(), inView + 2);
    ui::ScreenDriver::scrollTable(table, table.contentSize().height - table.frame().height());
    EXPECT_EQ(table.indexPathsForVisibleRows().back().row, 9999);
    EXPECT_LE(cellsNow(), inView + 2);
}

} // namespace
