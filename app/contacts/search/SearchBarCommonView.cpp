/*
 * Runs a search from first tap to cancel by changing the frames, alpha values and hidden flags of
 * four subviews built once in the constructor. Beginning to edit enlarges the view and lends the
 * host's delegate to the result list, each text change decides whether the dimmer shows, and the
 * search button fills the title strip and starts the request. Cancel undoes these steps and stops
 * the request; a touch on a dimmer reaches it through the notification center. The list height
 * given up at the start is process-wide, so cancel adds it back before clearing it.
 */
#include "app/contacts/search/SearchBarCommonView.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/ContactRootViewController.h"
#include "app/contacts/ContactsStores.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <algorithm>

namespace {

// One value for every search bar view: only one searches at a time.
double gShowContactsTableViewHeight = 0;

constexpr double kFieldFontSize = 13;
constexpr double kTitleFontSize = 11;
constexpr double kTitleY = 5;
constexpr double kTitleHeight = 20;
constexpr double kMeasureWidth = 1000;

double statusBarHeight()
{
    // Empty while the status bar is hidden.
    return ui::Application::shared().statusBarFrame().height();
}

double measuredWidth(const std::string& text, const ui::Font& font)
{
    return gfx::TextLayout::measure(text, font, { kMeasureWidth, kTitleHeight }).width;
}

} // namespace

void UIViewBkg::touchesEnded(const ui::TouchSet&, const ui::Event&)
{
    platform::NotificationCenter::defaultCenter().post(kTouchNotification);
}

ui::View* findFirstResponder(ui::View& view)
{
    if (view.isFirstResponder())
        return &view;
    for (const auto& subview : view.subviews())
        if (ui::View* found = findFirstResponder(*subview))
            return found;
    return nullptr;
}

double SearchBarCommonView::showContactsTableViewHeight()
{
    return gShowContactsTableViewHeight;
}

SearchBarCommonView::SearchBarCommonView(const ui::Rect& frame)
    : ui::View(frame)
{
    // Cancel adds this value back to the table's height, so it has to stay unchanged between the
    // start of a search and its cancel.
    gShowContactsTableViewHeight = 0;
    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.width();
    const double height = frame.height();

    m_searchBar = std::make_shared<ui::SearchBar>(ui::Rect(0, 0, frame.width(), height));
    m_searchBar->setDelegate(this);
    // Stretched over the whole bar.
    m_searchBar->setBackgroundImage(SkinManager::getImageWithName(kBarImage));
    m_searchBar->textField().setFont(ui::Font::system(kFieldFontSize));
    m_searchBar->setPlaceholder(platform::Bundle::localizedString("search friend"));

    m_searchView = std::make_shared<ui::View>(ui::Rect(0, height, width, kStripHeight));
    m_searchView->setBackgroundColor(ui::Color::clear());
    m_searchView->setHidden(true);
    for (int tag = OpenTag; tag <= DetailTag; ++tag) {
        auto label = std::make_shared<ui::Label>(ui::Rect(0, kTitleY, 0, kTitleHeight));
        label->setTag(tag);
        label->setBackgroundColor(ui::Color::clear());
        label->setTextAlignment(ui::TextAlignment::Left);
        label->setFont(ui::Font::system(kTitleFontSize));
        label->setTextColor(tag == KeyTag || tag == TotalTag ? ui::Color::red() : ui::Color::black());
        m_searchView->addSubview(label);
    }

    // With a bar 44 high on a screen of 568 and a status bar of 20, the list starts at 54 and is
    // 494 high. The dimmer starts at 44 and is 504 high, so both end at 548.
    const double listTop = height + kListGap;
    const double listHeight = screen.height() - listTop - statusBarHeight();
    m_searchResultTableView = ContactsShowTableView::initWithSearchKey(ui::Rect(0, listTop, width, listHeight), "");
    m_searchResultTableView->setHidden(true);
    m_searchResultTableView->setAlpha(0);
    m_searchResultTableView->m_locationContactsDataArray
        = LocationGetContactsStruct::shareLocationGetContactsStruct()->locationContactsDataArray();

    m_bgView = std::make_shared<UIViewBkg>(ui::Rect(0, height, width, listHeight + kListGap));
    m_bgView->setBackgroundColor(ui::Color::black());
    m_bgView->setAlpha(kDimmerAlpha);
    m_bgView->setHidden(true);

    // Later subviews lie on top: the dimmer covers both the list and the title strip, while the
    // bar stays free because the dimmer starts below it.
    addSubview(m_searchBar);
    addSubview(m_searchResultTableView);
    addSubview(m_searchView);
    addSubview(m_bgView);

    m_touchObservation = platform::NotificationCenter::defaultCenter().addObserver(
        this, UIViewBkg::kTouchNotification, [this](const platform::Notification& n) { bgViewTouch(n); });
}

