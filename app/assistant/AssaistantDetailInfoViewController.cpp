/*
 * Shows the profile of one assistant and serves as data source and delegate of its own four-row
 * table. initWithDetailDict only keeps the record; loadView builds the header and the table from
 * it, and the table then asks back for heights and cells. The assistant is looked up in the record
 * each time it is needed, and a missing one gives an empty name and the fallback description. The
 * consult button runs gotoSession, which goes back to a conversation page already on the
 * navigation stack or opens one from the same record.
 */
#include "app/assistant/AssaistantDetailInfoViewController.h"

#include "app/shell/SkinManager.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/shell/UserInfo.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

#include <array>

namespace {

// The look of one row. The bold flag decides more than the weight: it also selects size 18 over
// 14, black over gray, and a line count of 1 over 0.
struct RowStyle {
    double height;
    const char* background;
    bool bold;
};

// The index is the row number, so the length has to match the four rows reported to the table and
// the cases in the cell method. The heights add up to 160, which fits the 200 points of the table;
// this matters because scrolling is switched off.
constexpr std::array<RowStyle, 4> kRows { {
    { 30, "assistant_box_a.png", true },
    { 50, "assistant_box_b.png", false },
    { 30, "assistant_box_c.png", true },
    { 50, "assistant_box_d.png", false },
} };

// The box picture drawn 301 points wide whatever its pixels, stretched below
// its rounded top.
std::shared_ptr<gfx::Image> boxPicture(const char* name)
{
    std::shared_ptr<gfx::Image> image = SkinManager::getImageWithName(name);
    // Without a width the scale below would be 0, so a missing or empty picture is handed back as
    // it is.
    if (!image || image->isEmpty())
        return image;
    // Points are pixels divided by the scale: a picture 602 pixels wide gets the scale 2 and is
    // 301 points wide.
    return image->withScale(image->pixelWidth() / 301.0)->stretchable(0, 10);
}

} // namespace

std::shared_ptr<AssaistantDetailInfoViewController> AssaistantDetailInfoViewController::initWithDetailDict(
    platform::Dictionary record)
{
    // No views are made here. The record has to be in place before loadView runs, as the title and
    // portrait are taken from it.
    auto screen = std::make_shared<AssaistantDetailInfoViewController>();
    screen->assitantDetailDict = std::move(record);
    return screen;
}

AssaistantDetailInfoViewController::~AssaistantDetailInfoViewController()
{
    // The table holds pointers to this screen and is shared, so it can outlive it; clearing both
    // keeps it from calling a destroyed object. The table is null if loadView never ran.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

std::shared_ptr<AssistantEntity> AssaistantDetailInfoViewController::entity() const
{
    // Callers have to expect null and treat it as an assistant without data.
    return userInfoObject<AssistantEntity>(assitantDetailDict, "dataDetail");
}

std::string AssaistantDetailInfoViewController::descriptionText(const std::string& favorites)
{
    // Empty text and text of spaces alone get the fallback. Other whitespace counts as content, so
    // a single line break is returned unchanged, and leading spaces of real text are kept.
    return favorites.find_first_not_of(' ') == std::string::npos ? std::string(kNoDescription) : favorites;
}

bool AssaistantDetailInfoViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void AssaistantDetailInfoViewController::loadView()
{
    // The base page is loaded first because the lines below use its title, its left button and its
    // view.
    RootViewController::loadView();
    const std::shared_ptr<AssistantEntity> assistant = entity();
    const std::string name = assistant ? assistant->m_name : std::string();
    setTitle(name);
    setNavigationTitle(name);
    navigationLeftButton->setHidden(false);

    const double width = ui::Screen::main().bounds().width();
    const double statusBar = ui::Application::shared().statusBarFrame().height();

    auto header = std::make_shared<ui::View>(ui::Rect { 0, kBarHeight, width, kHeaderHeight });
    header->setBackgroundColor(ui::Color::white());
    view()->addSubview(header);

    auto portrait = std::make_shared<ui::ImageView>(ui::Rect { 5, 5, 40, 40 });
    portrait->setBackgroundColor(ui::Color::clear());
    portrait->setUserInteractionEnabled(true);
    // Without an entity the image view stays empty but still takes its place in the header.
    if (assistant)
        AssistantEntity::showPortrait(*portrait, assistant);
    header->addSubview(portrait);

    auto nameLabel = std::make_shared<ui::Label>(ui::Rect { 60, 0, 150, 50 });
    nameLabel->setFont(ui::Font::boldSystem(20));
    nameLabel->setTextAlignment(ui::TextAlignment::Left);
    nameLabel->setBackgroundColor(ui::Color::clear());
    nameLabel->setText(name);
    header->addSubview(nameLabel);

    m_consultButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 250, 10, 60, 30 });
    m_consultButton->setBackgroundImage(SkinManager::getImageWithName("title_button.png"));
    m_consultButton->setBackgroundImage(SkinManager::getImageWithName("title_button_down.png"), ui::Highlighted);
    m_consultButton->setTitle("去咨询");
    m_consultButton->setTitle("去咨询", ui::Highlighted);
    m_consultButton->setTitleColor(ui::Color::white());
    m_consultButton->setTitleColor(ui::Color::black(), ui::Highlighted);
    m_consultButton->titleLabel().setFont(ui::Font::system(16));
    // The handler keeps a plain pointer to the screen. A shared one would form a cycle, since the
    // screen owns the button, and neither would be released.
    m_consultButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { gotoSession(); });
    header->addSubview(m_consultButton);

    m_tableView = std::make_shared<ui::TableView>(ui::Rect { 0, kHeaderHeight + kBarHeight + statusBar, width, 200 },
                                                  ui::TableViewStyle::Plain);
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setBackgroundView(nullptr);
    // The rows only display text: no scrolling, and no selection to react to.
    m_tableView->setScrollEnabled(false);
    m_tableView->setAllowsSelection(false);
    // Both pointers are taken back in the destructor.
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    view()->addSubview(m_tableView);
}

void AssaistantDetailInfoViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // Hiding the tab bar asks nothing of this build's delegate.
}

double AssaistantDetailInfoViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    // A row outside the table gets height 0 instead of a read past the end of kRows.
    return path.row >= 0 && path.row < static_cast<int>(kRows.size()) ? kRows[path.row].height : 0;
}

std::shared_ptr<ui::TableViewCell> AssaistantDetailInfoViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    // All rows share one kind of cell, so a reused cell may come from a row with another style.
    // The subviews are made once and found again by tag; whatever differs between rows is set
    // below on every pass.
    std::shared_ptr<ui::TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Cell");
    const double width = ui::Screen::main().bounds().width();
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        auto background = std::make_shared<ui::ImageView>();
        background->setTag(kBackgroundTag);
        background->setUserInteractionEnabled(true);
        cell->contentView().addSubview(background);
        auto text = std::make_shared<ui::Label>();
        text->setTag(kTextTag);
        text->setBackgroundColor(ui::Color::clear());
        text->setTextAlignment(ui::TextAlignment::Left);
        cell->contentView().addSubview(text);
    }
    // After this check the row is a valid index for kRows; a row outside it gets the cell without
    // new content.
    if (path.row < 0 || path.row >= static_cast<int>(kRows.size()))
        return cell;
    const RowStyle& row = kRows[path.row];
    // The lookup by tag gives a general view, and the casts give null if the view is missing or of
    // another type, in which case the cell is returned unfilled.
    auto* background = dynamic_cast<ui::ImageView*>(cell->viewWithTag(kBackgroundTag));
    auto* text = dynamic_cast<ui::Label*>(cell->viewWithTag(kTextTag));
    if (!background || !text)
        return cell;
    // The box has a fixed width while the text follows the screen. On a screen 320 wide the text
    // runs from 25 to 310, just inside the box, which ends at 311.
    background->setFrame({ 9, 0, 302, row.height });
    background->setImage(boxPicture(row.background));
    text->setFrame({ 25, 0, width - 35, row.height });
    text->setFont(row.bold ? ui::Font::boldSystem(18) : ui::Font::system(14));
    text->setTextColor(row.bold ? ui::Color::black() : ui::Color::gray());
    text->setNumberOfLines(row.bold ? 1 : 0);
    const std::shared_ptr<AssistantEntity> assistant = entity();
    // Rows 0 and 2 are headings and row 1 is the only text taken from the assistant. The default
    // case stands for row 3, since other numbers were turned away above.
    switch (path.row) {
    case 0: text->setText("简介"); break;
    case 1: text->setText(descriptionText(assistant ? assistant->favorites : std::string())); break;
    case 2: text->setText("我能帮助你处理"); break;
    default: text->setText("让工作更高效"); break;
    }
    return cell;
}

void AssaistantDetailInfoViewController::gotoSession()
{
    const std::shared_ptr<AssistantEntity> assistant = entity();
    // The id serves as both key and value, so the presence of the key is the mark. It is set
    // before the navigation check and therefore stays even if no page can be shown; an empty id
    // would make an empty key and is skipped.
    if (assistant && !assistant->m_ua_id.empty())
        platform::UserDefaults::standard().setObjectForKey(assistant->m_ua_id, assistant->m_ua_id);
    ui::NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    const auto& stack = navigation->viewControllers();
    // Walks from the top of the stack down, so with two conversation pages the upper one is
    // chosen. The pop changes the stack, which is why the method returns at once instead of going
    // on with the iterator.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (dynamic_cast<AssistantSessionViewController*>(it->get())) {
            navigation->popToViewController(it->get(), true);
            return;
        }
    }
    // The new page gets the record this screen was made from, and its flag is set before the push
    // so that it is in place when the page appears.
    auto session = AssistantSessionViewController::initWithAssistantData(assitantDetailDict);
    session->isFromAssistant = false;
    navigation->pushViewController(session, true);
}
