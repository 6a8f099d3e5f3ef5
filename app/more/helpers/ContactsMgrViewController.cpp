/*
 * Runs two exchanges with the server, backup and restore, as chains of request and answer: a
 * button starts a run, each good answer triggers the next request, and endRun closes the run on
 * success and failure alike. The two share m_run, which makes each notification handler ignore
 * answers that its own run did not ask for. A backup shortens a queue of encoded contacts segment
 * by segment. A restore first takes a snapshot of the phone's numbers, then gathers every page in
 * memory and touches the address book only after the last one. The controls are stacked, each
 * placed from the frame of the one above, so they must be built in order.
 */
#include "app/more/helpers/ContactsMgrViewController.h"

#include "app/contacts/ABInterface.h"
#include "app/invite/InviteAdapter.h"
#include "app/invite/InviteDataHandle.h"
#include "app/more/helpers/HelperPictures.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

namespace {

constexpr double kTallDescriptionHeight = 60;
constexpr double kWorkButtonWidth = 293;
constexpr double kWorkButtonHeight = 51;
constexpr double kGap = 10;
constexpr double kContactsToastOffset = 60;
constexpr double kDimmed = 0.4;

void contactsToast(const std::string& text) { Utility::showToast({ text, Utility::Toast::Edge::Bottom, kContactsToastOffset, 1.5 }); }

// With no hooks installed the network counts as available, so the request goes out and its answer
// decides.
bool contactsNetworkIsOK()
{
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    return !hooks || hooks->checkNetworkIsOK();
}

// Hands both error fields to the shared helper, whose verdict ends the run. The handlers ask this
// before they read result_code, because an absent code would otherwise pass for success.
bool answerHasNetError(const platform::Dictionary& info)
{
    return Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "errorMessage"));
}

// A text whose escapes do not decode is used as it came.
std::string decodedOrRaw(const std::string& text) { return Utility::URLDecodedString(text).value_or(text); }

// As the backup screen tells a restore the address book refused.
std::string restoreFailedText()
{
    return Utility::getDeviceSystemVersion() >= 6.0 ? "恢复失败、请打开通讯录访问权限!" : "恢复失败!";
}

// Removes one occurrence at most and leaves the text alone when the part is not in it. Callers
// that want two removed call it twice.
void eraseFirst(std::string& text, std::string_view part)
{
    if (const auto at = text.find(part); at != std::string::npos)
        text.erase(at, part.size());
}

} // namespace

ContactsMgrViewController::ContactsMgrViewController(std::optional<platform::XmlElement> element,
                                                     std::weak_ptr<PlugUnitViewController> list)
    : LittleHelperViewController(std::move(element), std::move(list), kInstalledKey, kIconName, kLargeIconName)
{
}

std::shared_ptr<ContactsMgrViewController> ContactsMgrViewController::initWithElementSuperController(
    const std::optional<platform::XmlElement>& element, const std::shared_ptr<PlugUnitViewController>& list)
{
    return std::make_shared<ContactsMgrViewController>(element, list);
}

// The observers registered in viewDidLoad capture a bare this, so they have to be gone before the
// object is.
ContactsMgrViewController::~ContactsMgrViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::string ContactsMgrViewController::backupDateText()
{
    // A missing value, one that is not a string and an empty string all count as no backup yet.
    // buildHelperControls applies the same test to decide whether restore is enabled, so the two
    // should change together.
    const platform::Value date = platform::UserDefaults::standard().objectForKey(kBackupDateKey);
    if (date.isString() && !date.string().empty())
        return "上一次备份时间: " + date.string();
    return "上一次备份时间: 未备份.";
}

std::string ContactsMgrViewController::cleanNumber(std::string number)
{
    // The prefix goes first, while its digits are still next to the plus sign. For example "+86
    // 138-0013-8000" becomes " 138-0013-8000", then loses both hyphens and the space to give
    // "13800138000".
    eraseFirst(number, "+86");
    for (std::string_view part : { "-", "(", ")", " " }) {
        // Two passes per mark: "1-2-3-4" would come out as "123-4", with the third hyphen kept.
        eraseFirst(number, part);
        eraseFirst(number, part);
    }
    return number;
}

