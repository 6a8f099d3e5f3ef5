#pragma once
// The group screens under test, reached as a user reaches them: the
// invitation picker in a navigation controller, its groups segment shown,
// the invitation screens registered as the application registers them, the
// default groups taken as made, and the phone's contacts of kPeople stored
// by the picker's contacts segment ("张三" uses the product).

#include "app/shell/SkinManager.h"
#include "app/invite/GroupManageViewController.h"
#include "app/invite/InviteScreens.h"
#include "app/invite/NewContactsViewController.h"
#include "app/invite/NewGroupViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "tests/app/invite/InvitePickerFixture.h"

namespace invitetest {

class GroupScreensTest : public InvitePickerTest {
public:
    using Names = std::vector<std::string>;

    static constexpr const char* kZhang = "13800000001";
    static constexpr const char* kLi = "13800000002";
    static constexpr const char* kWang = "13800000003";
    static constexpr const char* kSun = "13800000004";

    void SetUp() override
    {
        InvitePickerTest::SetUp();
        registerInviteScreens();
        platform::UserDefaults::standard().setObjectForKey(true, GroupViewController::kAddGroupKey);
        addPeople({ { "张三", kZhang }, { "李四", kLi }, { "王五", kWang }, { "孙七", kSun } });
        routes.setUsers({ { "张三", kZhang } });
        Utility::setToastPresenter([this](const Utility::Toast& toast) {
            toasts.push_back(toast.text);
            shownToasts.push_back(toast);
        });
    }

    void TearDown() override
    {
        groups.holdMemberAdditions(false);
        groups.holdUpdates(false);
        ui::ScreenRegistry::unregisterClass("NewGroupViewController");
        InvitePickerTest::TearDown();
    }

    // The picker with its groups segment on show, its loading answered.
    void openPicker()
    {
        picker = SegmentedViewController::initWithIsRemind(false);
        navigation = std::make_shared<ui::NavigationController>(picker);
        ui::ScreenDriver::show(*window, navigation);
        ASSERT_TRUE(settle());
        ui::Driver::sendControlEvent(*picker->segmentedRightBtn, ui::TouchUpInside);
        ASSERT_TRUE(settle());
    }

    // Taps the group `name` in the groups segment; the members screen, its
    // members answer not yet handled (the loop has not run).
    std::shared_ptr<GroupManageViewController> openGroup(const std::string& name)
    {
        auto& list = picker->groupViewController->listArray;
        for (std::size_t row = 0; row < list.size(); ++row) {
            if (list[row].at("name").string() == name)
                ui::ScreenDriver::selectRow(*picker->groupViewController->tableView, { 0, static_cast<int>(row) });
        }
        return std::dynamic_pointer_cast<GroupManageViewController>(navigation->viewControllers().back());
    }

    // A stored group with its stored members (name, number), on the
    // server too with `serverMembers`.
    void storeGroup(int id, const std::string& name, const std::vector<std::pair<std::string, std::string>>& members,
                    const std::vector<std::pair<std::string, std::string>>& serverMembers)
    {
        InviteDataHandle::insertWithNameName(id, name);
        for (const auto& [member, number] : members)
            InviteDataHandle::insertGroupPersonWithGroup_idNumberDisplay_name(id, number, member);
        groups.addGroup({ id, name, serverMembers });
    }

    // The names of a list's rows, section by section.
    static Names listed(const IndexedContactList& list)
    {
        Names out;
        for (const std::string& key : list.sortedKeys()) {
            for (const auto& row : list.groupedRows().at(key))
                out.push_back(row->at(IndexedContactList::kNameKey).string());
        }
        return out;
    }

    // (display_name, number) of a group's stored members, by name.
    static std::vector<std::pair<std::string, std::string>> members(int groupId)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& row : InviteDataHandle::getGroupPersonsWithGroup_id(groupId))
            out.emplace_back(row.at("display_name").string(), row.at("number").string());
        return out;
    }

    // The path of the row showing `name`.
    static std::optional<ui::IndexPath> pathOf(const IndexedContactList& list, const std::string& name)
    {
        const int first = list.searchSection() + 1;
        for (std::size_t s = 0; s < list.sortedKeys().size(); ++s) {
            const auto& rows = list.groupedRows().at(list.sortedKeys()[s]);
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (rows[r]->at(IndexedContactList::kNameKey).string() == name)
                    return ui::IndexPath { first + static_cast<int>(s), static_cast<int>(r) };
            }
        }
        return std::nullopt;
    }

    // Taps the row of `name` in a choosing list.
    static void choose(IndexedContactList& list, ui::TableView& table, const std::string& name)
    {
        const auto path = pathOf(list, name);
        ASSERT_TRUE(path) << name;
        ui::ScreenDriver::selectRow(table, *path);
    }

    // The requests to `path` after the first `since` requests.
    std::vector<testserver::Request> requestsAfter(const std::string& path, std::size_t since = 0) const
    {
        std::vector<testserver::Request> out;
        const auto all = server.requests();
        for (std::size_t i = since; i < all.size(); ++i) {
            if (all[i].path == path)
                out.push_back(all[i]);
        }
        return out;
    }

    // (display_name, phone_number) of the "contacts" of a member request.
    static std::vector<std::pair<std::string, std::string>> sentContacts(const testserver::Request& r)
    {
        std::vector<std::pair<std::string, std::string>> out;
        Json::Value contacts;
        if (Json::Reader().parse(r.fieldValue("contacts"), contacts) && contacts.isArray()) {
            for (const Json::Value& c : contacts) {
                out.emplace_back(c.get("display_name", "").asString(), c.get("phone_number", "").asString());
                EXPECT_EQ(c.get("notice_type", 0).asInt(), 1);
                EXPECT_EQ(c.get("remind_type", 0).asInt(), 2);
            }
        }
        return out;
    }

    std::shared_ptr<SegmentedViewController> picker;
    std::shared_ptr<ui::NavigationController> navigation;
    std::vector<Utility::Toast> shownToasts;
};

} // namespace invitetest
