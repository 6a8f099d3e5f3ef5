/*
 * Builds the screen the helpers share and switches a helper between installed and not installed.
 * viewDidLoad lays out the background, header, subclass controls and uninstall button, then puts
 * the install page on top if the flag is not "1". A press on that page comes back through
 * installButtonOnTouch, and a press on the uninstall button goes through an alert; both paths
 * write the flag under m_installedKey and then have the list reload. The page and the alert hold
 * this screen as a plain delegate pointer, so it is cleared before the page is removed, the alert
 * is replaced or the screen is destroyed.
 */
#include "app/more/helpers/LittleHelperViewController.h"

#include "app/more/helpers/HelperPictures.h"
#include "app/more/helpers/PlugUnitViewController.h"
#include "app/shell/LoadingView.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

namespace {

const ui::Rect kIconFrame { 15, 54, 50, 50 };
constexpr double kHeaderTextX = 75;
constexpr double kTickSize = 16;
constexpr double kDescriptionTop = 112;
constexpr double kUninstallBottomGap = 15;

} // namespace

// Only stores its arguments; the icons are looked up when the view is built. The key has to equal
// the "InstalledKey" attribute of the helper's row, because the list's badge reads the flag under
// that attribute and would otherwise not follow this screen.
LittleHelperViewController::LittleHelperViewController(std::optional<platform::XmlElement> element,
                                                       std::weak_ptr<PlugUnitViewController> superController,
                                                       std::string installedKey, std::string iconName,
                                                       std::string largeIconName)
    : m_element(std::move(element))
    , m_superController(std::move(superController))
    , m_installedKey(std::move(installedKey))
    , m_iconName(std::move(iconName))
    , m_largeIconName(std::move(largeIconName))
{
}

LittleHelperViewController::~LittleHelperViewController()
{
    // Both can outlive the screen: the page inside a retained view tree, the
    // alert while it is shown.
    if (m_installView)
        m_installView->setDelegate(nullptr);
    if (m_uninstallAlert)
        m_uninstallAlert->setDelegate(nullptr);
}

bool LittleHelperViewController::isInstalledFlag(const std::string& key)
{
    // An absent flag, the text "0" and a value that is not a string, such as the number 1, all
    // count as not installed.
    const platform::Value flag = platform::UserDefaults::standard().objectForKey(key);
    return flag.isString() && flag.string() == kInstalled;
}

std::string LittleHelperViewController::elementText(const std::string& name) const
{
    return m_element ? m_element->stringValue(name) : std::string();
}

void LittleHelperViewController::loadView()
{
    RootViewController::loadView();
    navigationLeftButton->setHidden(false);
    setNavigationTitle(elementText("Title"));
}

void LittleHelperViewController::viewDidLoad()
{
    ui::View& content = *view();
    const ui::Rect screen = ui::Screen::main().bounds();
    const double visibleHeight = ui::Screen::main().applicationFrame().height();

    auto background = std::make_shared<ui::ImageView>(
        ui::Rect { 0, kBarHeight, screen.width(), visibleHeight - kBarHeight });
    background->setImage(helperpictures::skinImage(helperpictures::kBackground));
    background->setUserInteractionEnabled(true);
    // Placed under the navigation bar's view, so the bar stays in front of the picture.
    content.insertSubviewBelow(background, navigationView.get());

    buildHeader(content);
    buildHelperControls(content);

    // Centred and measured up from the foot of the visible area: on a screen 320 wide with 460
    // visible, x is (320 - 295) / 2 = 12.5 and y is 460 - 40 - 15 = 405.
    m_uninstallButton = std::make_shared<ui::Button>(
        ui::ButtonType::Custom,
        ui::Rect { (screen.width() - kUninstallWidth) / 2, visibleHeight - kUninstallHeight - kUninstallBottomGap,
                   kUninstallWidth, kUninstallHeight });
    m_uninstallButton->setTitle(kUninstallTitle, ui::Normal);
    helperpictures::setOrangeButtonImages(*m_uninstallButton);
    m_uninstallButton->addTarget(this, ui::TouchUpInside,
                                 [this](ui::Control&, ui::ControlEvent) { unInstallButtonAction(); });
    content.addSubview(m_uninstallButton);

    // Read once, so that the install page and didBuildHelperView go by the same answer.
    const bool installed = isInstalled();
    if (!installed) {
        m_installView = PlugInstallView::initWithFrame(
            ui::Rect { 0, kBarHeight, screen.width(), screen.height() - kBarHeight },
            helperpictures::skinImage(m_largeIconName), elementText("Description"));
        m_installView->setDelegate(this);
        // Added last because later subviews lie in front: the page has to cover the header, the
        // helper's controls and the uninstall button.
        content.addSubview(m_installView);
    }
    didBuildHelperView(installed);
}

