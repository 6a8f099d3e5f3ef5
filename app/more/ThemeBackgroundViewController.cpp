/*
 * Shows the themes of an XML element as a grid of buttons inside table rows and applies the one
 * tapped. A theme's index in themeArray travels in its button's tag, from the cell that builds the
 * button to the handler that reads it back. A choice sets the skin, saves the background path,
 * tells observers and reloads the table, whose new cells then put the check mark on the current
 * skin.
 */
#include "app/more/ThemeBackgroundViewController.h"

#include "app/shell/SkinManager.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/Utility.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

std::shared_ptr<ThemeBackgroundViewController> ThemeBackgroundViewController::initWithElement(
    const std::optional<platform::XmlElement>& element)
{
    auto screen = std::make_shared<ThemeBackgroundViewController>();
    // Without an element the theme list stays empty and the table has no rows.
    if (element)
        screen->themeArray = element->children();
    return screen;
}

void ThemeBackgroundViewController::loadView()
{
    RootViewController::loadView();
    addBarBackdrop("Assistant_bg.png");
}

void ThemeBackgroundViewController::viewDidLoad()
{
    setNavigationTitle("主题背景");
    navigationLeftButton->setHidden(false);
    const ui::Rect screen = ui::Screen::main().bounds();
    themeBackgroundTableView = std::make_shared<ui::TableView>(
        ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight), ui::TableViewStyle::Plain);
    themeBackgroundTableView->setAutoresizingMask(ui::View::FlexibleTopMargin | ui::View::FlexibleHeight);
    themeBackgroundTableView->setShowsVerticalScrollIndicator(false);
    themeBackgroundTableView->setBackgroundColor(ui::Color::clear());
    themeBackgroundTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    themeBackgroundTableView->setDataSource(this);
    themeBackgroundTableView->setDelegate(this);
    view()->addSubview(themeBackgroundTableView);
}

// Lets go of what viewDidLoad and the cells created, so they can be built again. themeArray stays,
// because it is filled only in initWithElement.
void ThemeBackgroundViewController::viewDidUnload()
{
    themeBackgroundTableView.reset();
    backgroundCellImageView.reset();
    checkmarkImageView.reset();
}

int ThemeBackgroundViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    // Rounds up so a last, partly filled row is counted: at 3 per row, 7 themes give (7 + 2) / 3 =
    // 3 rows, 6 give 2, and none gives 0.
    return int((themeArray.size() + kPerRow - 1) / kPerRow);
}

double ThemeBackgroundViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> ThemeBackgroundViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    return themeTableViewIndexPathRow(table, path.row);
}

std::shared_ptr<ui::TableViewCell> ThemeBackgroundViewController::themeTableViewIndexPathRow(ui::TableView&, int row)
{
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::clear());
    cell->contentView().setBackgroundColor(ui::Color::clear());

    const double width = ui::Screen::main().bounds().width();
    // The member is replaced for each row built, so it points to the latest strip only; earlier
    // ones live on in their cells.
    backgroundCellImageView = std::make_shared<ui::ImageView>(ui::Rect(0, 36, width, 144));
    backgroundCellImageView->setImage(SkinManager::getImageWithName("theme_backgroud.png"));
    // The theme buttons are subviews of this image view, so they would get no taps with
    // interaction switched off.
    backgroundCellImageView->setUserInteractionEnabled(true);
    cell->contentView().addSubview(backgroundCellImageView);

    const std::string current = SkinManager::getSkinName();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Covers this row's share of the list and stops at its end: at 3 per row, row 1 takes indexes
    // 3 to 5, or only 3 when there are four themes.
    for (int i = kPerRow * row; i < kPerRow * (row + 1) && i < int(themeArray.size()); ++i) {
        const platform::XmlElement& theme = themeArray[std::size_t(i)];
        // Columns start at 5, 110, 215 and so on: buttons 100 wide with 5 points between them.
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom,
                                                   ui::Rect((i % kPerRow) * 105 + 5, 12, 100, 120));
        // Holds the index in the whole list, not the column, so selectedSkin needs no row to find
        // the theme.
        button->setTag(kButtonTagBase + i);
        button->setBackgroundImage(SkinManager::getImageWithName(theme.stringValue("Icon")), ui::Normal);
        // Captured weakly, since the screen owns the button through its table and a strong
        // reference would keep both alive.
        button->addTarget(this, ui::TouchUpInside, [weak](ui::Control& sender, ui::ControlEvent) {
            auto self = std::dynamic_pointer_cast<ThemeBackgroundViewController>(weak.lock());
            if (auto* pressed = dynamic_cast<ui::Button*>(&sender); self && pressed)
                self->selectedSkin(*pressed);
        });
        backgroundCellImageView->addSubview(button);
        NSLOGEX("button.tag:%d", button->tag());

        // Placed in the button's own coordinates, along the bottom 20 of its 120 points.
        auto caption = std::make_shared<ui::Label>(ui::Rect(0, 100, 95, 20));
        caption->setText(theme.stringValue("Title"));
        caption->setTextColor(ui::Color::white());
        caption->setTextAlignment(ui::TextAlignment::Center);
        caption->setFont(ui::Font::system(17));
        caption->setBackgroundColor(ui::Color::clear());
        caption->setShadowColor(ui::Color::fromWhite(0.1, 0.8));
        caption->setShadowOffset({ 1, 1 });
        button->addSubview(caption);

        const std::string key = theme.stringValue("key");
        NSLOGEX("key:%s, selectedSkin:%s", key.c_str(), current.c_str());
        // The key is compared with the name SkinManager reports, so no button is marked when no
        // theme has that key.
        if (key == current) {
            checkmarkImageView = std::make_shared<ui::ImageView>(ui::Rect(-5, -5, 30, 30));
            checkmarkImageView->setImage(SkinManager::getImageWithName("More_bg_Select.png"));
            button->addSubview(checkmarkImageView);
        }
    }
    return cell;
}

void ThemeBackgroundViewController::selectedSkin(ui::Button& button)
{
    const int index = button.tag() - kButtonTagBase;
    NSLOGEX("button.tag:%d", button.tag());
    // A stray tag chooses nothing.
    if (index < 0 || std::size_t(index) >= themeArray.size())
        return;
    // A copy, so the theme stays valid whatever the notification's observers do to themeArray.
    const platform::XmlElement theme = themeArray[std::size_t(index)];
    // Comes before the reload, because the new cells ask SkinManager for the current name and the
    // images.
    SkinManager::setSkinTitle(theme.stringValue("key"), theme.stringValue("Title"));
    const std::string path = Utility::pathForBackgroundImage(theme.stringValue("BgImage"));
    auto& defaults = platform::UserDefaults::standard();
    // Saved before the notification goes out, so an observer that reads the defaults finds the new
    // path, the same one the notification carries.
    defaults.setObjectForKey(platform::Value(path), kBackgroundImagePathKey);
    defaults.synchronize();
    platform::Dictionary info;
    info[kBackgroundImagePathKey] = platform::Value(path);
    platform::NotificationCenter::defaultCenter().post(kBackgroundChangedNotification, std::move(info));
    // Rebuilds the cells, which moves the check mark. The table is null after viewDidUnload; the
    // choice is saved and posted all the same.
    if (themeBackgroundTableView)
        themeBackgroundTableView->reloadData();
}
