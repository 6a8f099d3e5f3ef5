/*
 * Shows the assistants in a table and moves the chief status from one to another. viewDidLoad
 * takes the rows and builds the table and the tip bar; makeRow builds a cell, and the fill step
 * finds its parts by tag. A tap finds its row through the cell that holds the tapped button.
 * defaultBtnClick changes the statuses in memory, raises the waiting overlay and sends the
 * request; refreshStatu later takes the answer and has the rows drawn again. The update observer
 * captures a bare pointer to the screen, so it must be removed before the screen goes.
 */
#include "app/assistant/AssistantManagementViewController.h"

#include "app/shell/SkinManager.h"
#include "app/assistant/AssaistantDetailInfoViewController.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetAssistantData.h"
#include "app/assistant/AssistantRowViews.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"

#include <cstdlib>

namespace {

constexpr const char* kManagementScreenName = "AssistantManagementViewController";
// How long the overlay shows the failure title before refreshStatu has it removed.
constexpr double kChiefFailureSeconds = 1.0;
constexpr double kNotLoadedBoxSeconds = 1.5;
constexpr double kTipCloseSeconds = 0.3;

} // namespace

std::shared_ptr<AssistantManagementViewController> AssistantManagementViewController::init()
{
    return std::make_shared<AssistantManagementViewController>();
}

// The observer's lambda and the table both hold a bare pointer to this screen. The table is handed
// out through m_assistantListTBView and may outlive it, so the links are cut here too, for the
// case that viewDidUnload never ran.
AssistantManagementViewController::~AssistantManagementViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

// Needs a shared_ptr that already owns the screen, which init() provides; shared_from_this throws
// std::bad_weak_ptr without one.
std::shared_ptr<AssistantManagementViewController> AssistantManagementViewController::self()
{
    return std::static_pointer_cast<AssistantManagementViewController>(shared_from_this());
}

void AssistantManagementViewController::observeUpdates()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Dropping an earlier registration first keeps a single observer when loadView runs again;
    // with two, one answer would be handled twice.
    center.removeObserver(this, AssistantAdapter::kUpdateAssistantNotification);
    center.addObserver(this, AssistantAdapter::kUpdateAssistantNotification,
                       [this](const platform::Notification& notification) { refreshStatu(notification); });
}

void AssistantManagementViewController::loadView()
{
    RootViewController::loadView();
    observeUpdates();
}

void AssistantManagementViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    navigationLeftButton->setHidden(false);
    setTitle(kTitle);
    setNavigationTitle(kTitle);
    // The list is taken here and not again in viewWillAppear, which only tests whether it is
    // empty.
    m_rows = AssistantGetAssistantData::shareAssistantGetSessionData()->m_dataSourceArray();
    if (!m_rows)
        m_rows = std::make_shared<platform::Array>();

    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.width();
    m_table = std::make_shared<ui::TableView>(ui::Rect { 0, kBarHeight, width, screen.height() - 64 },
                                              ui::TableViewStyle::Plain);
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The inset of 30 starts the first row just below the tip bar, which is 29 high and lies over
    // the top of the table. hiddenTitle shrinks the inset once the bar is gone.
    m_table->setContentInset({ kTipInset, 0, 0, 0 });
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    view()->addSubview(m_table);

    m_tipBar = std::make_shared<ui::ImageView>(ui::Rect { 0, kBarHeight, width, 29 });
    m_tipBar->setImage(SkinManager::getImageWithName("remindbg.png"));
    // The close button sits inside this image view, so the bar itself has to let touches through.
    m_tipBar->setUserInteractionEnabled(true);
    // On a width of 320 the text runs from 10 to 290 and the close button from 295 to 315, so they
    // do not overlap.
    auto tip = std::make_shared<ui::Label>(ui::Rect { 10, 0, width - 40, 30 });
    tip->setText(kTip);
    tip->setFont(ui::Font::system(12));
    tip->setTextAlignment(ui::TextAlignment::Left);
    tip->setNumberOfLines(0);
    tip->setBackgroundColor(ui::Color::clear());
    m_tipBar->addSubview(tip);
    auto close = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { width - 25, 5, 20, 20 });
    close->setImage(SkinManager::getImageWithName("close.png"));
    close->addTarget(this, ui::TouchUpInside, [this](ui::Control& sender, ui::ControlEvent) {
        hiddenTitle(static_cast<ui::Button&>(sender));
    });
    m_tipBar->addSubview(close);
    // Added after the table so that it lies above the rows.
    view()->addSubview(m_tipBar);
}

