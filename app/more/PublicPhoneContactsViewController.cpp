/*
 * Lists a category's entries in a table that loads further pages as its end is reached and unfolds
 * one row at a time. A request leaves through the shared adapter and its answer returns as a
 * notification, whose entries are appended to the category's own child list, the single source of
 * the rows. Making the last row's cell schedules the next request, so the reload after an answer
 * can lead to another one. The requesting flag, the scheduled flag and the page numbers together
 * keep paging to one request at a time.
 */
#include "app/more/PublicPhoneContactsViewController.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/contacts/PhoneNumberEntity.h"
#include "app/more/MoreAdapter.h"
#include "app/contacts/OftenUseNumberDetailView.h"
#include "app/more/PublicNumberPaging.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Joins type and value in a button's title and splits them again on a press, so the titles built
// for the buttons must use this same character.
constexpr std::string_view kTitleSeparator = "：";

using publicnumbers::entriesOf;
using publicnumbers::integerOf;

// The floor of 25 leaves room even for an empty description; a text measured at 34 gives 34. Both
// the height of the unfolded area and the position of its buttons come from here, so they move
// together.
double descriptionHeight(const PublicResourceEntity& entry)
{
    const double measured = entry.resourceDesc().empty()
        ? 0
        : gfx::TextLayout::measure(entry.resourceDesc(), ui::Font::system(14), { 300, 1000 }).height;
    return std::max(25.0, measured);
}

