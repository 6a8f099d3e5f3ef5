#pragma once
// The contacts-manager helper: backs the saved contacts (the invitation
// screens' local contacts table) up to the server in segments of twenty
// under one new book id, and restores the latest backup into the phone's
// address book, adding only the numbers no phone contact has as its first
// number. The backup's form is the contacts backup screen's, so either
// screen restores the other's: each name and number percent-encoded once.
// The screen acts on backup and restore answers only while a run of its
// own is under way. Main thread only.

#include "app/invite/InviteAdapter.h"
#include "app/invite/RestorePaging.h"
#include "app/more/helpers/LittleHelperViewController.h"
#include "platform/core/NotificationCenter.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ContactsMgrViewController : public LittleHelperViewController {
public:
    static constexpr const char* kClassName = "ContactsMgrViewController";
    static constexpr const char* kInstalledKey = "KLittleHelperContactIsInstalled";
    static constexpr const char* kIconName = "Corvela_assistant_Notice_01.png";
    static constexpr const char* kLargeIconName = "Corvela_assistant_Notice.png";
    static constexpr const char* kButtonImage = "Corvela_assistant_download_01.png";
    static constexpr const char* kUploadIcon = "Corvela_assistant_Upload.png";
    static constexpr const char* kDownloadIcon = "Corvela_assistant_Download.png";
    static constexpr const char* kBackupDateKey = "BackupDate";
    static constexpr const char* kRestoreNotification = "RESTORE_NOTIFICATION";
    static constexpr const char* kWaitingTitle = "处理中...";
    static constexpr const char* kNoteText = "     您的通讯录将以加密形式保存在服务器上，不做其他任何用途。";
    static constexpr int kSectionCount = 20;

    enum class Run { None, Backup, Restore };

    // A contact as it travels: name and number.
    using Entry = InviteAdapter::BackupContact;

    static std::shared_ptr<ContactsMgrViewController> initWithElementSuperController(
        const std::optional<platform::XmlElement>& element, const std::shared_ptr<PlugUnitViewController>& list);
    ContactsMgrViewController(std::optional<platform::XmlElement> element, std::weak_ptr<PlugUnitViewController> list);
    ~ContactsMgrViewController() override;

    void viewDidLoad() override;

    // The label's text for the stored "BackupDate".
    static std::string backupDateText();
    // Drops the first "+86", then at most two of each of "-", "(", ")" and " ".
    static std::string cleanNumber(std::string number);

    void bkButtonAction();
    void backupAction();
    void backupContacts(const platform::Notification& notification);
    void resumeButtonAction();
    void selectContact();
    void restoreAction();
    void restoreContacts(const platform::Notification& notification);
    // Adds the restored contacts the phone lacks, each saved on its own; a
    // refused one is logged and the rest still go in. False when any was
    // refused.
    bool insertContactToABAddressBook();
    void translucentViewAction();
    void removeWaitingView();

    Run run() const { return m_run; }
    const std::shared_ptr<ui::Label>& backupDateLabel() const { return m_backupDateLabel; }
    const std::shared_ptr<ui::Button>& backupButton() const { return m_backupButton; }
    const std::shared_ptr<ui::Button>& restoreButton() const { return m_restoreButton; }
    const std::shared_ptr<ui::TextView>& noteView() const { return m_noteView; }
    // The phone's people read at the start of a restore: display name and
    // cleaned first number.
    const std::vector<Entry>& nameAndnumberArray() const { return m_nameAndnumberArray; }

protected:
    void buildHelperControls(ui::View& content) override;
    void didBuildHelperView(bool installed) override;

private:
    std::shared_ptr<ui::Button> workButton(double y, const char* icon, const char* title, const char* line);
    void setRestoreEnabled(bool enabled);
    // Ends the run: the overlay goes, then the toast when there is one.
    void endRun(const std::string& toast);

    Run m_run { Run::None };
    std::shared_ptr<ui::Label> m_backupDateLabel;
    std::shared_ptr<ui::Button> m_backupButton;
    std::shared_ptr<ui::Button> m_restoreButton;
    std::shared_ptr<ui::TextView> m_noteView;

    std::vector<Entry> m_backupArray; // percent-encoded, as sent
    std::string UUIDString;
    int m_index { 0 };
    int sectionCount { kSectionCount };

    std::vector<Entry> m_restoreContactsArray; // decoded
    int restoreIndex { 0 };
    RestorePaging m_restorePaging;
    std::vector<Entry> m_nameAndnumberArray;
};
