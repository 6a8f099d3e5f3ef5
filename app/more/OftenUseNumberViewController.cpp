/*
 * Feeds a paged table from notification answers and opens a card or a deeper list on tap. A
 * request starts in getCategorysDetail(), which raises m_requesting, and ends in getCategory(),
 * which clears it and decides what the answer was for. A set m_thePublicResourceEntity means a
 * tapped category is being opened; otherwise the entries are appended to m_dataArray. Building the
 * cell of the last row schedules askNextPage(), so paging is driven by the table itself. m_page is
 * the page being asked for, m_pageReceived the last one that arrived, and a failure sets the first
 * back to the second.
 */
#include "app/more/OftenUseNumberViewController.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/contacts/PhoneNumberEntity.h"
#include "app/more/MoreAdapter.h"
#include "app/contacts/OftenUseNumberDetailView.h"
#include "app/more/PublicNumberPaging.h"
#include "app/more/PublicPhoneContactsViewController.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kCellId = "PublicNumberCell";
const ui::Color kGrey { 0.4, 0.4, 0.4, 1 };
// The index fixes the group: title i gets tag kFilterButtonTagBase + 1 + i, so the first button
// has tag 1001 and yields type 1 and condition key "1". Reordering the titles alone would attach
// them to the wrong groups.
const char* const kFilterTitles[] = { "地区", "类别", "来源" };

using publicnumbers::entriesOf;
using publicnumbers::integerOf;

} // namespace

// Observing starts with the object and not with its view, so an answer is still taken in while the
// view is unloaded; the table pointer is checked before each reload for that reason.
OftenUseNumberViewController::OftenUseNumberViewController()
{
    platform::NotificationCenter::defaultCenter().addObserver(this, MoreAdapter::kPhoneNumberNotification,
        [this](const platform::Notification& notification) { getCategory(notification); });
}

// The observer's lambda holds a bare this, so it has to be gone before the object is.
OftenUseNumberViewController::~OftenUseNumberViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

double OftenUseNumberViewController::returnHightWithPublicResourceEntity(const PublicResourceEntity& entity)
{
    return OftenUseNumberDetailView::contentHeight(entity);
}

void OftenUseNumberViewController::loadView()
{
    RootViewController::loadView();
}

void OftenUseNumberViewController::viewDidLoad()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    const double w = screen.width();
    const double h = screen.height();
    view()->setBackgroundColor(ui::Color::fromPatternImage(SkinManager::getImageWithName("publicPhone_cell_bg.png")));
    navigationLeftButton->setHidden(false);
    setNavigationTitle(kTitle);
    auto backdrop = std::make_shared<ui::View>(ui::Rect(0, kBarHeight, w, h));
    backdrop->setBackgroundColor(ui::Color::fromRGB255(232, 232, 232));
    view()->addSubview(backdrop);

    // The entries a view unload left keep their place in the paging.
    m_page = std::max(1, m_pageReceived);
    m_thePublicResourceEntity = nullptr;

    filterBar = std::make_shared<ui::View>(ui::Rect(0, kBarHeight, w, 44));
    filterBar->setBackgroundColor(ui::Color::clear());
    filterBar->setHidden(true);
    // Three buttons of 92 take 276, and the rest is split into four equal gaps. At a width of 320
    // the gap is 11 and the buttons start at 11, 114 and 217, the last one ending at 309.
    const double gap = (w - 276) / 4;
    for (int i = 0; i < 3; ++i) {
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(gap + (92 + gap) * i, 6, 92, 32));
        button->setTag(kFilterButtonTagBase + 1 + i);
        button->setTitle(kFilterTitles[i], ui::Normal);
        button->titleLabel().setFont(ui::Font::system(13));
        button->titleLabel().setLineBreakMode(ui::LineBreakMode::TruncateTail);
        button->setTitleColor(ui::Color::black(), ui::Normal);
        button->setBackgroundImage(SkinManager::getImageWithName("public_button.png"), ui::Normal);
        button->setBackgroundImage(SkinManager::getImageWithName("public_button_down.png"), ui::Highlighted);
        button->addTarget(this, ui::TouchUpInside, [this](ui::Control& control, ui::ControlEvent) {
            if (auto* tapped = dynamic_cast<ui::Button*>(&control))
                typeButtonClick(*tapped);
        });
        filterBar->addSubview(button);
    }

    // The status bar's height is taken off the table's height only while the bar is shown, so that
    // the last row isn't pushed below the screen.
    const double statusBar = ui::Application::shared().isStatusBarHidden() ? 0 : 20;
    m_listView = std::make_shared<ui::TableView>(ui::Rect(0, kBarHeight, w, h - kBarHeight - statusBar),
        ui::TableViewStyle::Plain);
    m_listView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_listView->setBackgroundColor(ui::Color::clear());
    m_listView->setDataSource(this);
    m_listView->setDelegate(this);
    view()->addSubview(m_listView);
    // Added after the table because both start at kBarHeight: once shown, the bar has to lie above
    // the rows.
    view()->addSubview(filterBar);

    preloadCategories();
}