// With rows present nothing more happens. With none, a failed network check ends the method, and
// otherwise a box saying that no list was loaded appears for kNotLoadedBoxSeconds. Without hooks
// the check is skipped and the box is shown.
void AssistantManagementViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    if (m_rows && !m_rows->empty())
        return;
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->checkNetworkIsOKAndShowTipsAtTop())
        return;
    std::shared_ptr<ui::ImageView> box = LoadingView::loadingWaitingView(kNotLoadedTitle);
    LoadingView::finishedLoadingViewTitle(box.get(), std::string(kNotLoadedTitle));
    view()->addSubview(box);
    // The delayed task holds the box weakly and does not capture the screen, so it does nothing if
    // the box is gone by then.
    std::weak_ptr<ui::ImageView> weak = box;
    platform::RunLoop::main().performAfterDelay(kNotLoadedBoxSeconds, [weak] {
        if (auto shown = weak.lock())
            hiddenLoadingView(*shown);
    });
}

void AssistantManagementViewController::viewDidUnload()
{
    // The table's bare pointers are cleared before the reference is dropped, because another
    // holder could keep the table alive. The observer goes too; loadView registers it again.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
    m_table.reset();
    m_tipBar.reset();
    m_edit.reset();
    m_rightButton.reset();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool AssistantManagementViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

// Returns null for a missing list, a row outside it or an element that is no dictionary; the range
// is tested before the element is read. With 3 rows, 0 to 2 pass while -1 and 3 give null. Callers
// use a non-null result as proof that m_rows exists and holds a dictionary at that row.
std::shared_ptr<AssistantEntity> AssistantManagementViewController::entityAt(int row) const
{
    if (!m_rows || row < 0 || row >= static_cast<int>(m_rows->size()) || !(*m_rows)[row].isDictionary())
        return nullptr;
    return userInfoObject<AssistantEntity>((*m_rows)[row].dictionary(), "dataDetail");
}

// Climbs from the view to its cell and asks the table where that cell is now. Cells are reused for
// other rows, so a row number stored when the button was built would go stale.
std::optional<int> AssistantManagementViewController::rowOf(ui::View& view) const
{
    ui::TableViewCell* cell = assistant_rows::enclosingCell(&view);
    if (!cell || !m_table)
        return std::nullopt;
    const auto path = m_table->indexPathForCell(cell);
    if (!path)
        return std::nullopt;
    return path->row;
}

int AssistantManagementViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return m_rows ? static_cast<int>(m_rows->size()) : 0;
}

// Builds the fixed parts of a cell and leaves portrait, name, introduction and mark to be filled
// per row. The order of addSubview calls matters, because later views lie above earlier ones and
// take the taps first.
std::shared_ptr<ui::TableViewCell> AssistantManagementViewController::makeRow()
{
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    ui::View& content = cell->contentView();

    // The card spans 5 to 76 in a row 80 high. Its button takes the taps on the card, and only the
    // margins around it are left to select the row.
    const ui::Rect rowFrame { 7, 5, 305, 71 };
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, rowFrame);
    button->setBackgroundImage(SkinManager::getImageWithName("Corvela_assistant_list_bg.png"));
    button->setBackgroundImage(SkinManager::getImageWithName("Corvela_assistant_list_Press_bg.png"),
                               ui::Highlighted);
    button->setTag(kRowButtonTag);
    button->addTarget(this, ui::TouchUpInside, [this](ui::Control& sender, ui::ControlEvent) {
        defaultBtnClick(static_cast<ui::Button&>(sender));
    });
    content.addSubview(button);

    // The mark sticks out past the card: x is 312 - 68 + 9 = 253, so it ends at 321, 9 beyond the
    // card's right edge, and y is 5 - 12 = -7. Its tap handler is attached when the row is filled.
    auto mark = std::make_shared<ui::Button>(ui::ButtonType::Custom,
                                             ui::Rect { rowFrame.maxX() - 68 + 9, rowFrame.minY() - 12, 68, 63 });
    mark->setBackgroundImage(SkinManager::getImageWithName("first1.png"));
    mark->setTitleColor(ui::Color::white());
    mark->setTag(kChiefMarkTag);
    content.addSubview(mark);

    // The hidden frame only anchors the other views.
    const ui::Rect frame { rowFrame.minX() + 7, 13, 55, 55 };
    auto frameView = std::make_shared<ui::ImageView>(frame);
    frameView->setImage(SkinManager::getImageWithName("Corvela_assistant_list_Photo_bg.png"));
    frameView->setHidden(true);
    frameView->setTag(kPortraitFrameTag);
    content.addSubview(frameView);

    auto portrait = std::make_shared<ui::ImageView>(frame);
    portrait->setBackgroundColor(ui::Color::clear());
    portrait->setTag(kPortraitTag);
    content.addSubview(portrait);

    // Clear and placed above both the portrait and the card's button, so a tap on the picture
    // opens the profile instead of changing the chief.
    auto portraitButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    portraitButton->setBackgroundColor(ui::Color::clear());
    portraitButton->setTag(kPortraitButtonTag);
    portraitButton->addTarget(this, ui::TouchUpInside, [this](ui::Control& sender, ui::ControlEvent) {
        imageClick(static_cast<ui::Button&>(sender));
    });
    content.addSubview(portraitButton);

    // The texts start 15 to the right of the portrait: 14 + 15 + 55 = 84.
    const double textX = frame.minX() + 15 + frame.width();
    content.addSubview(assistant_rows::taggedLabel({ textX, frame.minY(), 80, 20 }, ui::Font::boldSystem(18), kNameTag));
    auto introduce = assistant_rows::taggedLabel({ textX, frame.minY() + 30, 250, 20 }, ui::Font::system(16), kIntroduceTag);
    introduce->setNumberOfLines(1);
    introduce->setTextColor(ui::Color::black());
    content.addSubview(introduce);
    // The mark lies over the card's corner and the end of the introduction.
    content.bringSubviewToFront(mark.get());
    return cell;
}