// The bar and the list are shared pointers that others may still hold, so their raw pointers to
// this view and to the host are cleared. The observer goes too, or a later touch would call into a
// destroyed object.
SearchBarCommonView::~SearchBarCommonView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_touchObservation);
    m_searchBar->setDelegate(nullptr);
    m_searchResultTableView->delegate = nullptr;
}

std::shared_ptr<SearchBarCommonView> SearchBarCommonView::initWithFrame(const ui::Rect& frame)
{
    // Cancel holds the view through weak_from_this, which needs shared ownership. It also restores
    // m_originalRect, which the constructor leaves at its default, so a view has to come from one
    // of the two factories.
    auto view = std::make_shared<SearchBarCommonView>(frame);
    view->m_originalRect = ui::Rect(frame.x(), frame.y(), frame.width(), frame.height() + kListGap);
    return view;
}

std::shared_ptr<SearchBarCommonView> SearchBarCommonView::initWithFrameSearchTypeDelegate(
    const ui::Rect& frame, unsigned type, SearchBarCommonViewDelegate* delegate)
{
    auto view = initWithFrame(frame);
    view->m_originalRect = frame;
    view->m_searchBarCommonViewDelegate = delegate;
    view->setM_searchBarCommonViewTypes(type);
    return view;
}

void SearchBarCommonView::setM_searchBarCommonViewTypes(unsigned)
{
    // Every host searches the same way, whatever it asks for.
    m_types = 1;
    m_searchResultTableView->isShowSectionHeader = true;
    m_searchBar->setPlaceholder(kPlaceholder);
    m_searchResultTableView->reloadSearchBarContanctsShowTableView(1);
}

ui::Label* SearchBarCommonView::titleLabel(int tag) const
{
    return dynamic_cast<ui::Label*>(m_searchView->viewWithTag(tag));
}

// Kinds with a count of 0 are left out of the detail, but the total is shown even when it is 0.
// Key Li with counts 2, 0 and 3 reads 检索“Li” 共5条,公共号码2条,本地联系人3条, with Li and 5 in red.
void SearchBarCommonView::loadSearchtitleCountCount2Count3(const std::string& key, int publicCount,
    int enterpriseCount, int localCount)
{
    std::string detail = "条";
    if (publicCount > 0)
        detail += ",公共号码" + std::to_string(publicCount) + "条";
    if (enterpriseCount > 0)
        detail += ",企业联系人" + std::to_string(enterpriseCount) + "条";
    if (localCount > 0)
        detail += ",本地联系人" + std::to_string(localCount) + "条";
    const std::pair<int, std::string> texts[] = {
        { OpenTag, "检索“" },
        { KeyTag, key },
        { CloseTag, "” 共" },
        { TotalTag, std::to_string(publicCount + enterpriseCount + localCount) },
        { DetailTag, detail },
    };
    const double screenWidth = ui::Screen::main().bounds().width();
    double x = 0;
    // Labels are laid from left to right, each starting where the last one ended. A key measured
    // at 120 is cut to 85 so that it can't push the counts away, and the detail takes what is left
    // of the screen, never less than 0.
    for (const auto& [tag, text] : texts) {
        ui::Label* label = titleLabel(tag);
        if (!label)
            continue;
        label->setText(text);
        double width = measuredWidth(text, label->font());
        if (tag == KeyTag)
            width = std::min(width, kKeyMaxWidth);
        else if (tag == DetailTag)
            width = std::max(0.0, screenWidth - x);
        label->setFrame({ x, kTitleY, width, kTitleHeight });
        x += width;
    }
}

void SearchBarCommonView::styleAndEnableButtons(bool restyle)
{
    for (ui::Button* button : m_searchBar->buttons()) {
        if (restyle) {
            button->setBackgroundImage(SkinManager::getImageWithName(kButtonImage), ui::Normal);
            button->setBackgroundImage(SkinManager::getImageWithName(kButtonPressedImage), ui::Highlighted);
        } else {
            button->setEnabled(true);
        }
    }
}