// Builds a centred button with an icon and two lines of text, but neither adds it to a view nor
// gives it an action; the caller does both. On a screen 320 wide, x is (320 - 293) / 2 = 13.5.
std::shared_ptr<ui::Button> ContactsMgrViewController::workButton(double y, const char* icon, const char* title,
                                                                  const char* line)
{
    const double width = ui::Screen::main().bounds().width();
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom,
                                               ui::Rect { (width - kWorkButtonWidth) / 2, y, kWorkButtonWidth, kWorkButtonHeight });
    button->setBackgroundImage(helperpictures::skinImage(kButtonImage));

    auto image = std::make_shared<ui::ImageView>(ui::Rect { 20, 5, 40, 41 });
    image->setImage(helperpictures::skinImage(icon));
    // The icon and both labels lie on top of the button, so they give up touches to let a tap
    // anywhere on it reach the button itself.
    image->setUserInteractionEnabled(false);
    button->addSubview(image);

    auto heading = std::make_shared<ui::Label>(ui::Rect { 75, 6, 200, 22 });
    heading->setBackgroundColor(ui::Color::clear());
    heading->setFont(ui::Font::boldSystem(17));
    heading->setText(title);
    heading->setUserInteractionEnabled(false);
    button->addSubview(heading);

    // Starts at 28, exactly where the heading ends (6 + 22), and ends at 46, level with the icon's
    // bottom edge (5 + 41).
    auto detail = std::make_shared<ui::Label>(ui::Rect { 75, 28, 200, 18 });
    detail->setBackgroundColor(ui::Color::clear());
    detail->setFont(ui::Font::system(13));
    detail->setTextColor(ui::Color::fromRGB255(90, 90, 90));
    detail->setText(line);
    detail->setUserInteractionEnabled(false);
    button->addSubview(detail);
    return button;
}

void ContactsMgrViewController::buildHelperControls(ui::View& content)
{
    const double width = ui::Screen::main().bounds().width();
    ui::Rect description = descriptionView()->frame();
    // The new height is set in the local copy too, and the label below is placed from that copy.
    // With the description ending at D, the label starts at D + 5, backup at D + 35, restore at D
    // + 96 and the note at D + 157.
    description.size.height = kTallDescriptionHeight;
    descriptionView()->setFrame(description);

    m_backupDateLabel = std::make_shared<ui::Label>(ui::Rect { 16, description.maxY() + 5, 250, 20 });
    m_backupDateLabel->setBackgroundColor(ui::Color::clear());
    m_backupDateLabel->setFont(ui::Font::system(12));
    m_backupDateLabel->setText(backupDateText());
    content.addSubview(m_backupDateLabel);

    m_backupButton = workButton(m_backupDateLabel->frame().maxY() + kGap, kUploadIcon, "备份", "上传手机通讯录到云端");
    m_backupButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { bkButtonAction(); });
    content.addSubview(m_backupButton);

    m_restoreButton = workButton(m_backupButton->frame().maxY() + kGap, kDownloadIcon, "恢复", "下载云端通讯录到手机");
    m_restoreButton->addTarget(this, ui::TouchUpInside,
                               [this](ui::Control&, ui::ControlEvent) { resumeButtonAction(); });
    content.addSubview(m_restoreButton);
    const platform::Value date = platform::UserDefaults::standard().objectForKey(kBackupDateKey);
    // Needs m_restoreButton, so it comes after the button is made. Until a backup date is stored
    // the button is dimmed and takes no taps.
    setRestoreEnabled(date.isString() && !date.string().empty());

    m_noteView = std::make_shared<ui::TextView>(
        ui::Rect { kGap, m_restoreButton->frame().maxY() + kGap, width - 2 * kGap, 50 });
    m_noteView->setFont(ui::Font::system(14));
    m_noteView->setEditable(false);
    m_noteView->setShowsVerticalScrollIndicator(false);
    m_noteView->setBackgroundColor(ui::Color::clear());
    m_noteView->setText(kNoteText);
    content.addSubview(m_noteView);
}

// Reads the note's frame, so it depends on buildHelperControls having run. The note is 50 high,
// which puts the uninstall button 60 below the note's top.
void ContactsMgrViewController::didBuildHelperView(bool)
{
    // Here the uninstall button follows the note and has no pressed plate.
    ui::Button& uninstall = *uninstallButton();
    const double width = ui::Screen::main().bounds().width();
    uninstall.setFrame({ (width - kUninstallWidth) / 2, m_noteView->frame().maxY() + kGap, kUninstallWidth,
                         kUninstallHeight });
    uninstall.setBackgroundImage(nullptr, ui::Highlighted);
}

void ContactsMgrViewController::viewDidLoad()
{
    // The base class loads first; only then do answers start to arrive at this screen.
    LittleHelperViewController::viewDidLoad();
    auto& centre = platform::NotificationCenter::defaultCenter();
    centre.addObserver(this, InviteAdapter::kBackupContactsNotification,
                       [this](const platform::Notification& n) { backupContacts(n); });
    centre.addObserver(this, InviteAdapter::kRestoreContactsNotification,
                       [this](const platform::Notification& n) { restoreContacts(n); });
}