// Walks the groups in store order and returns the first child that is a category, passing over
// groups without a usable list. The result is nullptr when the store, its root or such a child is
// absent.
std::shared_ptr<PublicResourceEntity> firstStoredCategory()
{
    auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    const auto& root = store ? store->publicResourceStruct() : nullptr;
    if (!root || !root->detailArray())
        return nullptr;
    for (const auto& child : *root->detailArray()) {
        auto group = std::dynamic_pointer_cast<PublicResourceEntity>(child);
        if (!group || !group->detailArray())
            continue;
        for (const auto& item : *group->detailArray())
            if (auto category = std::dynamic_pointer_cast<PublicResourceEntity>(item))
                return category;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<PublicPhoneContactsViewController> PublicPhoneContactsViewController::initWithPublicResourceEntity(
    std::shared_ptr<PublicResourceEntity> category)
{
    return std::make_shared<PublicPhoneContactsViewController>(std::move(category));
}

std::shared_ptr<PublicPhoneContactsViewController> PublicPhoneContactsViewController::initWithFirstStoredCategory()
{
    auto stored = firstStoredCategory();
    if (!stored)
        return initWithPublicResourceEntity(nullptr);
    // A copy: the store's own category keeps no entries.
    auto category = std::make_shared<PublicResourceEntity>(*stored);
    // The copy starts with an empty list, so its rows come from answers alone and appending them
    // leaves the store's list as it was.
    category->setDetailArray(PublicResourceEntity::Children {});
    auto screen = initWithPublicResourceEntity(category);
    // The page is set before the request, which sends m_page as it stands.
    screen->m_page = 1;
    screen->m_pageMax = 1;
    screen->getCategorysDetail({ category });
    return screen;
}

PublicPhoneContactsViewController::PublicPhoneContactsViewController(std::shared_ptr<PublicResourceEntity> category)
    : m_PublicResourceEntity(std::move(category))
{
    // Observing starts in the constructor because a request can go out before the view loads. The
    // handler captures this, so the destructor must remove the observer.
    platform::NotificationCenter::defaultCenter().addObserver(this, MoreAdapter::kPhoneNumberNotification,
        [this](const platform::Notification& notification) { getCategory(notification); });
}

PublicPhoneContactsViewController::~PublicPhoneContactsViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::vector<std::shared_ptr<PublicResourceEntity>> PublicPhoneContactsViewController::dataArray() const
{
    std::vector<std::shared_ptr<PublicResourceEntity>> rows;
    if (!m_PublicResourceEntity || !m_PublicResourceEntity->detailArray())
        return rows;
    // A child of another type stays as a null row, so that row numbers match the child list;
    // readers must check for null.
    for (const auto& child : *m_PublicResourceEntity->detailArray())
        rows.push_back(std::dynamic_pointer_cast<PublicResourceEntity>(child));
    return rows;
}

double PublicPhoneContactsViewController::returnHightWithPublicResourceEntity(const PublicResourceEntity& entry)
{
    const std::size_t items = entry.detailArray() ? entry.detailArray()->size() : 0;
    // With no description and two values this is 25 + 70 = 95, which makes the unfolded row 58 +
    // 95 = 153 points high.
    return descriptionHeight(entry) + 35.0 * double(items);
}

void PublicPhoneContactsViewController::loadView()
{
    RootViewController::loadView();
}

void PublicPhoneContactsViewController::viewDidLoad()
{
    navigationLeftButton->setHidden(false);
    setNavigationTitle(m_PublicResourceEntity ? m_PublicResourceEntity->resourceName() : std::string());
    // No row has the index -1, so the list starts with everything folded.
    m_selectIndex = -1;
    const ui::Rect screen = ui::Screen::main().bounds();
    const double statusBar = ui::Application::shared().isStatusBarHidden() ? 0 : 20;
    tbView = std::make_shared<ui::TableView>(
        ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight - statusBar), ui::TableViewStyle::Plain);
    tbView->setBackgroundColor(ui::Color::white());
    tbView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tbView->setDataSource(this);
    tbView->setDelegate(this);
    view()->addSubview(tbView);
    // A request sent before the view existed still shows its overlay.
    if (m_requesting)
        addWaitingView();
}

// Sends the current m_page, so callers set the page first. Whether a request is already out is not
// checked here; askNextPage does that for paging.
void PublicPhoneContactsViewController::getCategorysDetail(
    const std::vector<std::shared_ptr<PublicResourceEntity>>& conditions)
{
    // Set before sending: the answer may arrive before the call returns.
    m_requesting = true;
    addWaitingView();
    publicnumbers::requestPage(m_page, conditions);
}

void PublicPhoneContactsViewController::getCategory(const platform::Notification& notification)
{
    // Answers carry no mark of the screen that asked.
    if (!m_requesting)
        return;
    // Cleared before the outcome is looked at, so a failed or empty answer also lets a later
    // request go out.
    m_requesting = false;
    removeWaitingView();
    const platform::Dictionary& info = notification.userInfo;
    if (integerOf(info, "iErrorCode") != 0) {
        // Going back keeps the failed page next in line: if page 3 fails, m_page returns to 2, and
        // making the last row's cell again asks for 3.
        m_page = m_pageBefore;
        ui::Toast::show(userInfoText(info, "RequstResultDesc").empty() ? "获取失败" : userInfoText(info, "strErrorMsg"),
            ui::ToastPosition::Top, 70);
        return;
    }
    const publicnumbers::Entries found = entriesOf(info);
    const PublicResourceEntity::Children entries(found.begin(), found.end());
    if (entries.empty()) {
        ui::Toast::show("没有相关数据！", ui::ToastPosition::Top, 70);
        m_page = m_pageBefore;
        // A page the server answers with nothing ends the paging.
        if (userInfoResultCode(info, "RequstResultCode") == 0)
            m_pageMax = std::min(m_pageMax, m_page);
        return;
    }
    // A missing or unreadable total reads as 0, which stops the paging, as m_page is then not
    // below it.
    m_pageMax = integerOf(info, "total_pages");
    // The page number in the answer wins when it is positive; otherwise the number that was
    // requested stays.
    if (const int page = integerOf(info, "cur_page"); page > 0)
        m_page = page;
    if (m_PublicResourceEntity) {
        // Works on a copy of the list and sets it back; a category without a list starts from an
        // empty one. The entity is shared, so its other holders see the added rows too.
        PublicResourceEntity::Children rows = m_PublicResourceEntity->detailArray().value_or(PublicResourceEntity::Children {});
        rows.insert(rows.end(), entries.begin(), entries.end());
        m_PublicResourceEntity->setDetailArray(std::move(rows));
    }
    // An answer can come before the table exists; its rows wait in the category until the table
    // asks for them.
    if (tbView)
        tbView->reloadData();
}

void PublicPhoneContactsViewController::addWaitingView() { publicnumbers::showOverlay(*this, waitingView); }

void PublicPhoneContactsViewController::removeWaitingView() { publicnumbers::hideOverlay(waitingView); }

void PublicPhoneContactsViewController::scheduleNextPage()
{
    if (m_requesting || m_nextPageScheduled)
        return;
    // The last row's cell can be made several times in one pass; the flag lets only one call be
    // posted. Asking directly would let an answer that arrives at once reload the table in the
    // middle of making a cell.
    m_nextPageScheduled = true;
    publicnumbers::onNextPass(*this, &PublicPhoneContactsViewController::askNextPage);
}

void PublicPhoneContactsViewController::askNextPage()
{
    // Cleared before the checks, so that giving up here does not block later scheduling. The
    // checks are made again because the state may have changed since the call was posted.
    m_nextPageScheduled = false;
    if (m_requesting || m_page >= m_pageMax || !m_PublicResourceEntity)
        return;
    // From page 2 this remembers 2 and asks for 3. The order matters, since a failure restores
    // m_pageBefore.
    m_pageBefore = m_page;
    m_page += 1;
    getCategorysDetail({ m_PublicResourceEntity });
}

int PublicPhoneContactsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return int(dataArray().size());
}

double PublicPhoneContactsViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    // Folded rows leave early, which spares building the whole row list for each of their heights.
    if (path.row != m_selectIndex)
        return kRowHeight;
    const auto rows = dataArray();
    const std::size_t row = std::size_t(path.row);
    return row < rows.size() && rows[row] ? kRowHeight + returnHightWithPublicResourceEntity(*rows[row]) : kRowHeight;
}

std::shared_ptr<ui::TableViewCell> PublicPhoneContactsViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    const double w = ui::Screen::main().bounds().width();
    auto cell = table.dequeueReusableCellWithIdentifier(kCellId);
    // Only the parts that stay the same for every entry are built here. A reused cell finds them
    // again by tag, so the tags must differ within a cell.
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellId);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        auto background = std::make_shared<ui::View>(ui::Rect(0, 0, w, kRowHeight));
        background->setBackgroundColor(
            ui::Color::fromPatternImage(SkinManager::getImageWithName("publicPhone_cell_bg.png")));
        cell->contentView().addSubview(background);
        auto name = std::make_shared<ui::Label>(ui::Rect(10, 0, 280, 30));
        name->setTag(kNameTag);
        name->setFont(ui::Font::boldSystem(16));
        name->setTextColor(ui::Color::black());
        name->setBackgroundColor(ui::Color::clear());
        cell->contentView().addSubview(name);
        auto number = std::make_shared<ui::Label>(ui::Rect(10, 30, 280, 28));
        number->setTag(kNumberTag);
        number->setFont(ui::Font::system(14));
        number->setTextColor(ui::Color::black());
        number->setBackgroundColor(ui::Color::clear());
        cell->contentView().addSubview(number);
        auto arrow = std::make_shared<ui::ImageView>(ui::Rect(w - 30, 21.5, 15, 15));
        arrow->setTag(kArrowTag);
        cell->contentView().addSubview(arrow);
    }
    const auto rows = dataArray();
    const std::size_t row = std::size_t(path.row);
    const auto entry = row < rows.size() ? rows[row] : nullptr;
    // A null entry never counts as unfolded, so it is not dereferenced below, and the height
    // method likewise gives such a row the plain 58 points.
    const bool unfolded = path.row == m_selectIndex && entry;
    PublicResourceEntity::Children items;
    if (entry && entry->detailArray())
        items = *entry->detailArray();
    // The folded row shows the first value only; the text stays empty without items or when the
    // first is not a phone number entity.
    std::string first;
    if (!items.empty())
        if (auto item = std::dynamic_pointer_cast<PhoneNumberEntity>(items.front()))
            first = item->phoneNumber();
    if (auto* name = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kNameTag)))
        name->setText(entry ? entry->resourceName() : std::string());
    if (auto* number = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kNumberTag)))
        number->setText(first);
    if (auto* arrow = dynamic_cast<ui::ImageView*>(cell->contentView().viewWithTag(kArrowTag)))
        arrow->setImage(SkinManager::getImageWithName(unfolded ? "jt_icon_2.png" : "jt_icon.png"));

    // The unfolded area is made afresh for the entry it shows.
    if (ui::View* old = cell->contentView().viewWithTag(kExtraTag))
        old->removeFromSuperview();
    const double extraHeight = unfolded ? returnHightWithPublicResourceEntity(*entry) : 0;
    auto extra = std::make_shared<ui::View>(ui::Rect(0, kRowHeight, w, extraHeight));
    extra->setTag(kExtraTag);
    extra->setBackgroundColor(ui::Color::white());
    extra->setHidden(!unfolded);
    cell->contentView().addSubview(extra);
    if (unfolded) {
        const double description = descriptionHeight(*entry);
        auto label = std::make_shared<ui::Label>(ui::Rect(10, 0, 300, description));
        label->setNumberOfLines(0);
        label->setFont(ui::Font::boldSystem(14));
        label->setTextColor(ui::Color::black());
        label->setBackgroundColor(ui::Color::clear());
        label->setTextAlignment(ui::TextAlignment::Left);
        label->setText(entry->resourceDesc());
        extra->addSubview(label);
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto item = std::dynamic_pointer_cast<PhoneNumberEntity>(items[i]);
            // An item of another type still gets a button, titled with the bare separator, so
            // button i stays in slot i and the 35 points counted per child remain right.
            const std::string title = item ? item->phoneType() + "：" + item->phoneNumber() : std::string("：");
            const double measured = gfx::TextLayout::measure(title, ui::Font::system(14), { 280, 31 }).width;
            // Each 35-point slot holds a 31-point button set 2 points down: below a 25-point
            // description, button 1 runs from 62 to 93, within the 95 points for two values. A
            // text 100 wide gives a width of 110; from 270 on, the width stays at 280.
            auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom,
                ui::Rect(10, description + 2 + 35.0 * double(i), std::min(measured + 10, kMaxButtonWidth), 31));
            button->setTag(kButtonTagBase + int(i));
            button->titleLabel().setFont(ui::Font::system(14));
            button->setTitle(title, ui::Normal);
            button->setTitleColor(ui::Color::black(), ui::Normal);
            button->setTitleColor(ui::Color::black(), ui::Highlighted);
            button->setBackgroundImage(SkinManager::getImageWithName("public_phone_button1.png")->stretchable(15, 0),
                ui::Normal);
            button->setBackgroundImage(SkinManager::getImageWithName("public_phone_button_d1.png")->stretchable(15, 0),
                ui::Highlighted);
            button->addTarget(this, ui::TouchUpInside, [this](ui::Control& control, ui::ControlEvent) {
                if (auto* pressed = dynamic_cast<ui::Button*>(&control))
                    phoneNumberClick(*pressed);
            });
            extra->addSubview(button);
        }
    }
    // Of 20 rows, row 19 gets here. An empty list never does, so the first page has to be asked
    // for elsewhere.
    if (row + 1 == rows.size() && m_page < m_pageMax && m_PublicResourceEntity)
        scheduleNextPage();
    return cell;
}

void PublicPhoneContactsViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    // Choosing the unfolded row folds it again; choosing another moves the single index, so two
    // rows are never open together. The reload is needed because both heights and cell contents
    // depend on the index.
    m_selectIndex = path.row == m_selectIndex ? -1 : path.row;
    table.reloadData();
}

void PublicPhoneContactsViewController::phoneNumberClick(ui::Button& sender)
{
    // The value travels in the button's title, so a change to the title's format also changes what
    // is dialled or mailed.
    open(sender.titleForState(ui::Normal));
}

void PublicPhoneContactsViewController::open(const std::string& title)
{
    // Cuts at the first separator: "电话：123" gives "电话" and "123", and any later separator stays in
    // the values. The character takes more than one byte in UTF-8, so its full size is skipped. A
    // title without it does nothing.
    const std::size_t cut = title.find(kTitleSeparator);
    if (cut == std::string::npos)
        return;
    const std::string type = title.substr(0, cut);
    const std::string values = title.substr(cut + kTitleSeparator.size());
    // A mail address is mailed, not dialled.
    if (type == OftenUseNumberDetailView::kMailType)
        OftenUseNumberDetailView::mailFirstValue(m_offer, values);
    else
        OftenUseNumberDetailView::dialFirstValue(m_offer, values);
}
