/*
 * Lets the user pick a kind of complaint for the number in the banner, sends it through
 * ContactsAdapter and waits for the answer as a notification. The screen must be made with init,
 * because the constructor alone does not observe the answer. The label exists from construction
 * on, so the creator can set the number before the view loads. m_didSelectRow links the table and
 * the request: a tap changes it, the rows draw their radio image from it, and submitting reads it.
 */
#include "app/contacts/ReportViewController.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/ContactRootViewController.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/shell/UserInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"


namespace {

constexpr const char* kCellIdentifier = "CallHistoryCell";
constexpr double kToastSeconds = 2;
constexpr double kToastAboveBottom = 70;

} // namespace

ReportViewController::ReportViewController()
    : m_numLabel(std::make_shared<ui::Label>())
{
}

ReportViewController::~ReportViewController() = default;

std::shared_ptr<ReportViewController> ReportViewController::init()
{
    auto screen = std::make_shared<ReportViewController>();
    // Weak, so that the observer does not keep the screen alive and an answer that arrives after
    // it is gone does nothing. It needs a shared owner, which is why this is not done in the
    // constructor.
    std::weak_ptr<ReportViewController> weak = screen;
    platform::NotificationCenter::defaultCenter().addObserver(screen.get(), ContactsAdapter::kAccusationNotification,
        [weak](const platform::Notification& notification) {
            if (auto self = weak.lock())
                self->reportCallback(notification);
        });
    return screen;
}

void ReportViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    navigationLeftButton->setHidden(false);
    navigationRightButton->setHidden(false);
    setNavigationTitle("举报");
    navigationRightButton->setTitle("提交", ui::Normal);
    // The screen holds the button and the button holds this handler; a strong pointer here would
    // close the circle and the screen would never be freed.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationRightButton->addTarget(this, ui::TouchUpInside, [weak](ui::Control&, ui::ControlEvent) {
        if (auto self = std::dynamic_pointer_cast<ReportViewController>(weak.lock()))
            self->reportButtonClick();
    });

    const double width = ui::Screen::main().bounds().width();
    m_topImageViewbg = std::make_shared<ui::ImageView>(ui::Rect(0, kBarHeight, width, 50));
    m_topImageViewbg->setImage(SkinManager::getImageWithName("box_m.png"));
    view()->addSubview(m_topImageViewbg);
    m_numLabel->setFrame({ 0, kBarHeight, width, 50 });
    m_numLabel->setFont(ui::Font::system(20));
    m_numLabel->setTextAlignment(ui::TextAlignment::Center);
    m_numLabel->setTextColor(ui::Color::red());
    m_numLabel->setBackgroundColor(ui::Color::clear());
    // Added after the banner image, which has the same frame, so that the number is drawn on top
    // of it.
    view()->addSubview(m_numLabel);

    m_reportTable = std::make_shared<ui::TableView>(ui::Rect(10, 130, width - 20, 150), ui::TableViewStyle::Plain);
    m_reportTable->setBackgroundColor(ui::Color::clear());
    m_reportTable->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_reportTable->setSeparatorColor(ui::Color::clear());
    m_reportTable->setDataSource(this);
    m_reportTable->setDelegate(this);
    view()->addSubview(m_reportTable);
}

std::shared_ptr<ui::TableViewCell> ReportViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
    // A reused row starts empty, but for the cell's own text label, which
    // would stay detached and draw nothing if it went too.
    ui::Label* text = &cell->textLabel();
    // Removing a view changes the cell's list of subviews, so the loop runs over a copy.
    for (auto subviews = cell->contentView().subviews(); const auto& subview : subviews)
        if (subview.get() != text)
            subview->removeFromSuperview();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The row count is a fixed 3 in the header and must match the size of kKinds: at throws for a
    // row beyond it.
    const Kind& kind = kKinds.at(std::size_t(path.row));
    cell->textLabel().setFont(ui::Font::system(17));
    cell->textLabel().setText(kind.text);
    cell->textLabel().setBackgroundColor(ui::Color::clear());
    cell->setBackgroundView(std::make_shared<ui::ImageView>(SkinManager::getImageWithName(kind.image)));
    // Made anew on each call; the loop above has taken off the one a reused cell brought along.
    auto radio = std::make_shared<ui::ImageView>(ui::Rect(260, 8, 27, 27));
    radio->setTag(kRadioTag);
    radio->setImage(SkinManager::getImageWithName(path.row == m_didSelectRow ? "radio_icon_down.png" : "radio_icon.png"));
    cell->contentView().addSubview(radio);
    view()->setBackgroundColor(ui::Color::clear());
    return cell;
}

void ReportViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    // Keeps m_didSelectRow a valid index at all times, which reportButtonClick relies on when it
    // looks up the kind.
    if (path.row < 0 || path.row >= int(kKinds.size()))
        return;
    m_didSelectRow = path.row;
    // Redraws all rows, so that the row chosen before loses its mark as the new one gains it.
    table.reloadData();
}

// Row 0 is chosen from the start, so submitting without a tap reports the first kind. The number
// is taken from the label's text, which is the only place it is kept.
void ReportViewController::reportButtonClick()
{
    IContacts::ContactsAccusationRequestStruct request;
    request.accusation_type = kKinds.at(std::size_t(m_didSelectRow)).text;
    request.accusation_number = m_numLabel->text();
    ContactsAdapter::sharedContactsAdapter()->contactsAccusation(request);
}

void ReportViewController::reportCallback(const platform::Notification& notification)
{
    const auto& info = notification.userInfo;
    // Both codes must report success: an errorCode of "0" with a result code of 5 counts as
    // refused. The screen then stays open, so the user can submit again.
    const bool accepted = userInfoString(info, "errorCode") == std::string("0") && userInfoResultCode(info) == 0;
    ui::Toast::show(accepted ? kAcceptedText : kRefusedText, ui::ToastPosition::Bottom, kToastAboveBottom,
        kToastSeconds);
    if (accepted)
        leftBtnClick(nullptr);
}

void ReportViewController::leftBtnClick(ui::Button*)
{
    // Popping or dismissing may release the last other reference to this screen while the method
    // is still running.
    auto keep = shared_from_this();
    // Pops only when this screen is on top and has another beneath it; as the sole screen of a
    // stack, or outside one, it is dismissed if it was presented.
    if (ui::NavigationController* navigation = navigationController();
        navigation && navigation->viewControllers().size() > 1 && navigation->topViewController() == this)
        navigation->popViewControllerAnimated(true);
    else if (presentingViewController())
        dismissViewControllerAnimated(true);
    ContactRootViewController::shareController()->hideRealTabBar();
}