void SearchBarCommonView::searchBarTextDidBeginEditing(ui::SearchBar& bar)
{
    auto root = ContactRootViewController::shareController();
    root->setIsHiddenTabBar(true);
    root->hideRealTabBar();

    // The results of the last search go first, and the dimmer and the list are set to alpha 0
    // outside the animation so that the block below fades them in from nothing.
    m_searchResultTableView->cleanTableViewData();
    m_bgView->setAlpha(0);
    m_searchResultTableView->setAlpha(0);
    m_searchView->setHidden(true);

    ui::Animation::begin();
    ui::Animation::setDuration(kAnimationDuration);
    ui::Animation::setBeginsFromCurrentState(true);
    ui::View* navigation = m_searchBarCommonViewDelegate ? m_searchBarCommonViewDelegate->navigationView() : nullptr;
    if (navigation) {
        const ui::Rect bar = navigation->frame();
        if (m_searchResultTableView->isInProjectTeam) {
            // Member selection keeps its bar; the list ends at the screen's bottom.
            gShowContactsTableViewHeight = bar.height();
        } else {
            navigation->setFrame({ bar.x(), -bar.height(), bar.width(), bar.height() });
            gShowContactsTableViewHeight = 0;
        }
    }
    const ui::Rect screen = ui::Screen::main().bounds();
    const double offset = gShowContactsTableViewHeight;
    // On a screen of 568 with a status bar of 20 the view gets 548 at y 0; when a bar of 44 stays
    // in place it gets 504 at y 44.
    setFrame({ 0, offset, screen.width(), screen.height() - statusBarHeight() - offset });
    m_bgView->setAlpha(kDimmerAlpha);
    m_searchResultTableView->setAlpha(1);
    ui::Animation::commit();

    const double barHeight = m_searchBar->frame().height();
    // Set after the commit, so the dimmer jumps to its place instead of growing there. frame()
    // already returns the enlarged rectangle set above.
    m_bgView->setFrame({ 0, barHeight, frame().width(), frame().height() - barHeight });
    if (const auto& table = m_searchResultTableView->m_contactsTableView) {
        const ui::Rect t = table->frame();
        table->setFrame({ t.x(), t.y(), t.width(), t.height() - offset });
    }

    // The cancel button is shown before the styling pass, which only reaches buttons the bar has
    // at that moment.
    bar.setShowsCancelButton(true, true);
    styleAndEnableButtons(true);

    m_searchResultTableView->setHidden(false);
    m_searchResultTableView->delegate = m_searchBarCommonViewDelegate;
    if (bar.text().empty())
        m_bgView->setHidden(false);
}

void SearchBarCommonView::searchBarTextDidChange(ui::SearchBar& bar, const std::string& text)
{
    m_bgView->setHidden(true);
    // An empty field shows the dimmer only while the focus is still inside the bar, so clearing
    // the text after editing has ended does not bring it back.
    if (text.empty() && findFirstResponder(bar))
        m_bgView->setHidden(false);
}

void SearchBarCommonView::searchBarSearchButtonClicked(ui::SearchBar& bar)
{
    bar.resignFirstResponder();
    const std::string key = bar.text();
    // Zero counts go in before the request starts; the other way round they could overwrite counts
    // delivered during the call.
    loadSearchtitleCountCount2Count3(key, 0, 0, 0);
    m_searchResultTableView->loadSearchResultBySearchKey(key);
    m_searchView->setHidden(false);
    // Without the keyboard the cancel button must still work.
    styleAndEnableButtons(false);
}

void SearchBarCommonView::searchBarCancelButtonClicked(ui::SearchBar& bar)
{
    auto keep = weak_from_this().lock();
    m_bgView->setAlpha(kDimmerAlpha);
    bar.resignFirstResponder();

    ui::Animation::begin();
    ui::Animation::setDuration(kAnimationDuration);
    ui::Animation::setBeginsFromCurrentState(true);
    if (ui::View* navigation
        = m_searchBarCommonViewDelegate ? m_searchBarCommonViewDelegate->navigationView() : nullptr) {
        const ui::Rect frame = navigation->frame();
        navigation->setFrame({ frame.x(), 0, frame.width(), frame.height() });
    }
    if (const auto& table = m_searchResultTableView->m_contactsTableView) {
        const ui::Rect t = table->frame();
        // Must come before the shared height is cleared in the next step: a table shortened by 44
        // gets its 44 back here.
        table->setFrame({ t.x(), t.y(), t.width(), t.height() + gShowContactsTableViewHeight });
    }
    gShowContactsTableViewHeight = 0;
    setFrame(m_originalRect);
    m_bgView->setAlpha(0);
    m_searchResultTableView->setAlpha(0);
    m_searchView->setHidden(true);
    ui::Animation::commit();

    // The text is emptied after the focus is gone, so a text change it may trigger finds no first
    // responder and does not show the dimmer.
    bar.setText("");
    bar.setShowsCancelButton(false, true);

    // A late answer changes nothing.
    m_searchResultTableView->delegate = nullptr;
    m_searchResultTableView->stopRequest();

    auto root = ContactRootViewController::shareController();
    root->setIsHiddenTabBar(false);
    root->showRealTabBar();
}

void SearchBarCommonView::bgViewTouch(const platform::Notification&)
{
    searchBarCancelButtonClicked(*m_searchBar);
}