std::shared_ptr<ui::TableViewCell> AssistantManagementViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    // The identifier must equal the one makeRow gives its cells, or none would be found for reuse.
    std::shared_ptr<ui::TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = makeRow();
    const std::shared_ptr<AssistantEntity> entity = entityAt(path.row);
    if (!entity)
        return cell;
    auto* mark = dynamic_cast<ui::Button*>(cell->viewWithTag(kChiefMarkTag));
    auto* portrait = dynamic_cast<ui::ImageView*>(cell->viewWithTag(kPortraitTag));
    auto* name = dynamic_cast<ui::Label*>(cell->viewWithTag(kNameTag));
    auto* introduce = dynamic_cast<ui::Label*>(cell->viewWithTag(kIntroduceTag));
    if (!mark || !portrait || !name || !introduce)
        return cell;
    // Attached once however often the row is filled.
    mark->removeTarget(this, ui::TouchUpInside);
    mark->addTarget(this, ui::TouchUpInside, [this](ui::Control& sender, ui::ControlEvent) {
        defaultBtnClick(static_cast<ui::Button&>(sender));
    });
    AssistantEntity::showPortrait(*portrait, entity);
    // Set for both outcomes, since a reused cell still has the state of its former row. Status 2
    // is the chief.
    mark->setHidden(entity->status() != 2);
    name->setText(entity->m_name);
    introduce->setText("特长:" + entity->m_introduce);
    return cell;
}

void AssistantManagementViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    openProfile(path.row);
}

// The entity is looked up only as a check; the profile page receives the row's whole dictionary.
void AssistantManagementViewController::openProfile(int row)
{
    ui::NavigationController* navigation = navigationController();
    if (!entityAt(row) || !navigation)
        return;
    navigation->pushViewController(AssaistantDetailInfoViewController::initWithDetailDict((*m_rows)[row].dictionary()),
                                   true);
}

// Moves the chief status in memory before the server has answered. A tap on the present chief
// changes nothing, and neither does one without network or without a row. The rows are not redrawn
// here; that waits for refreshStatu.
void AssistantManagementViewController::defaultBtnClick(ui::Button& sender)
{
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->checkNetworkIsOK())
        return;
    const std::optional<int> row = rowOf(sender);
    const std::shared_ptr<AssistantEntity> chosen = row ? entityAt(*row) : nullptr;
    if (!chosen || chosen->status() == 2)
        return;
    // A chosen entity proves that m_rows is set. Statuses 2, 1, 0 with a tap on the third row
    // become 1, 1, 2: the former chief drops to 1 and the others keep their value. Entities are
    // compared by pointer, so entityAt must return the same object for the same row.
    for (int i = 0; i < static_cast<int>(m_rows->size()); ++i) {
        const std::shared_ptr<AssistantEntity> entity = entityAt(i);
        if (entity == chosen)
            entity->setM_status(2);
        else if (entity && entity->status() == 2)
            entity->setM_status(1);
    }

    if (!m_waitingView)
        m_waitingView = LoadingView::initWithFrameTitle(view()->frame(), kChangingTitle);
    // The overlay is reused, and a failed change leaves the failure title on it, so the text is
    // set each time.
    m_waitingView->titleLabel->setText(kChangingTitle);
    view()->addSubview(m_waitingView);
    view()->bringSubviewToFront(m_waitingView.get());

    // The server makes the former chief an ordinary assistant itself; every
    // entity settles on the one answer.
    IAssistant::UpdateAssistantRequestStruct request;
    // The id is held as text; strtol yields 0 if it does not begin with a number.
    request.ua_id = static_cast<int>(std::strtol(chosen->m_ua_id.c_str(), nullptr, 10));
    request.status = "2";
    AssistantAdapter::sharedAssistantAdapter()->updateAssistant(request);
}