// The rows are placed from the icon's frame, which runs from 54 to 104. The title takes 56 to 80,
// the tick 84 to 100 and its label 82 to 102, starting at x = 75 + 16 + 4 = 95. The description
// then fills 112 to 162, which leaves 8 points before kControlsTop at 170; a change to one of
// these heights has to keep that gap.
void LittleHelperViewController::buildHeader(ui::View& content)
{
    const double width = ui::Screen::main().bounds().width();

    auto icon = std::make_shared<ui::ImageView>(kIconFrame);
    icon->setImage(helperpictures::skinImage(m_iconName));
    content.addSubview(icon);

    auto title = std::make_shared<ui::Label>(
        ui::Rect { kHeaderTextX, kIconFrame.minY() + 2, width - kHeaderTextX - 10, 24 });
    title->setBackgroundColor(ui::Color::clear());
    title->setFont(ui::Font::boldSystem(18));
    title->setText(elementText("Title"));
    content.addSubview(title);

    // The tick and its label are drawn whatever the flag says; while the helper is not installed,
    // the install page hides them.
    auto tick = std::make_shared<ui::ImageView>(
        ui::Rect { kHeaderTextX, kIconFrame.minY() + 30, kTickSize, kTickSize });
    tick->setImage(helperpictures::skinImage(kTickImage));
    content.addSubview(tick);

    auto installedLabel = std::make_shared<ui::Label>(
        ui::Rect { kHeaderTextX + kTickSize + 4, kIconFrame.minY() + 28, 100, 20 });
    installedLabel->setBackgroundColor(ui::Color::clear());
    installedLabel->setFont(ui::Font::system(14));
    installedLabel->setTextColor(ui::Color::fromRGB255(60, 140, 60));
    installedLabel->setText(kInstalledText);
    content.addSubview(installedLabel);

    m_descriptionView = std::make_shared<ui::TextView>(ui::Rect { 10, kDescriptionTop, width - 20, kDescriptionHeight });
    m_descriptionView->setFont(ui::Font::system(14));
    m_descriptionView->setEditable(false);
    m_descriptionView->setShowsVerticalScrollIndicator(false);
    m_descriptionView->setBackgroundColor(ui::Color::clear());
    m_descriptionView->setText(std::string(PlugInstallView::kIndent) + elementText("Description"));
    content.addSubview(m_descriptionView);
}

void LittleHelperViewController::installButtonOnTouch(PlugInstallView&)
{
    // Runs while the flag still has its old value, so a helper's own steps must not expect to read
    // "1" yet.
    willInstallHelper();
    platform::UserDefaults::standard().setObjectForKey(platform::Value(kInstalled), m_installedKey);
    if (m_installView) {
        m_installView->setDelegate(nullptr);
        m_installView->removeFromSuperview();
        m_installView.reset();
    }
    // Comes after the flag is written, since the list's rows read it again as they reload.
    refreshList();
}

void LittleHelperViewController::unInstallButtonAction()
{
    // An earlier alert may still be on screen; once detached, its answer no longer reaches this
    // object.
    if (m_uninstallAlert)
        m_uninstallAlert->setDelegate(nullptr);
    m_uninstallAlert = ui::AlertView::initWithTitle(platform::Bundle::localizedString("CVNote"), kUninstallQuestion,
                                                    this, platform::Bundle::localizedString("CVCancel"),
                                                    { platform::Bundle::localizedString("CVOK") });
    m_uninstallAlert->setTag(uninstallAlertTag());
    m_uninstallAlert->show();
}

void LittleHelperViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    // Index 0 is Cancel and index 1 is OK, the single other button. The address check ignores
    // alerts that a subclass shows with this screen as their delegate.
    if (&alert != m_uninstallAlert.get() || buttonIndex != 1)
        return;
    // Popping drops this screen: keep it until the handler returns.
    auto keep = shared_from_this();
    // Written before the clean-up and the reload, so that both find the helper already
    // uninstalled.
    platform::UserDefaults::standard().setObjectForKey(platform::Value(kUninstalled), m_installedKey);
    uninstallHelper();
    refreshList();
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void LittleHelperViewController::refreshList()
{
    // The list is held weakly, so it may be gone by now; then there are no rows to refresh.
    if (auto list = superController())
        list->refreshTableView();
}

void LittleHelperViewController::showWaitingOverlay(const char* title, double bottomGap)
{
    // The overlay already up keeps its own title and size until hideWaitingOverlay is called.
    if (m_loadingView)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    m_loadingView =
        LoadingView::initWithFrameTitle({ 0, kBarHeight, screen.width(), screen.height() - bottomGap }, title);
    view()->addSubview(m_loadingView);
}

void LittleHelperViewController::hideWaitingOverlay()
{
    if (!m_loadingView)
        return;
    m_loadingView->removeFromSuperview();
    // Dropping the pointer is what lets the next showWaitingOverlay build a new overlay.
    m_loadingView.reset();
}
