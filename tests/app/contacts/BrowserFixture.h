/*
 * Drives a ContactsShowTableView the way a user would and exposes its state to tests. A test
 * places a list in the host screen or lets walk() do so, which loads the root and taps its way
 * down through departments, waiting for the pending request after each step. Static helpers then
 * read the list's rows, path buttons and waiting overlay, while the recorders keep what the list
 * reported outwards. searchAnswer() builds server replies for searches, and SetUp and TearDown
 * frame all this with global hooks that must be undone.
 */
#pragma once
// The directory list against the in-process demo enterprise: signed in as
// 张三 through the real adapter, a window with a host screen to lay lists
// in, a delegate that records the persons handed over, and a search bar
// stand-in that records the counts reported to it.

#include "app/contacts/browser/ContactsShowTableView.h"
#include "app/shell/Utility.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Toast.h"
#include "tests/app/contacts/SignedInDirectoryFixture.h"

#include <json/value.h>
#include <json/writer.h>

#include <memory>
#include <string>
#include <vector>

namespace browsertest {

inline constexpr const char* kStructure = "/interface2/contacts/structure.json";
inline constexpr const char* kPerson = "/interface2/contacts/person_detail.json";
inline constexpr const char* kSearch = "/interface2/contacts/search_all.json";

// Asks the reachability stand-in, as the application does.
class NetworkDelegate : public apptest::RecordingAppDelegate {
public:
    bool checkNetworkIsOKAndShowTipsAtTop() override { return checkNewWork(true); }
};

// Keeps the nodes in the order they were opened and shares their ownership, so they can be
// inspected even after the list has dropped them.
class RecordingBrowserDelegate : public ContactsShowTableViewDelegate {
public:
    void gotoPersonContactDetail(const std::shared_ptr<ContactEntityData>& node) override { opened.push_back(node); }
    std::vector<std::shared_ptr<ContactEntityData>> opened;
};

struct Title {
    std::string key;
    int publicCount;
    int enterpriseCount;
    int localCount;
    // Compares all four fields, which lets a test compare a whole sequence of reports at once.
    bool operator==(const Title&) const = default;
};

// Being a view as well as a receiver, it can be passed to place() as the parent, so that a list
// sits inside it.
class SearchBarStandIn : public ui::View, public ContactsSearchTitleReceiver {
public:
    SearchBarStandIn() : ui::View(ui::Rect(0, 0, 320, 460)) { }
    // Reports are appended and never merged, so repeated or intermediate counts remain visible.
    void loadSearchtitleCount(const std::string& key, int p, int e, int l) override { titles.push_back({ key, p, e, l }); }
    std::vector<Title> titles;
};

// A search answer of `persons` persons and `publics` public numbers.
inline testserver::Response searchAnswer(int persons, int publics, int total, int resultCode = 0)
{
    // Typed as an array so that an answer without entries is written as [] and not as null.
    Json::Value entries(Json::arrayValue);
    for (int i = 0; i < persons; ++i) {
        Json::Value n;
        n["id"] = "s" + std::to_string(i);
        n["type"] = "person";
        n["name"] = "张员工" + std::to_string(i);
        // Adding 1000 keeps the tail at four digits: i = 0 gives 13900001000, an eleven-digit
        // number, and this holds up to i = 8999.
        n["main_phone"] = "1390000" + std::to_string(1000 + i);
        entries.append(n);
    }
    for (int i = 0; i < publics; ++i) {
        Json::Value n;
        n["id"] = "pub" + std::to_string(i);
        n["type"] = "public_res";
        n["name"] = "张家口热线" + std::to_string(i);
        n["main_phone"] = "0313-1234" + std::to_string(i);
        entries.append(n);
    }
    Json::Value root;
    // The outer code reports success even for a refused search. Only result_code and desc inside
    // zumet carry the refusal.
    root["code"] = 0;
    root["msg"] = "success";
    root["zumet"]["result_code"] = resultCode;
    root["zumet"]["desc"] = resultCode == 0 ? "success" : "查询被拒绝";
    root["zumet"]["result"]["contacts"]["contact"] = entries;
    root["zumet"]["result"]["pager"]["cur_page"] = 1;
    // Independent of the entries actually sent, so an answer can announce more matches than it
    // contains.
    root["zumet"]["result"]["pager"]["total_count"] = total;
    // Fixed at two pages with the current page at 1, so the pager announces a further page
    // whatever the total is.
    root["zumet"]["result"]["pager"]["total_pages"] = 2;
    return testserver::Response::json(Json::writeString(Json::StreamWriterBuilder(), root));
}

class BrowserTest : public contactstest::SignedInDirectoryFixture {
protected:
    void SetUp() override
    {
        // Assigned before the base SetUp, so it is already in place while the sign-in runs.
        delegate = std::make_shared<NetworkDelegate>();
        SignedInDirectoryFixture::SetUp();
        // A fatal failure in the base returns only from the base's own function. Without this
        // check the code below would go on and dereference a window that may not exist.
        if (HasFatalFailure())
            return;
        host = std::make_shared<ui::ViewController>();
        ui::ScreenDriver::show(*window, host);
        // The presenter captures this fixture, which is why TearDown has to replace it before the
        // fixture is destroyed.
        Utility::setToastPresenter([this](const Utility::Toast& toast) { networkToasts.push_back(toast); });
        // Comes last to drop the requests made by the sign-in, so a test sees just those it causes
        // itself.
        server.clearRecords();
    }

