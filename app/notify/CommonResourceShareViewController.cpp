/*
 * Lists shared resources as a table of collapsible sections, with one row of detail under the open
 * one. Loading the view sends a request to the adapter, and the reply comes back as a notification
 * that rebuilds the contacts and their header views together. A tap on a header changes the open
 * flags and `_currentSection`, then reloads the table, whose callbacks read that state. Contacts
 * and headers must therefore be replaced in step. A second notification reports whether an added
 * resource was accepted, and the right button opens the upload form.
 */
#include "app/notify/CommonResourceShareViewController.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/PublicResourceEntity.h"
#include "app/notify/AnnouncementAdapter.h"
#include "app/notify/ResourceShareCell.h"
#include "app/notify/UploadResourceViewController.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "logic/core/FixedText.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"


namespace {

constexpr const char* kResourceCellId = "ResourceShareCell";
constexpr double kListToastOffset = 70;
constexpr double kListToastDuration = 1.5;
constexpr double kResultToastOffset = 80;
constexpr double kResultToastDuration = 2;

} // namespace

// Observing starts at construction, so a reply can arrive before `viewDidLoad` has made the table.
// This is why the handlers check the table pointer before reloading it.
CommonResourceShareViewController::CommonResourceShareViewController()
{
    auto& centre = platform::NotificationCenter::defaultCenter();
    centre.addObserver(this, AnnouncementAdapter::kPublicContactsNotification,
                       [this](const platform::Notification& n) { getResourceList(n); });
    centre.addObserver(this, AnnouncementAdapter::kCommitNotification,
                       [this](const platform::Notification& n) { commitPublicResBack(n); });
}

// The observers and headers hold a plain `this`. Headers are shared with the table and may outlive
// the screen, so their delegate is cleared as well.
CommonResourceShareViewController::~CommonResourceShareViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    for (const auto& header : headViewArray)
        header->delegate = nullptr;
}

// The screen has to be owned by a `shared_ptr`, because `viewDidLoad` takes a weak handle from it
// for the upload button. A null entity is accepted and leaves the title unset.
std::shared_ptr<CommonResourceShareViewController> CommonResourceShareViewController::initWithPublicResourceEntity(
    std::shared_ptr<PublicResourceEntity> entity)
{
    auto screen = std::make_shared<CommonResourceShareViewController>();
    screen->m_publicResourceEntity = std::move(entity);
    return screen;
}

void CommonResourceShareViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    const ui::Rect screen = ui::Screen::main().bounds();
    navigationLeftButton->setHidden(false);
    // The entity's children are public numbers, not contact records: the
    // sections come from the list reply alone.
    if (m_publicResourceEntity)
        setNavigationTitle(m_publicResourceEntity->resourceName());
    // The user's way to the upload form.
    navigationRightButton->setHidden(false);
    navigationRightButton->setTitle(kUploadTitle, ui::Normal);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationRightButton->addTarget(this, ui::TouchUpInside, [weak](ui::Control&, ui::ControlEvent) {
        if (auto self = std::dynamic_pointer_cast<CommonResourceShareViewController>(weak.lock()))
            self->uploadButtonClick();
    });

    commonresourceTable = std::make_shared<ui::TableView>(
        ui::Rect(0, kBarHeight, screen.width(), screen.height() - 64), ui::TableViewStyle::Plain);
    commonresourceTable->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    commonresourceTable->setSeparatorColor(ui::Color::clear());
    commonresourceTable->setBackgroundColor(ui::Color::clear());
    commonresourceTable->setBackgroundView(nullptr);
    commonresourceTable->setDataSource(this);
    commonresourceTable->setDelegate(this);
    view()->addSubview(commonresourceTable);
    // Nothing else asks for the list: without this the screen stays empty.
    publicResourceReq();
}

