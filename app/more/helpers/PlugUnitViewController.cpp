/*
 * Shows the helpers as table rows and opens a helper's screen when its row is tapped.
 * initWithElement fills plugArray from the element's children, and the table callbacks read their
 * rows from that array. A badge is worked out from the user defaults each time its cell is filled,
 * so a plain reload is enough after a helper is installed or uninstalled. A tap looks the row's
 * class name up among the registered helpers first and the element screens second, so
 * registerLittleHelperScreens has to run before the first tap.
 */
#include "app/more/helpers/PlugUnitViewController.h"

#include "app/shell/SkinManager.h"
#include "app/more/helpers/HelperPictures.h"
#include "app/more/helpers/ContactsMgrViewController.h"
#include "app/more/helpers/EventsMgrViewController.h"
#include "app/more/helpers/WeahterViewController.h"
#include "app/shell/ElementScreens.h"
#include "app/shell/LoadingView.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/ui/FactoryTable.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"

namespace {

// The table is created at the first call, so it exists for whichever registration comes first,
// regardless of the order in which static objects are set up.
ui::FactoryTable<PlugUnitViewController::HelperFactory>& helperFactories()
{
    static ui::FactoryTable<PlugUnitViewController::HelperFactory> table;
    return table;
}

const ui::Color kBadgeGrey = ui::Color::fromRGB255(173, 173, 173);

} // namespace

void PlugUnitViewController::registerHelper(std::string className, HelperFactory factory)
{
    helperFactories().add(std::move(className), std::move(factory));
}

void PlugUnitViewController::unregisterHelper(std::string_view className)
{
    helperFactories().remove(className);
}

std::shared_ptr<ui::ViewController> PlugUnitViewController::makeHelperScreen(std::string_view className,
                                                                             const platform::XmlElement& element)
{
    // Helpers are tried first because only their factories receive the list, which their screens
    // need for refreshing it. shared_from_this requires that this list is itself held by a
    // shared_ptr, as initWithElement arranges; the cast brings the result back to this class.
    if (const auto factory = helperFactories().find(className))
        return (*factory)(element, std::dynamic_pointer_cast<PlugUnitViewController>(shared_from_this()));
    return ElementScreens::create(className, element);
}

std::shared_ptr<PlugUnitViewController> PlugUnitViewController::initWithElement(
    const std::optional<platform::XmlElement>& element)
{
    // Without an element the list is still made, with an empty title and no rows, so callers do
    // not get null.
    auto list = std::make_shared<PlugUnitViewController>();
    if (element) {
        list->m_title = element->stringValue("Title");
        list->plugArray = element->children();
    }
    return list;
}

std::string PlugUnitViewController::installedText(const std::string& key)
{
    // An empty key, as for a row that names none, counts as not installed without asking the user
    // defaults.
    return !key.empty() && LittleHelperViewController::isInstalledFlag(key) ? kInstalledText : kNotInstalledText;
}

void PlugUnitViewController::viewDidLoad()
{
    navigationLeftButton->setHidden(false);
    setNavigationTitle(m_title);

    const ui::Rect screen = ui::Screen::main().bounds();
    const double visibleHeight = ui::Screen::main().applicationFrame().height();
    // Starts under the bar and is shortened by the bar's height, so the background and the table
    // both end at the foot of the visible area.
    const ui::Rect below { 0, kBarHeight, screen.width(), visibleHeight - kBarHeight };

    auto background = std::make_shared<ui::ImageView>(below);
    background->setImage(helperpictures::skinImage(helperpictures::kBackground));
    view()->insertSubviewBelow(background, navigationView.get());

    plugTabView = std::make_shared<ui::TableView>(below, ui::TableViewStyle::Grouped);
    // The table is made see-through so that the skin background behind it shows around the rows.
    plugTabView->setBackgroundColor(ui::Color::clear());
    plugTabView->setBackgroundView(nullptr);
    plugTabView->setDataSource(this);
    plugTabView->setDelegate(this);
    view()->addSubview(plugTabView);

    // viewDidUnload leaves the observer registered, so a second load of the view would add another
    // one; removing it first keeps a single registration.
    platform::NotificationCenter::defaultCenter().removeObserver(this, kResultNotification);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kResultNotification,
        [this](const platform::Notification& notification) { getLittleHelperNotification(notification); });
    // No fetch of the helper list exists, so the waiting overlay, which only
    // a fetch under way may show, is not shown here.
}

void PlugUnitViewController::viewDidUnload()
{
    // Only the table goes. The title and plugArray stay, so the next viewDidLoad builds the same
    // rows again.
    plugTabView.reset();
}

void PlugUnitViewController::refreshTableView()
{
    // There is no table before the view is loaded or after it is unloaded. Skipping the reload
    // loses nothing, as a new table reads the flags when it fills its cells.
    if (plugTabView)
        plugTabView->reloadData();
}

void PlugUnitViewController::removeLoadingView()
{
    // The notification handler calls this for every answer, whether or not an overlay is up.
    if (!loadingview)
        return;
    loadingview->removeFromSuperview();
    loadingview.reset();
}

void PlugUnitViewController::getLittleHelperNotification(const platform::Notification& notification)
{
    // The wait is over whatever the answer says, so the overlay goes before the checks that may
    // return early.
    removeLoadingView();
    const platform::Dictionary& info = notification.userInfo;
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "errorMsg")))
        return;
    // Compared as text: "0" is success and reloads the rows from plugArray, while another code, or
    // none, goes on to the toast.
    if (userInfoText(info, "result_code") == "0") {
        refreshTableView();
        return;
    }
    const std::optional<std::string> desc = userInfoString(info, "desc");
    // With a "desc" of "x" the toast reads "加载数据失败：x"; without one it shows the bare message and
    // no colon.
    ui::Toast::show(desc ? "加载数据失败：" + *desc : std::string("加载数据失败"), ui::ToastPosition::Bottom, 60);
}

int PlugUnitViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    // The table has one filled section; other section numbers get no rows.
    return section == 0 ? int(plugArray.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> PlugUnitViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                         const ui::IndexPath& path)
{
    // The subviews are created once per cell and tagged. A reused cell skips this block, and its
    // views are found again by those tags further down.
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
        const double width = cell->bounds().width();

        auto icon = std::make_shared<ui::ImageView>(ui::Rect { 10, 5, 32, 29 });
        icon->setTag(kIconTag);
        cell->contentView().addSubview(icon);

        // The columns follow from each other: the icon ends at 42, so the title starts at 47 and
        // ends 100 points before the cell's right edge. In a cell 320 wide the title runs from 47
        // to 220 and the badge from 225 to 271, which leaves 49 points for the disclosure arrow.
        // The 147 in the title's width has to change along with the icon or badge sizes.
        auto title = std::make_shared<ui::Label>(ui::Rect { icon->frame().maxX() + 5, 5, width - 147, 30 });
        title->setTag(kTitleTag);
        title->setBackgroundColor(ui::Color::clear());
        title->setTextAlignment(ui::TextAlignment::Left);
        cell->contentView().addSubview(title);

        auto badge = std::make_shared<ui::Label>(ui::Rect { title->frame().maxX() + 5, 10, 46, 20 });
        badge->setTag(kBadgeTag);
        badge->setCornerRadius(5);
        badge->setClipsToBounds(true);
        badge->setBackgroundColor(kBadgeGrey);
        badge->setTextColor(ui::Color::white());
        badge->setFont(ui::Font::boldSystem(14));
        badge->setTextAlignment(ui::TextAlignment::Center);
        badge->setShadowColor(ui::Color::fromWhite(0.1, 0.8));
        badge->setShadowOffset({ 1, 1 });
        cell->contentView().addSubview(badge);

        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    }
    // The sign is tested before the cast, since a negative row would turn into a huge unsigned
    // number. The table still needs a cell for such a path, so it gets this one without new
    // contents.
    if (path.row < 0 || std::size_t(path.row) >= plugArray.size())
        return cell;
    const platform::XmlElement& helper = plugArray[std::size_t(path.row)];
    // Icon, title and badge are all set on each pass, so a reused cell does not keep those of its
    // former row. The cast gives null if a tagged view is absent or of another type, and that part
    // is then skipped.
    if (auto* icon = dynamic_cast<ui::ImageView*>(cell->contentView().viewWithTag(kIconTag)))
        icon->setImage(SkinManager::getImageWithName(helper.stringValue("Icon")));
    if (auto* title = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kTitleTag)))
        title->setText(helper.stringValue("Title"));
    if (auto* badge = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kBadgeTag)))
        badge->setText(installedText(helper.stringValue("InstalledKey")));
    return cell;
}

void PlugUnitViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    // Deselected first: the pushed screen may be the only owner of this one
    // when the navigation drops it later.
    table.deselectRowAtIndexPath(path, true);
    if (path.row < 0 || std::size_t(path.row) >= plugArray.size())
        return;
    // A copy, not a reference into plugArray, so it stays valid even if the array changes while
    // the screen is being made.
    const platform::XmlElement helper = plugArray[std::size_t(path.row)];
    const std::optional<std::string> className = helper.attribute("ClassName");
    // A row without a class name has no screen to open; the tap only deselects it.
    if (!className || className->empty())
        return;
    auto screen = makeHelperScreen(*className, helper);
    // Null means that neither the helpers nor the element screens made a screen for the name; the
    // list then stays in front and the name is logged.
    if (!screen) {
        NSLOGEX("no helper screen %s", className->c_str());
        return;
    }
    if (ui::NavigationController* navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void registerLittleHelperScreens()
{
    // The list is entered in two registries: here it is made from an element and so gets its title
    // and rows, below it is registered by class alone.
    ElementScreens::registerFactory(PlugUnitViewController::kClassName,
                                    [](const platform::XmlElement& element) -> std::shared_ptr<ui::ViewController> {
                                        return PlugUnitViewController::initWithElement(element);
                                    });
    ui::ScreenRegistry::registerClass<PlugUnitViewController>(PlugUnitViewController::kClassName);
    // Each helper factory passes the list on to the new screen, which is how that screen can later
    // refresh the rows. The names have to match the "ClassName" attributes of the rows exactly to
    // be found.
    PlugUnitViewController::registerHelper(
        WeahterViewController::kClassName,
        [](const platform::XmlElement& element, const std::shared_ptr<PlugUnitViewController>& list) {
            return WeahterViewController::initWithElementSuperController(element, list);
        });
    PlugUnitViewController::registerHelper(
        EventsMgrViewController::kClassName,
        [](const platform::XmlElement& element, const std::shared_ptr<PlugUnitViewController>& list) {
            return EventsMgrViewController::initWithElementSuperController(element, list);
        });
    PlugUnitViewController::registerHelper(
        ContactsMgrViewController::kClassName,
        [](const platform::XmlElement& element, const std::shared_ptr<PlugUnitViewController>& list) {
            return ContactsMgrViewController::initWithElementSuperController(element, list);
        });
}
