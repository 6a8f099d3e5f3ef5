/*
 * Collects a feedback category and text, keeps the text as a draft in the user defaults and sends
 * both through MoreAdapter. The table's selection sets recStr, the text view's delegate calls
 * drive the placeholder and the draft, and postFeedback packs the two into a fixed-size request.
 * The answer returns as a notification to postFeedbackAction, and the waiting flag pairs one
 * report with one answer. The draft survives a failed report or leaving the screen; only the
 * result code "0" removes it.
 */
#include "app/more/FeedbackViewController.h"

#include "app/shell/SkinManager.h"
#include "app/more/MoreAdapter.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "logic/core/FixedText.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"

#include <algorithm>

namespace {

constexpr const char* kCellId = "CallHistoryCell";
constexpr int kRadioTag = 1;
// Both arrays are indexed by the table row, so they must stay as long as the row count of 3 and in
// the same order.
const char* const kCategories[] = { "使用疑虑", "改进意见", "功能缺陷" };
const char* const kRowBackgrounds[] = { "box_a.png", "box_m.png", "box_b.png" };

} // namespace

std::shared_ptr<FeedbackViewController> FeedbackViewController::initWithElement(
    const std::optional<platform::XmlElement>&)
{
    return std::make_shared<FeedbackViewController>();
}

void FeedbackViewController::loadView()
{
    RootViewController::loadView();
    addBarBackdrop("Assistant_bg.png");
}

void FeedbackViewController::viewDidLoad()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    const double w = screen.width();
    const double h = screen.height();
    setNavigationTitle("意见反馈");
    navigationLeftButton->setHidden(false);
    navigationRightButton->setHidden(false);
    navigationRightButton->setTitle("提交", ui::Normal);
    // The button handlers hold the screen weakly. The screen owns the buttons, so a strong capture
    // would make a cycle; once the screen is gone, a tap does nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<FeedbackViewController>(weak.lock()); };
    navigationRightButton->addTarget(this, ui::TouchUpInside, [self](ui::Control&, ui::ControlEvent) {
        if (auto screenSelf = self())
            screenSelf->postFeedback();
    });
    view()->setBackgroundColor(ui::Color::clear());

    _bgScrollView = std::make_shared<ui::ScrollView>(ui::Rect(0, kBarHeight, w, h - 64));
    // Content and frame have the same size, so there is normally nothing to scroll; the keyboard
    // handlers move the form by setting the offset.
    _bgScrollView->setContentSize({ w, h - 64 });
    _bgScrollView->setClipsToBounds(true);
    _bgScrollView->setBackgroundColor(ui::Color::clear());
    view()->addSubview(_bgScrollView);

    // The form is stacked by fixed numbers: the table covers 10 to 160, the text box 160 to 260,
    // and the dismiss button starts at 260. Changing one height means moving what lies below it.
    _feedbackTable = std::make_shared<ui::TableView>(ui::Rect(10, 10, w - 20, 150));
    _feedbackTable->setScrollEnabled(false);
    _feedbackTable->setBackgroundColor(ui::Color::clear());
    _feedbackTable->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    _feedbackTable->setDataSource(this);
    _feedbackTable->setDelegate(this);
    _bgScrollView->addSubview(_feedbackTable);

    textViewImageView = std::make_shared<ui::ImageView>(ui::Rect(10, 160, w - 20, 100));
    textViewImageView->setCornerRadius(10);
    textViewImageView->setClipsToBounds(true);
    textViewImageView->setBorderWidth(1);
    textViewImageView->setBorderColor(ui::Color(0.6, 0.6, 0.6));
    textViewImageView->setBackgroundColor(ui::Color::white());
    // The text view is a child of this image view and gets touches only if its parent accepts
    // them.
    textViewImageView->setUserInteractionEnabled(true);
    _bgScrollView->addSubview(textViewImageView);

    // An invisible button fills the area below the text box, so that a tap there ends editing.
    auto dismiss = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 260, w, h - 260));
    dismiss->setBackgroundColor(ui::Color::clear());
    dismiss->addTarget(this, ui::TouchUpInside, [self](ui::Control&, ui::ControlEvent) {
        if (auto screenSelf = self())
            screenSelf->clickButtonClicked();
    });
    _bgScrollView->addSubview(dismiss);

    // Takes the parent's bounds, not its frame: as a child the text view must start at 0, 0, not
    // at 10, 160.
    feedbackTextView = std::make_shared<ui::TextView>(textViewImageView->bounds());
    feedbackTextView->setBackgroundColor(ui::Color::clear());
    feedbackTextView->setFont(ui::Font::system(17));
    feedbackTextView->setTextColor(ui::Color::black());
    feedbackTextView->setShowsVerticalScrollIndicator(false);
    feedbackTextView->setAutoresizingMask(ui::View::FlexibleHeight);
    feedbackTextView->setDelegate(this);
    textViewImageView->addSubview(feedbackTextView);

    stringLabel = std::make_shared<ui::Label>(ui::Rect(9, 9, w - 110, 20));
    stringLabel->setText(kPlaceholder);
    stringLabel->setFont(ui::Font::system(17));
    stringLabel->setTextColor(ui::Color::lightGray());
    stringLabel->setBackgroundColor(ui::Color::clear());
    stringLabel->setTextAlignment(ui::TextAlignment::Left);

    // The draft of an earlier visit comes back.
    const std::string draft = platform::UserDefaults::standard().stringForKey(kDraftKey);
    feedbackTextView->setText(draft);
    // The label has no parent yet; this call attaches it only when there is no draft to show.
    showPlaceholder(draft.empty());

    ui::Keyboard::observeWillShowAndHide(
        this, [this](const platform::Notification& n) { keyboardWillShow(n); },
        [this](const platform::Notification& n) { keyboardWillHide(n); });

    settingItems.assign(std::begin(kCategories), std::end(kCategories));
    // The first category is selected from the start, so a report sent without touching the table
    // still carries a type.
    recStr = settingItems.front();
    didSelectRow = 0;
}