// Makes sure the category tree is in the shared store. A filled tree is reused as long as no
// request for it is running; with a request already running only the waiting view is shown, and no
// second one is sent.
void OftenUseNumberViewController::preloadCategories()
{
    auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    if (!store)
        return;
    // True means that no category request is running; the completeRequestWithResultType(false,
    // ...) call below marks one as running.
    const bool idle = store->getRequestStatus(EnterPriseGetContactsStruct::PublicResourceRequest);
    const auto& root = store->publicResourceStruct();
    if (root && root->detailArray() && !root->detailArray()->empty() && idle)
        return;
    addWaitingView();
    if (!idle)
        return;
    // Marked before it goes out: an answer may come back at once.
    store->completeRequestWithResultType(false, EnterPriseGetContactsStruct::PublicResourceRequest);
    MoreAdapter::sharedMoreAdapter()->orgPublicResCategory("0");
}

// Coming back from a pushed list keeps the loaded rows. Only an empty screen with nothing
// outstanding asks again, so a first page that failed is retried on the next visit.
void OftenUseNumberViewController::viewWillAppear(bool)
{
    if (m_dataArray.empty() && !m_requesting)
        getCategorysDetail({});
}

void OftenUseNumberViewController::viewDidUnload()
{
    // Only view objects are dropped. The entries, the page counters and m_requesting stay, and
    // viewDidLoad() goes on from them.
    m_listView.reset();
    m_waitingView.reset();
    filterBar.reset();
    // A bare pointer to a button that filterBar owned, so it must not outlive the bar.
    m_theButton = nullptr;
}

// Callers set m_page or m_thePublicResourceEntity beforehand, because the page is chosen from
// them: a tapped category starts at page 1, the screen's own list uses m_page. While the flag is
// up, a last row built during the reload schedules nothing.
void OftenUseNumberViewController::getCategorysDetail(const std::vector<std::shared_ptr<PublicResourceEntity>>& list)
{
    // Everything of the screen is set before the request goes: its answer
    // may arrive before the call returns.
    m_requesting = true;
    if (m_listView)
        m_listView->reloadData();
    addWaitingView();
    publicnumbers::requestPage(m_thePublicResourceEntity ? 1 : m_page, list);
}

void OftenUseNumberViewController::getCategory(const platform::Notification& notification)
{
    // Answers carry no mark of the screen that asked: one that comes while
    // this screen asked nothing belongs to another.
    if (!m_requesting)
        return;
    // Cleared before the rows are reloaded further down: the new last row may schedule the next
    // page while its cell is built, and scheduleNextPage() refuses as long as a request counts as
    // outstanding.
    m_requesting = false;
    removeWaitingView();
    const platform::Dictionary& info = notification.userInfo;
    const int requested = m_page;
    // A page that did not arrive is asked for again.
    const auto failed = [this] { m_page = std::max(1, m_pageReceived); };
    if (integerOf(info, "iErrorCode") != 0) {
        // The tapped category is forgotten on failure, or the next page of the screen's own list
        // would be taken for its children.
        m_thePublicResourceEntity = nullptr;
        failed();
        ui::Toast::show(userInfoText(info, "RequstResultDesc").empty() ? kFailedText : userInfoText(info, "strErrorMsg"),
            ui::ToastPosition::Top, 70);
        return;
    }
    auto entries = entriesOf(info);
    if (entries.empty()) {
        m_thePublicResourceEntity = nullptr;
        ui::Toast::show(kNoDataText, ui::ToastPosition::Top, 70);
        if (userInfoResultCode(info, "RequstResultCode") != 0) {
            failed();
        } else {
            // The server has nothing beyond what is shown: paging ends.
            m_page = std::max(1, m_pageReceived);
            m_pageMax = std::min(m_pageMax, m_page);
        }
        return;
    }
    // The move empties the member, so the next answer counts as a page of this screen again. The
    // entries become the category's children, and the pushed list gets the answer's page numbers
    // while this screen's own counters stay as they were.
    if (auto category = std::move(m_thePublicResourceEntity)) {
        category->setDetailArray(PublicResourceEntity::Children(entries.begin(), entries.end()));
        auto list = PublicPhoneContactsViewController::initWithPublicResourceEntity(category);
        list->m_pageMax = integerOf(info, "total_pages");
        list->m_page = integerOf(info, "cur_page");
        if (ui::NavigationController* navigation = navigationController())
            navigation->pushViewController(list, true);
        return;
    }
    // An answer without a positive "cur_page" counts as the page that was asked for.
    const int page = integerOf(info, "cur_page") > 0 ? integerOf(info, "cur_page") : requested;
    // Without this check a repeated page would append its entries twice. With pages up to 2 shown,
    // another answer for page 2 is dropped and page 3 is taken. An empty list takes whichever page
    // comes.
    if (!m_dataArray.empty() && page <= m_pageReceived)
        return; // a page that is shown already
    m_pageMax = integerOf(info, "total_pages");
    m_page = page;
    m_pageReceived = page;
    m_dataArray.insert(m_dataArray.end(), entries.begin(), entries.end());
    if (m_listView)
        m_listView->reloadData();
}