// Alpha only changes the look; switching off interaction is what blocks the tap. Both are set
// together so that the button never looks different from how it behaves.
void ContactsMgrViewController::setRestoreEnabled(bool enabled)
{
    m_restoreButton->setAlpha(enabled ? 1.0 : kDimmed);
    m_restoreButton->setUserInteractionEnabled(enabled);
}

void ContactsMgrViewController::translucentViewAction() { showWaitingOverlay(kWaitingTitle, kBarHeight); }

void ContactsMgrViewController::removeWaitingView() { hideWaitingOverlay(); }

// The single way out of a run. m_run is cleared first, so a late answer is ignored from then on.
// An empty text ends the run without a toast, as the network error branches do.
void ContactsMgrViewController::endRun(const std::string& text)
{
    m_run = Run::None;
    removeWaitingView();
    if (!text.empty())
        contactsToast(text);
}

// Backup.

void ContactsMgrViewController::bkButtonAction()
{
    NSLOGEX("备份通讯录。");
    if (!contactsNetworkIsOK())
        return;
    // The overlay goes up before the contacts are read and stays through all segments; endRun
    // takes it down.
    translucentViewAction();
    m_backupArray.clear();
    // The backup's own form: each text percent-encoded once; the module
    // encodes the whole list once more as a form value.
    for (const InviteDataHandle::ContactRecord& contact : InviteDataHandle::selectAllContactRecords())
        m_backupArray.push_back({ Utility::URLEncodedString(contact.userName),
                                  Utility::URLEncodedString(contact.phoneNumber) });
    // One id is made per run and sent with every segment, which ties the segments together as one
    // book. A retry after a failure starts again with a new id and a freshly read list.
    UUIDString = Utility::generateUuidString();
    m_index = 0;
    // Must be set before backupAction: with no contacts that call ends the run at once, and
    // setting the state afterwards would leave it stuck on Backup.
    m_run = Run::Backup;
    backupAction();
}

// Sends the next segment, at most twenty contacts, and returns; backupContacts calls it again once
// the answer is good. With 45 contacts the segments hold 20, 20 and 5 and carry the indexes 1, 2
// and 3.
void ContactsMgrViewController::backupAction()
{
    sectionCount = kSectionCount;
    ++m_index;
    if (m_backupArray.empty()) {
        // The index has already been raised, so 1 means the first call of the run: there was
        // nothing to back up at all.
        if (m_index == 1)
            endRun("备份的通讯录为空!");
        return;
    }
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(sectionCount), m_backupArray.size());
    // The segment is copied out before the queue is cut. What stays in m_backupArray is exactly
    // what is still unsent, and backupContacts relies on that to tell whether the run is over.
    const std::vector<Entry> segment(m_backupArray.begin(), m_backupArray.begin() + static_cast<std::ptrdiff_t>(count));
    m_backupArray.erase(m_backupArray.begin(), m_backupArray.begin() + static_cast<std::ptrdiff_t>(count));
    InviteAdapter::sharedInviteAdapter()->addressBookSegment(UUIDString, m_index, segment, count);
}

void ContactsMgrViewController::backupContacts(const platform::Notification& notification)
{
    // The contacts backup screen's answers come here too.
    if (m_run != Run::Backup)
        return;
    const platform::Dictionary& info = notification.userInfo;
    if (answerHasNetError(info)) {
        endRun("");
        return;
    }
    // This screen's answers read an absent code as 0.
    switch (userInfoInt(info, "result_code").value_or(0)) {
    case 0:
        // An answer without a date keeps the last good one.
        if (const auto date = Utility::dateFromUTCString(userInfoText(info, "date")))
            platform::UserDefaults::standard().setObjectForKey(platform::Value(*date), kBackupDateKey);
        // A good answer with contacts left only moves the run on. The label, the restore button
        // and the toast wait for the answer to the last segment.
        if (!m_backupArray.empty()) {
            backupAction();
            return;
        }
        m_backupDateLabel->setText(backupDateText());
        setRestoreEnabled(true);
        endRun("备份成功!");
        return;
    case 3:
        endRun("备份的通讯录为空!");
        return;
    case 5:
        endRun("已经备份过了!");
        return;
    case 6:
        endRun("参数错误!");
        return;
    default:
        endRun("备份失败!");
        return;
    }
}