// Shows and hides by attaching and detaching the label. The superview test keeps a repeated show
// from adding it again, and the null test makes a call before the views exist harmless.
void FeedbackViewController::showPlaceholder(bool shown)
{
    if (!stringLabel || !feedbackTextView)
        return;
    if (!shown)
        stringLabel->removeFromSuperview();
    else if (!stringLabel->superview())
        feedbackTextView->addSubview(stringLabel);
}

int FeedbackViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) { return 3; }

std::shared_ptr<ui::TableViewCell> FeedbackViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                         const ui::IndexPath& path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellId);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellId);
    // Walks a copy, because removing a view changes the list being walked. The text label belongs
    // to the cell itself and is only filled again below.
    for (const auto& sub : std::vector(cell->contentView().subviews()))
        if (sub.get() != &cell->textLabel())
            sub->removeFromSuperview();
    // The radio picture sits on the cell, not in its content view, so the loop above misses it.
    // Without this a reused cell would collect one picture per reload.
    while (ui::View* old = cell->viewWithTag(kRadioTag))
        old->removeFromSuperview();

    _cellImageView1_1 = std::make_shared<ui::ImageView>(ui::Rect(260, 8, 25, 25));
    _cellImageView1_1->setTag(kRadioTag);
    // setChecked works on _cellImageView1_1, which names the picture of the row built last, so the
    // call must follow the assignment above.
    setChecked(path.row == didSelectRow);
    cell->addSubview(_cellImageView1_1);

    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // Keeps the index inside the three-entry background array even for an unexpected row.
    const int row = std::clamp(path.row, 0, 2);
    cell->textLabel().setText(settingItems.size() > std::size_t(row) ? settingItems[std::size_t(row)] : "");
    cell->textLabel().setFont(ui::Font::system(17));
    cell->textLabel().setBackgroundColor(ui::Color::clear());

    auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 0, ui::Screen::main().bounds().width() - 20, 50));
    if (auto image = SkinManager::getImageWithName(kRowBackgrounds[row]))
        background->setImage(image->stretchable(400, 60));
    (row == 0 ? _cellImageView1 : row == 1 ? _cellImageView2 : _cellImageView3) = background;
    cell->setBackgroundView(background);
    return cell;
}