// A change counts as done only if iErrorCode is the text "0", a result object is present and its
// own code is 0. An error code of "0" with a result code of 5 is a failure, and so is a missing
// entry.
void AssistantManagementViewController::refreshStatu(const platform::Notification& notification)
{
    const auto result = userInfoObject<AssistantResponseObject>(notification.userInfo, "dataDetail");
    const bool changed =
        userInfoString(notification.userInfo, "iErrorCode") == std::optional<std::string>("0") && result
        && result->m_iCode == 0;
    if (changed) {
        // The overlay object is kept after its first use, so this tests whether a change was ever
        // started here, not whether the overlay is on screen.
        if (m_waitingView) {
            removeLoadingView();
            if (m_table)
                m_table->reloadData();
        }
        return;
    }
    if (m_waitingView)
        m_waitingView->titleLabel->setText(kFailedTitle);
    // Both tasks below run later and hold the screen weakly, so a screen closed in the meantime is
    // neither kept alive nor touched.
    std::weak_ptr<AssistantManagementViewController> weak = self();
    // The rows are drawn again once every entity has rolled back on this
    // same answer, whichever observed it first.
    platform::RunLoop::main().post([weak] {
        if (auto screen = weak.lock(); screen && screen->m_table)
            screen->m_table->reloadData();
    });
    platform::RunLoop::main().performAfterDelay(kChiefFailureSeconds, [weak] {
        if (auto screen = weak.lock())
            screen->removeLoadingView();
    });
}

// Only detaches the overlay; m_waitingView stays set, and defaultBtnClick adds the same object
// again.
void AssistantManagementViewController::removeLoadingView()
{
    if (m_waitingView)
        m_waitingView->removeFromSuperview();
}

void AssistantManagementViewController::imageClick(ui::Button& sender)
{
    if (const std::optional<int> row = rowOf(sender))
        openProfile(*row);
}

void AssistantManagementViewController::hiddenTitle(ui::Button&)
{
    // m_tipBar still owns the bar after this, and with it the close button whose handler is
    // running.
    if (m_tipBar)
        m_tipBar->removeFromSuperview();
    if (!m_table)
        return;
    // The animation holds the table weakly. The top inset shrinks from 30 to 5, which moves the
    // rows up into the space of the tip.
    std::weak_ptr<ui::TableView> table = m_table;
    ui::Animation::animate(kTipCloseSeconds, 0, ui::AnimationCurve::EaseIn, [table] {
        if (auto shown = table.lock())
            shown->setContentInset({ kClosedTipInset, 0, 0, 0 });
    });
}

void AssistantManagementViewController::hiddenLoadingView(ui::View& view)
{
    view.removeFromSuperview();
}

void AssistantManagementViewController::rowClick(ui::Button& sender)
{
    if (!m_table)
        return;
    if (const std::optional<int> row = rowOf(sender))
        tableViewDidSelectRowAtIndexPath(*m_table, ui::IndexPath::forRow(*row, 0));
}

void AssistantManagementViewController::assistantManagerMethod(ui::Button& sender)
{
    const std::optional<int> row = rowOf(sender);
    const std::shared_ptr<AssistantEntity> entity = row ? entityAt(*row) : nullptr;
    if (!entity || entity->status() == 2)
        return;
    entity->setM_status(entity->status() == 0 ? 1 : 0);
    if (m_table)
        m_table->reloadRowsAtIndexPaths({ ui::IndexPath::forRow(*row, 0) }, ui::TableViewRowAnimation::None);
}

void registerAssistantManagementScreen()
{
    // The cast gives the lambda the base class pointer as its return type. Each call of the
    // factory creates a new screen.
    ui::ScreenRegistry::registerFactory(kManagementScreenName, [] {
        return std::static_pointer_cast<ui::ViewController>(AssistantManagementViewController::init());
    });
}