// Restore.

void ContactsMgrViewController::resumeButtonAction()
{
    NSLOGEX("恢复通讯录。");
    if (!contactsNetworkIsOK())
        return;
    translucentViewAction();
    // The phone's numbers are read once, before the first request, and every restored contact is
    // later checked against this snapshot.
    selectContact();
    m_restoreContactsArray.clear();
    // Paging state, gathered contacts and page index belong together and are all reset, so nothing
    // from an earlier run counts in this one.
    m_restorePaging.reset();
    restoreIndex = 0;
    m_run = Run::Restore;
    restoreAction();
}

void ContactsMgrViewController::selectContact()
{
    m_nameAndnumberArray.clear();
    ABInterface book;
    for (const ABInterface::Record& person : book.allContacts()) {
        const ABInterface::MultiValue phones = ABInterface::phone(person);
        const std::optional<std::string> first = ABInterface::personPhone(phones, 0);
        // People without a phone number are left out, since the snapshot serves only to match
        // numbers.
        if (!first)
            continue;
        const std::string firstName = ABInterface::personName(person).value_or("");
        const std::string lastName = ABInterface::lastName(person).value_or("");
        // Family name first, with no space between. Someone with neither name is listed under the
        // number as the phone stores it, before cleaning.
        std::string name = lastName + firstName;
        if (name.empty())
            name = *first;
        m_nameAndnumberArray.push_back({ std::move(name), cleanNumber(*first) });
    }
}

void ContactsMgrViewController::restoreAction()
{
    // Raised before use, so the first page is asked for with sync_id 1.
    ++restoreIndex;
    IInvite::AddressBookRestoreRequestStruct request;
    request.sync_id = restoreIndex;
    InviteAdapter::sharedInviteAdapter()->addressBookRestor(request);
}

// Collects one page and then either asks for the next or finishes. Because nothing is inserted
// until the last page, an error on a later page drops the earlier ones and leaves the address book
// as it was.
void ContactsMgrViewController::restoreContacts(const platform::Notification& notification)
{
    if (m_run != Run::Restore)
        return;
    const platform::Dictionary& info = notification.userInfo;
    if (answerHasNetError(info)) {
        endRun("");
        return;
    }
    const long long result = userInfoInt(info, "result_code").value_or(0);
    if (result == 3) {
        endRun("没有要恢复的通讯录!");
        return;
    }
    if (result != 0) {
        endRun("恢复通讯录失败!");
        return;
    }
    m_restorePaging.beginPage();
    // A missing list, or one that is not an array, is treated as an empty page rather than an
    // error.
    if (auto found = info.find("zumetData"); found != info.end() && found->second.isArray()) {
        for (const platform::Value& each : found->second.array()) {
            if (!each.isDictionary())
                continue;
            Entry entry { decodedOrRaw(userInfoText(each.dictionary(), "name")),
                          decodedOrRaw(userInfoText(each.dictionary(), "phone_number")) };
            // The paging object sees the entry before it is moved into the list; the other order
            // would hand it emptied strings.
            if (m_restorePaging.add(entry.name, entry.phone))
                m_restoreContactsArray.push_back(std::move(entry));
        }
    }
    // A page that brings nothing new, the page cap or a list that reached
    // the total ends the download; asking on might never end.
    if (m_restorePaging.asksForMore(userInfoInt(info, "total").value_or(0))) {
        restoreAction();
        return;
    }
    // What was added is kept and listed whether or not every contact was.
    const bool allAdded = insertContactToABAddressBook();
    platform::NotificationCenter::defaultCenter().post(kRestoreNotification);
    endRun(allAdded ? "恢复完成!" : restoreFailedText());
}

// Goes through all gathered contacts even after a refusal. Entries without a name or number, and
// those already known, are skipped and do not turn the result false.
bool ContactsMgrViewController::insertContactToABAddressBook()
{
    bool allAdded = true;
    for (const Entry& entry : m_restoreContactsArray) {
        if (entry.name.empty() || entry.phone.empty())
            continue;
        // Only the number decides, by exact text; a contact whose name differs but whose number
        // matches is not added again.
        const bool known = std::any_of(m_nameAndnumberArray.begin(), m_nameAndnumberArray.end(),
                                       [&](const Entry& phone) { return phone.phone == entry.phone; });
        if (known)
            continue;
        if (!ABInterface::insertContactToAddressBookWithNamePhone(entry.name, entry.phone)) {
            NSLOGEX("恢复联系人错误!");
            allAdded = false;
        }
    }
    return allAdded;
}