void FeedbackViewController::setChecked(bool checked)
{
    if (_cellImageView1_1)
        _cellImageView1_1->setImage(SkinManager::getImageWithName(checked ? "radio_icon_down.png" : "radio_icon.png"));
}

void FeedbackViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    if (path.row < 0 || std::size_t(path.row) >= settingItems.size())
        return;
    // Both fields must be set before the reload: the rebuilt rows compare themselves with
    // didSelectRow, which moves the radio mark from the old row to the new one, and recStr is what
    // the report sends.
    didSelectRow = path.row;
    recStr = settingItems[std::size_t(path.row)];
    table.reloadData();
}

// Editing is not refused here; the call serves to bring the placeholder back over blank text, such
// as spaces and line breaks alone, because textViewDidChange only hides it.
bool FeedbackViewController::textViewShouldBeginEditing(ui::TextView& textView)
{
    const std::string& text = textView.text();
    const bool blank = text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
    showPlaceholder(blank);
    return true;
}

void FeedbackViewController::textViewDidChange(ui::TextView& textView)
{
    showPlaceholder(false);
    // Saved on each change, so leaving at any moment keeps the latest text. An emptied box stores
    // an empty draft, which viewDidLoad treats like none.
    platform::UserDefaults::standard().setObjectForKey(platform::Value(textView.text()), kDraftKey);
}

bool FeedbackViewController::textViewShouldChangeTextInRangeReplacementText(ui::TextView& textView, ui::TextRange,
                                                                            const std::string& text)
{
    if (&textView != feedbackTextView.get())
        return true;
    // Lengths count UTF-16 units, so an emoji outside the basic plane takes two. They are signed
    // because a deletion counts as -1: in an empty box the sum is 0 - 1 = -1, which an unsigned
    // type would turn into a huge number and refuse. At the limit a deletion passes and one more
    // letter does not.
    const long long current = (long long)platform::text::utf16Length(textView.text());
    const long long added = text.empty() ? -1 : (long long)platform::text::utf16Length(text);
    return current + added <= (long long)kTextLimit;
}

void FeedbackViewController::clickButtonClicked()
{
    if (feedbackTextView)
        feedbackTextView->resignFirstResponder();
}

void FeedbackViewController::keyboardWillShow(const platform::Notification& notification)
{
    if (!_bgScrollView)
        return;
    const ui::Rect frame = ui::Keyboard::endFrameOf(notification.userInfo);
    // A keyboard 216 points high moves the form up by 216 - 104 = 112, which brings the text box
    // from 160 to 48 points below the scroll view's top.
    _bgScrollView->setContentOffset({ 0, frame.height() - 104 }, true);
}

void FeedbackViewController::keyboardWillHide(const platform::Notification& notification)
{
    if (!_bgScrollView)
        return;
    const double duration = ui::Keyboard::animationDurationOf(notification.userInfo);
    // The animation holds the scroll view and not the screen, so it can finish after the screen
    // has gone. Its duration comes from the keyboard's own notification, so the two move together.
    auto scroll = _bgScrollView;
    ui::Animation::animate(duration, 0, ui::AnimationCurve::EaseIn, [scroll] { scroll->setContentOffset({ 0, 0 }); });
}