// Also yields "0" when nothing has been stored yet. A stamp exactly `kTimestampCapacity` long is
// still sent; one character more falls back to "0".
std::string CommonResourceShareViewController::requestTimestamp()
{
    const std::string stored = platform::UserDefaults::standard().stringForKey(AnnouncementAdapter::kResourcesTimestampKey);
    // A cut stamp would be a different time: ask for everything instead.
    if (stored.empty() || stored.size() > kTimestampCapacity)
        return "0";
    return stored;
}

void CommonResourceShareViewController::publicResourceReq()
{
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared()) {
        if (!hooks->checkNetworkIsOK())
            return;
    }
    // Comes after the network check, because the reply is what removes the overlay, and before the
    // request, so that a reply arriving at once still finds it.
    showWatingView();
    INotify::GetPublicContractsRequestStruct request {};
    logic::setFixedText(request.timestamp, requestTimestamp());
    AnnouncementAdapter::sharedAnnouncementAdapter()->getPublicContacts(request);
}

void CommonResourceShareViewController::getResourceList(const platform::Notification& notification)
{
    removeWaitingView();
    const auto& info = notification.userInfo;
    // A reply without an error code counts as success here. On an error the method returns before
    // touching the arrays, so the list already on screen stays.
    if (userInfoInt(info, "errorCode").value_or(0) != 0) {
        const std::string text = userInfoText(info, "desc").empty() ? "获取失败" : userInfoText(info, "strErrorMsg");
        Utility::showToast({ text, Utility::Toast::Edge::Top, kListToastOffset, kListToastDuration });
        return;
    }
    contactsArray.clear();
    const auto found = info.find("contacts");
    if (found != info.end() && found->second.isArray()) {
        for (const auto& contact : found->second.array()) {
            if (contact.isDictionary())
                contactsArray.push_back(contact.dictionary());
        }
    }
    if (contactsArray.empty())
        NSLOGEX("fall no any data");

    // The table may still hold the old headers until it reloads, so they are detached before being
    // dropped.
    for (const auto& header : headViewArray)
        header->delegate = nullptr;
    headViewArray.clear();
    // Headers are built from the last contact to the first, while `section` keeps the contact's
    // own index. With three contacts, table section 0 shows contact 2 and table section 2 shows
    // contact 0. The table's section number therefore indexes `headViewArray`, and
    // `header->section` indexes `contactsArray`; the two must not be mixed.
    for (int i = static_cast<int>(contactsArray.size()) - 1; i >= 0; --i) {
        auto header = std::make_shared<HeadView>(ui::Rect(0, 0, HeadView::kWidth, HeadView::kHeight));
        header->delegate = this;
        header->section = i;
        const auto title = contactsArray[std::size_t(i)].find("title");
        header->textLabel->setText(title != contactsArray[std::size_t(i)].end() && title->second.isString()
                                       ? title->second.string()
                                       : std::string());
        header->backBtn->setBackgroundImage(SkinManager::getImageWithName("box_m.png"), ui::Normal);
        header->backBtn->setBackgroundImage(SkinManager::getImageWithName("list_click_on_bg.png"), ui::Highlighted);
        header->backBtn->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
        headViewArray.push_back(std::move(header));
    }
    if (commonresourceTable)
        commonresourceTable->reloadData();
}

void CommonResourceShareViewController::commitPublicResBack(const platform::Notification& notification)
{
    // Unlike the list reply, a missing code reads as -1 and is reported as a failure.
    const bool added = userInfoInt(notification.userInfo, "iErrorCode").value_or(-1) == 0;
    Utility::showToast({ added ? "添加成功" : "添加失败", Utility::Toast::Edge::Bottom, kResultToastOffset,
                         kResultToastDuration });
}

void CommonResourceShareViewController::uploadButtonClick()
{
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared()) {
        if (!hooks->checkNetworkIsOK())
            return;
    }
    auto form = std::make_shared<UploadResourceViewController>();
    form->pShareview = this;
    if (ui::NavigationController* navigation = navigationController())
        navigation->presentViewController(form, true);
    else
        presentViewController(form, true);
}

// The pointer doubles as the "already showing" flag, so repeated requests share one overlay and
// the first reply takes it down.
void CommonResourceShareViewController::showWatingView()
{
    if (m_waitingView)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    m_waitingView = LoadingView::initWithFrame(ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight));
    view()->addSubview(m_waitingView);
}