void OftenUseNumberViewController::addWaitingView() { publicnumbers::showOverlay(*this, m_waitingView); }

void OftenUseNumberViewController::removeWaitingView() { publicnumbers::hideOverlay(m_waitingView); }

// The chosen entries in the order of their group keys, as the map sorts them; a group without a
// choice adds no condition.
std::vector<std::shared_ptr<PublicResourceEntity>> OftenUseNumberViewController::conditions() const
{
    std::vector<std::shared_ptr<PublicResourceEntity>> out;
    for (const auto& [group, entry] : m_conditionArray)
        if (entry)
            out.push_back(entry);
    return out;
}

// Several cells may ask during one layout, but m_nextPageScheduled lets a single call through
// until askNextPage() has run.
void OftenUseNumberViewController::scheduleNextPage()
{
    if (m_requesting || m_nextPageScheduled)
        return;
    m_nextPageScheduled = true;
    publicnumbers::onNextPass(*this, &OftenUseNumberViewController::askNextPage);
}

void OftenUseNumberViewController::askNextPage()
{
    m_nextPageScheduled = false;
    // Checked again because things may have changed since the cell asked: a tap on a category may
    // have sent a request in the meantime, or the last page may have been reached.
    if (m_requesting || m_page >= m_pageMax)
        return;
    m_page += 1;
    // Marks the request as one for this screen's list, so that getCategorysDetail() uses m_page
    // and the answer is appended.
    m_thePublicResourceEntity = nullptr;
    getCategorysDetail(conditions());
}

// Remembers the button, since the choice that comes back doesn't say which group it belongs to;
// setThePublicNumberSelectCondition() works that out from the button's tag.
void OftenUseNumberViewController::typeButtonClick(ui::Button& button)
{
    m_theButton = &button;
    const int type = button.tag() - kFilterButtonTagBase;
    auto list = PublicNumberSelectConditionViewController::initWithType(type);
    // The group's earlier choice goes before the list opens. A choice that comes back as plain
    // text only changes the title, and the group then adds no condition.
    m_conditionArray.erase(std::to_string(type));
    list->setDelegate(this);
    if (ui::NavigationController* navigation = navigationController())
        navigation->pushViewController(list, true);
}

// Text is used as a title only, while an entry is also stored as the group's condition. Either way
// the loaded rows no longer fit the filter, so the list starts over.
void OftenUseNumberViewController::setThePublicNumberSelectCondition(const platform::Value& choice)
{
    std::string title;
    if (choice.isString()) {
        title = choice.string();
    } else if (auto entry = choice.objectAs<PublicResourceEntity>(); entry && m_theButton) {
        m_conditionArray[std::to_string(m_theButton->tag() - kFilterButtonTagBase)] = entry;
        title = entry->resourceName();
    }
    if (m_theButton) {
        m_theButton->setTitle(title, ui::Normal);
        m_theButton->setTitle(title, ui::Highlighted);
    }
    m_page = 1;
    m_pageMax = 0;
    // Back to 0 together with m_page: if the new first page fails, getCategory() falls back to
    // page 1 and not to a page of the former list.
    m_pageReceived = 0;
    m_thePublicResourceEntity = nullptr;
    m_dataArray.clear();
    getCategorysDetail(conditions());
}

int OftenUseNumberViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return int(m_dataArray.size());
}

double OftenUseNumberViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> OftenUseNumberViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    const double w = ui::Screen::main().bounds().width();
    auto cell = table.dequeueReusableCellWithIdentifier(kCellId);
    // Subviews are created once for each cell and found again by tag after reuse. Whatever depends
    // on the row must therefore be set below this block, on every call.
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellId);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        auto background = std::make_shared<ui::View>(ui::Rect(0, 0, w, kRowHeight));
        background->setBackgroundColor(
            ui::Color::fromPatternImage(SkinManager::getImageWithName("publicPhone_cell_bg.png")));
        cell->setBackgroundView(background);
        auto name = std::make_shared<ui::Label>(ui::Rect(10, 5, 280, 25));
        name->setTag(kNameTag);
        name->setFont(ui::Font::boldSystem(16));
        name->setTextColor(ui::Color::black());
        name->setBackgroundColor(ui::Color::clear());
        name->setTextAlignment(ui::TextAlignment::Left);
        cell->contentView().addSubview(name);
        auto number = std::make_shared<ui::Label>(ui::Rect(10, 30, 280, 23));
        number->setTag(kNumberTag);
        number->setFont(ui::Font::system(14));
        number->setTextColor(kGrey);
        number->setBackgroundColor(ui::Color::clear());
        number->setTextAlignment(ui::TextAlignment::Left);
        cell->contentView().addSubview(number);
        auto arrow = std::make_shared<ui::ImageView>(ui::Rect(w - 30, 21.5, 15, 15));
        arrow->setTag(kArrowTag);
        arrow->setImage(SkinManager::getImageWithName("jt_icon.png"));
        cell->contentView().addSubview(arrow);
    }
    const std::size_t row = std::size_t(path.row);
    // The conditional yields a temporary shared_ptr whose life the reference extends, so the entry
    // stays owned until the method returns. A row beyond the data gives a null entry and empty
    // labels.
    const auto& entry = row < m_dataArray.size() ? m_dataArray[row] : nullptr;
    // Stays empty unless the entry is a public number whose first child is a phone number. It is
    // written to the label even so, which clears the text a reused cell still carries.
    std::string first;
    if (entry && entry->type() == PublicResourceEntity::PublicNumber && entry->detailArray()
        && !entry->detailArray()->empty())
        if (auto item = std::dynamic_pointer_cast<PhoneNumberEntity>(entry->detailArray()->front()))
            first = item->phoneNumber();
    if (auto* name = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kNameTag)))
        name->setText(entry ? entry->resourceName() : std::string());
    if (auto* number = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kNumberTag)))
        number->setText(first);
    // With 20 rows loaded and page 1 of 3, row 19 is the one that schedules page 2.
    if (row + 1 == m_dataArray.size() && m_page < m_pageMax)
        scheduleNextPage();
    return cell;
}

void OftenUseNumberViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    // A negative row turns into a huge unsigned value, so the single bound check below covers it
    // too.
    const std::size_t row = std::size_t(path.row);
    if (row >= m_dataArray.size() || !m_dataArray[row])
        return;
    auto entry = m_dataArray[row];
    if (entry->type() == PublicResourceEntity::PublicNumber) {
        auto card = OftenUseNumberDetailView::initWithPublicResourceEntity(entry);
        card->setFatherController(this);
        card->show();
    } else if (entry->type() == PublicResourceEntity::Category && !m_requesting) {
        // Set before the call, which reads it to ask for page 1, and kept until the answer fills
        // its children.
        m_thePublicResourceEntity = entry;
        getCategorysDetail({ entry });
    }
}

void registerPublicNumberScreens()
{
    ui::ScreenRegistry::registerClass<OftenUseNumberViewController>(OftenUseNumberViewController::kClassName);
    // Reached by name only: the category group's values, with no delegate.
    ui::ScreenRegistry::registerFactory(PublicNumberSelectConditionViewController::kClassName,
        [] { return PublicNumberSelectConditionViewController::initWithType(2); });
    // These two screens come from init functions, hence the factories. The stored category is
    // looked up when the factory runs and not at registration.
    ui::ScreenRegistry::registerFactory(PublicPhoneContactsViewController::kClassName,
        [] { return PublicPhoneContactsViewController::initWithFirstStoredCategory(); });
}
