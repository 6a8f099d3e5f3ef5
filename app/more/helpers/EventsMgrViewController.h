#pragma once
// The events-manager helper: restores the user's events of the last 90 days
// and then the quick reminders from the server, or deletes every event and
// quick reminder on the phone with its calendar entry. The paging and the
// storing are the event and reminder adapters' work; whether a restore runs
// lives in their restoreFinished flags, so a restore outlives this screen,
// but the reminder stage is started only by a screen that sees the events
// stage end. Main thread, but for the deletion, which runs on a worker and
// keeps the screen until its last step has run on the main loop.

#include "app/more/helpers/LittleHelperViewController.h"
#include "platform/core/NotificationCenter.h"

#include <memory>

class EventsMgrViewController : public LittleHelperViewController {
public:
    static constexpr const char* kClassName = "EventsMgrViewController";
    static constexpr const char* kInstalledKey = "KLittleHelperProceedingIsInstalled";
    static constexpr const char* kIconName = "Corvela_assistant_Schedule_01.png";
    static constexpr const char* kLargeIconName = "Corvela_assistant_Schedule.png";
    static constexpr const char* kButtonImage = "Corvela_assistant_download_01.png";
    static constexpr const char* kRestoreTitle = "恢复日程";
    static constexpr const char* kDeleteTitle = "删除日程";
    static constexpr const char* kWaitingTitle = "请耐心等候...";
    static constexpr const char* kRestoreQuestion = "恢复日程可能需要较长时间，确定要恢复吗？";
    static constexpr const char* kDeleteQuestion = "删除所有日程可能需要较长时间，确定要删除吗？";
    static constexpr int kUninstallTag = 1000;
    static constexpr int kDeleteTag = 1001;
    static constexpr int kRestoreTag = 1002;
    static constexpr int kRestoreDays = 90;
    static constexpr int kPageSize = 20;

    static std::shared_ptr<EventsMgrViewController> initWithElementSuperController(
        const std::optional<platform::XmlElement>& element, const std::shared_ptr<PlugUnitViewController>& list);
    EventsMgrViewController(std::optional<platform::XmlElement> element, std::weak_ptr<PlugUnitViewController> list);
    ~EventsMgrViewController() override;

    void viewDidLoad() override;

    void resumeButtonAction();
    void deleteButtonAction();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    void restoreEvent(const platform::Notification& notification);
    void restoreShoutCut(const platform::Notification& notification);
    void startRestoreShortcut();
    void showWatingviewAction();
    void removeWaitingView();
    // The deletion's steps, in order; any thread.
    static void removeAllEvents();
    void showDeleteSuccessTips();

    const std::shared_ptr<ui::Button>& restoreButton() const { return m_restoreButton; }
    const std::shared_ptr<ui::Button>& deleteButton() const { return m_deleteButton; }
    const std::shared_ptr<ui::AlertView>& actionAlert() const { return m_actionAlert; }

protected:
    void buildHelperControls(ui::View& content) override;
    int uninstallAlertTag() const override { return kUninstallTag; }

private:
    void askFor(int tag, const char* question);
    std::shared_ptr<ui::Button> actionButton(double y, double width, const char* title);

    std::shared_ptr<ui::Button> m_restoreButton;
    std::shared_ptr<ui::Button> m_deleteButton;
    std::shared_ptr<ui::AlertView> m_actionAlert;
};
