#pragma once
// The signed-in employee's own directory card: department, job title, mail,
// numbers (or the enterprise's call items), the work state with its period
// and, for domain accounts, the manager. It never asks for its data when it
// is made or shown: every person-detail answer of the account adapter fills
// it, from construction on. Opens the work-state editor and the manager's
// directory card. Main thread only.

#include "app/more/PersonalProfileModel.h"
#include "app/more/PersonalStatusVC.h"
#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ImageView;
}

class PersonalProfileVC : public RootViewController,
                          public ChangeStatusDelegate,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "PersonalProfileVC";
    static constexpr const char* kDepartmentLabel = "部       门:";
    static constexpr const char* kStationLabel = "职       位:";
    static constexpr const char* kMailLabel = "邮       箱:";
    static constexpr const char* kPhoneLabel = "电       话:";
    static constexpr const char* kStateLabel = "状       态:";
    static constexpr const char* kNoPhoneText = "无";
    static constexpr const char* kNormalState = "正常上班";
    static constexpr const char* kNormalStateDesc = "我在正常上班";
    static constexpr const char* kWaitingTitle = "请稍后…";
    static constexpr const char* kLoadFailed = "获取失败";
    static constexpr const char* kUpdateFailed = "更新失败";
    static constexpr const char* kUpdateSucceeded = "状态修改成功";
    static constexpr const char* kManagerNotFound = "没有查找到联系人信息";
    static constexpr const char* kProfileNotification = "PERSONALINFOR_NOTIFICATION";
    static constexpr const char* kStatusNotification = "updateUserStatus_notification";
    static constexpr double kRowHeight = 44;
    static constexpr double kManagerRowHeight = 80;
    static constexpr double kHeaderHeight = 40;

    PersonalProfileVC();
    ~PersonalProfileVC() override;

    // Deletes the signed-in user's profile cache file; a missing one is no
    // failure. False only when a file was there and stays.
    static bool removePersonalInfor();
    // The member-table code of a state text: 1 to 6, 1 for any other text.
    static int workStateCode(const std::optional<std::string>& text);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The editor's call: shows the edited state at once and waits.
    void changeStatus(const std::shared_ptr<PersonalProfileModel>& profile) override;

    // Today lies within the state's first and last day.
    bool showWorkState() const;
    // A state whose period is over shows as at work (in this screen only).
    void handleWorkState();
    void addWaitingView();
    void hiddenLoadingView();

    std::shared_ptr<PersonalProfileModel> profileModel { std::make_shared<PersonalProfileModel>() };
    const std::vector<std::string>& profileLabels() const { return m_labels; }
    bool isDomain() const { return m_bIsDomain; }
    ui::TableView* profileTableView() const { return m_table.get(); }
    // Null unless a wait is on.
    ui::ImageView* loadingView() const { return m_loadingView.get(); }
    bool managerLookupPending() const { return m_pendingManagerLookup; }
    std::uint64_t managerRequest() const { return m_managerRequest; }

    int numberOfSectionsInTableView(ui::TableView&) override { return m_bIsDomain ? 3 : 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    void getPersonalProfile(const platform::Notification& notification);
    void updateStatus(const platform::Notification& notification);
    void receiveContactsInfo(const platform::Notification& notification);
    void openManager();
    int phoneCount() const;
    void reload();

    std::vector<std::string> m_labels;
    bool m_bIsDomain { false };
    // Set by the manager-row tap, cleared by the first directory answer:
    // answers to other screens' requests are not ours.
    bool m_pendingManagerLookup { false };
    // The id of that look-up; other screens' person answers pass by.
    std::uint64_t m_managerRequest { 0 };
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::ImageView> m_loadingView;
};