void CommonResourceShareViewController::removeWaitingView()
{
    if (!m_waitingView)
        return;
    m_waitingView->removeFromSuperview();
    m_waitingView.reset();
}

// Expects `view.open` to hold the state from before the tap. A closed header becomes the current
// one and `reset` opens it; a tap on an open header closes them all. `_currentSection` keeps its
// value then, but no row shows because rows depend on the open flag.
void CommonResourceShareViewController::selectedWith(HeadView& view)
{
    if (!view.open) {
        _currentSection = view.section;
        reset();
        return;
    }
    for (const auto& header : headViewArray) {
        header->open = false;
        header->backImage->setImage(SkinManager::getImageWithName(HeadView::kClosedArrow));
    }
    if (commonresourceTable)
        commonresourceTable->reloadData();
}

// Recomputes the flag of each header from `_currentSection`, so opening one section closes the one
// that was open before.
void CommonResourceShareViewController::reset()
{
    for (const auto& header : headViewArray) {
        header->open = header->section == _currentSection;
        header->backImage->setImage(
            SkinManager::getImageWithName(header->open ? HeadView::kOpenArrow : HeadView::kClosedArrow));
    }
    if (commonresourceTable)
        commonresourceTable->reloadData();
}

// The pointer leads into `contactsArray` and is valid until the next reply rebuilds it, so callers
// should not keep it. It is null when the index no longer fits, as after a shorter list.
const platform::Dictionary* CommonResourceShareViewController::currentContact() const
{
    if (_currentSection < 0 || std::size_t(_currentSection) >= contactsArray.size())
        return nullptr;
    return &contactsArray[std::size_t(_currentSection)];
}

int CommonResourceShareViewController::numberOfSectionsInTableView(ui::TableView&)
{
    return static_cast<int>(headViewArray.size());
}

int CommonResourceShareViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    if (section < 0 || std::size_t(section) >= headViewArray.size())
        return 0;
    // The condition groups as (open and contact present) ? 1 : 0. The contact check keeps a row
    // from appearing when there is nothing to fill it with.
    return headViewArray[std::size_t(section)]->open && currentContact() ? 1 : 0;
}

std::shared_ptr<ui::TableViewCell> CommonResourceShareViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath&)
{
    auto cell = std::dynamic_pointer_cast<ResourceShareCell>(table.dequeueReusableCellWithIdentifier(kResourceCellId));
    if (!cell)
        cell = std::make_shared<ResourceShareCell>(ui::TableViewCellStyle::Default, kResourceCellId);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The index path is not needed: at most one section is open, and its contact is the current
    // one. Using the path's section as a contact index would pick the wrong entry because of the
    // reversed headers.
    if (const platform::Dictionary* contact = currentContact())
        cell->initCellContentView(*contact);
    return cell;
}

std::shared_ptr<ui::View> CommonResourceShareViewController::tableViewViewForHeaderInSection(ui::TableView&, int section)
{
    if (section < 0 || std::size_t(section) >= headViewArray.size())
        return nullptr;
    // The same view is handed out on each reload, which is how a header keeps its title and arrow
    // image.
    return headViewArray[std::size_t(section)];
}

double CommonResourceShareViewController::tableViewHeightForHeaderInSection(ui::TableView&, int)
{
    return kHeaderHeight;
}

// Uses the same contact as the cell, so the height matches the content that is drawn.
double CommonResourceShareViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    const platform::Dictionary* contact = currentContact();
    return contact ? ResourceShareCell::heightForCell(*contact) : 0;
}

void CommonResourceShareViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath&)
{
    table.reloadData();
}

void registerPublicResourceScreens()
{
    ui::ScreenRegistry::registerClass<CommonResourceShareViewController>(CommonResourceShareViewController::kClassName);
    ui::ScreenRegistry::registerClass<UploadResourceViewController>(UploadResourceViewController::kClassName);
}