    void TearDown() override
    {
        Utility::setToastPresenter({});
        platform::Reachability::clearNetworkStatusForTesting();
        ui::Toast::reset();
        // The fixture's references to the lists go first, then the host whose view holds them, and
        // the base is torn down after both.
        lists.clear();
        host.reset();
        SignedInDirectoryFixture::TearDown();
    }

    // Keeps the list alive in the host's view.
    ContactsShowTableView& place(std::shared_ptr<ContactsShowTableView> list, ui::View* in = nullptr)
    {
        (in ? in : host->view().get())->addSubview(list);
        // Points at a member of the fixture, so a list must not outlive it.
        list->delegate = &opened;
        lists.push_back(list);
        // The reference stays valid until TearDown because `lists` shares ownership. Growth of
        // that vector moves the pointers, not the list itself.
        return *list;
    }

    // A list counts as waiting for as long as it holds a request entity; settle() relies on this.
    static bool pending(const ContactsShowTableView& list) { return list.m_theRequestEntity != nullptr; }
    static bool overlayShown(const ContactsShowTableView& list)
    {
        // A waiting view that exists but has been taken out of the list does not count as shown.
        return list.m_waitingView && list.m_waitingView->superview() == &list;
    }

    // Waits until the list waits for nothing.
    static bool settle(const ContactsShowTableView& list)
    {
        // False if the request is still pending when pumpUntil() gives up. A list that has no
        // request passes at once, so the request must be started before waiting.
        const bool done = test::pumpUntil([&] { return !pending(list); });
        ui::ScreenDriver::settle();
        return done;
    }

    static std::vector<std::string> pathTitles(const ContactsShowTableView& list)
    {
        std::vector<std::string> titles;
        for (const auto& button : list.m_rootBtnArray)
            titles.push_back(button->titleForState(ui::Normal));
        return titles;
    }

    static std::vector<std::string> namesOf(const ContactEntityList& nodes)
    {
        std::vector<std::string> names;
        // An entry without a name yields an empty string, which keeps the positions in line with
        // the nodes.
        for (const auto& node : nodes)
            names.push_back(node->name().value_or(""));
        return names;
    }

    // The row of the entry named `name` in section 0 (or `section`).
    static ui::IndexPath rowNamed(const ContactsShowTableView& list, const std::string& name, int section = 0)
    {
        // Section 0 holds the departments and later sections follow the first-word keys, shifted
        // by one: section 2 reads m_firstWordKeys[1]. A section or key that does not exist makes
        // at() throw.
        const std::string key = section == 0 ? ContactsShowTableView::kDepartKey : list.m_firstWordKeys.at(std::size_t(section - 1));
        const auto& rows = list.m_dataSourceDicMapping.at(key);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->name() == name)
                return ui::IndexPath { section, int(i) };
        // Marks the test as failed without ending it. The caller then carries on with row 0 of the
        // section, and among rows of the same name the first one wins.
        ADD_FAILURE() << "no row " << name;
        return ui::IndexPath { section, 0 };
    }

    static void tap(ContactsShowTableView& list, const ui::IndexPath& path)
    {
        ui::ScreenDriver::selectRow(*list.m_contactsTableView, path);
    }

    // Opens the root and then the departments named, one after the other.
    ContactsShowTableView& walk(const std::vector<std::string>& names)
    {
        auto& list = place(ContactsShowTableView::initWithFrameForRoot(ui::Rect(0, 0, 320, 400)));
        list.requestData();
        // Non-fatal because gtest's ASSERT macros need a function returning void, and this one
        // returns the list.
        EXPECT_TRUE(settle(list));
        for (const auto& name : names) {
            // Looks in section 0, so the names must be departments. The row is searched only after
            // the previous level has settled, since each tap replaces what the list shows: two
            // names mean three loads, the root included.
            tap(list, rowNamed(list, name));
            EXPECT_TRUE(settle(list));
        }
        return list;
    }

    static std::shared_ptr<ContactEntityData> node(const std::string& id, int type, const std::string& name,
        const std::string& number = {})
    {
        auto entry = std::make_shared<ContactEntityData>();
        entry->setContact_id(id);
        entry->setType(type);
        entry->setName(name);
        entry->setMain_number(number);
        return entry;
    }

    // Leaves the store as the sign-in does for 张三: his own entry with its
    // card, and 研发部 as his department.
    static void storeSignedInUser()
    {
        auto self = node("10001", ContactEntityData::Person, "张三");
        self->setUser_name("zhangsan");
        // The card is made from the entry, so the user name is set beforehand for it to be there
        // when the card is built.
        self->setDetail(ContactPersonEntity::initWithContactData(*self));
        store()->setSelfEntityData(self);
        // The department gets an empty id and is recognisable by its name alone.
        auto department = node("", ContactEntityData::Department, "研发部");
        department->setDetail(std::make_shared<ContactDepartmentEntity>());
        store()->setMyDepartment(department);
    }

    std::shared_ptr<ui::ViewController> host;
    // Shared by all lists placed in a test, so it gathers their opened persons in one sequence.
    RecordingBrowserDelegate opened;
    // The toasts of the network check.
    std::vector<Utility::Toast> networkToasts;
    std::vector<std::shared_ptr<ContactsShowTableView>> lists;
};

} // namespace browsertest