// The checks return before the waiting flag is raised: a report already under way, blank text, no
// network, text too long for the request. A refused report thus leaves the screen ready for
// another try, with the text still in the box.
void FeedbackViewController::postFeedback()
{
    if (waiting || !feedbackTextView)
        return;
    const std::string text = feedbackTextView->text();
    if (text.find_first_not_of(" \n") == std::string::npos) {
        ui::Toast::show("请输入内容", ui::ToastPosition::Top, 70, 2);
        return;
    }
    feedbackTextView->resignFirstResponder();
    // Without a hooks object the network test is skipped and the report goes on.
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        if (!hooks->checkNetworkIsOKAndShowTipsAtTop())
            return;

    IMore::FeedbackRequestStruct request;
    // The content field keeps its NUL: a longer text is not cut but refused.
    if (text.size() >= sizeof(request.bug_content)) {
        // This limit counts UTF-8 bytes, unlike the typing limit: a common Chinese character is
        // one unit there but three bytes here. A text exactly as long as the field is refused too,
        // since no byte would be left for the NUL.
        ui::Toast::show("提交失败", ui::ToastPosition::Top, 70, 1.5);
        return;
    }
    logic::setFixedText(request.bug_type, recStr);
    // Raw: the command encodes every form value once.
    logic::setFixedText(request.bug_content, text);
    logic::setFixedText(request.bug_report_date, "");

    auto& center = platform::NotificationCenter::defaultCenter();
    // An earlier report leaves its observer registered; removing it first keeps a single
    // registration however often the user sends.
    center.removeObserver(this, MoreAdapter::kFeedbackNotification);
    center.addObserver(this, MoreAdapter::kFeedbackNotification,
                       [this](const platform::Notification& n) { postFeedbackAction(n); });
    showWatingView();
    // Must be set before the request starts: postFeedbackAction drops an answer that finds the
    // flag false, even one that arrives while feedback() is still running.
    waiting = true;
    MoreAdapter::sharedMoreAdapter()->feedback(request);
}

void FeedbackViewController::postFeedbackAction(const platform::Notification& notification)
{
    // One answer per report; a stray one changes nothing.
    if (!waiting)
        return;
    // Cleared before the answer is judged, so each way out below allows another report.
    waiting = false;
    removeWaitingView();
    const auto& info = notification.userInfo;
    // Leaving here keeps both the draft and the screen, so the user can send the same text again.
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "iErrorCode"), userInfoString(info, "strErrorMsg")))
        return;
    // Any other code counts as a failure and keeps the draft. On success the draft goes first, so
    // the next visit starts with an empty box.
    if (userInfoText(info, "result_code") == "0") {
        platform::UserDefaults::standard().removeObjectForKey(kDraftKey);
        ui::Toast::show("提交成功,谢谢反馈!", ui::ToastPosition::Top, 70, 2);
        leave();
    } else {
        ui::Toast::show("提交失败", ui::ToastPosition::Top, 70, 1.5);
    }
}

void FeedbackViewController::leave()
{
    // Popping or dismissing may drop the last owner.
    auto keep = shared_from_this();
    // Pops only when this screen is on top, so a late answer cannot remove another screen pushed
    // over it. A presented screen is closed by the second test instead.
    if (ui::NavigationController* navigation = navigationController())
        if (navigation->topViewController() == this)
            navigation->popViewControllerAnimated(true);
    if (presentingViewController())
        dismissViewControllerAnimated(true);
}

void FeedbackViewController::leftBtnClick(ui::Button*)
{
    leave();
}

void FeedbackViewController::showWatingView()
{
    // The pointer doubles as the "is shown" flag, so a second call adds no second overlay.
    if (loadingview)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    // The overlay starts below the bar, which leaves the back button uncovered while a report is
    // under way.
    loadingview = LoadingView::initWithFrame(ui::Rect(0, kBarHeight, screen.width(), screen.height() - 93));
    view()->addSubview(loadingview);
}

void FeedbackViewController::removeWaitingView()
{
    if (!loadingview)
        return;
    loadingview->removeFromSuperview();
    // Without the reset the next showWatingView would take the overlay for shown and return early.
    loadingview.reset();
}
