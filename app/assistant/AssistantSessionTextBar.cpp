// The conversation's text bar: it waits below the screen, rides on the
// keyboard, grows with the typed text up to five lines, and sends.

#include "app/shell/SkinManager.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/Utility.h"
#include "platform/core/NotificationCenter.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace {

// Lays out the text bar, keeps it on the keyboard and sends what was typed. showSendMessageView
// slides the bar in and gives it focus; the keyboard notifications then place it, and
// textViewDidChange makes it grow or shrink as the text changes. All of them measure against
// contentSizeH, the content height the bar is currently laid out for, so a method that resets the
// bar's size must reset it too. sendMessage builds a text item and passes it to storeShowAndSend,
// which voice messages use as well.
constexpr double kMostGrowth = AssistantSessionViewController::kMostContent - AssistantSessionViewController::kLineHeight;
constexpr double kFocusSettle = 0.28; // after the keyboard's own animation
constexpr const char* kLimitToast = "放送文本字数不能超于%d个字符";

double textBarStatusHeight()
{
    return ui::Application::shared().statusBarFrame().height();
}

// The bottom of the visible area in the screen view's points.
double textBarBottom()
{
    return ui::Screen::main().bounds().height() - textBarStatusHeight();
}

double textBarWidth()
{
    return ui::Screen::main().bounds().width();
}

void beginSlide(double duration)
{
    // Opens an animation block and leaves it open: the caller sets its frames and then has to
    // commit.
    ui::Animation::begin("begin");
    ui::Animation::setCurve(ui::AnimationCurve::EaseIn);
    ui::Animation::setDuration(duration);
}

// Lets the text view report changes to a plain function, so the screen needn't be a text view
// delegate itself.
class TextBarDelegate : public ui::TextViewDelegate {
public:
    explicit TextBarDelegate(std::function<void(ui::TextView&)> changed)
        : m_changed(std::move(changed))
    {
    }
    void textViewDidChange(ui::TextView& view) override { m_changed(view); }

private:
    std::function<void(ui::TextView&)> m_changed;
};


std::string withoutAll(std::string text, std::string_view what)
{
    // The search goes on at the place of the cut, so neighbouring matches are all found: "a  b"
    // without spaces gives "ab". what must not be empty, as an empty match would be found there
    // forever.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

} // namespace

void AssistantSessionViewController::later(double seconds, void (AssistantSessionViewController::*step)())
{
    // The screen stays alive until the step has run, even when popped.
    auto screen = self();
    // No handle is kept, so a scheduled step can't be called back; steps check the state again
    // when they run, as recording() does with m_held.
    platform::RunLoop::main().performAfterDelay(seconds, [screen, step] { ((*screen).*step)(); });
}

void AssistantSessionViewController::buildSendMessageView()
{
    const double width = textBarWidth();
    // Starts just below the visible area and waits there for showSendMessageView.
    m_sendBar = std::make_shared<ui::ImageView>(ui::Rect { 0, textBarBottom(), width, kRestingBarHeight });
    m_sendBar->setImage(SkinManager::getImageWithName("Corvela_assistant_Shop_button_bg.png"));
    m_sendBar->setUserInteractionEnabled(true);
    view()->addSubview(m_sendBar);

    auto putAway = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 5, 5, 38, 38 });
    putAway->setImage(SkinManager::getImageWithName("Corvela_assistant_Drop.png"), ui::Normal);
    putAway->setImage(SkinManager::getImageWithName("Corvela_assistant_Drop_press.png"), ui::Highlighted);
    putAway->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { hideSendMessageView(); });
    m_sendBar->addSubview(putAway);

    m_textView = std::make_shared<ui::TextView>(ui::Rect { 48, 5, 197, kLineHeight });
    m_textView->setBackgroundColor(ui::Color::white());
    m_textView->setContentInset({ -2, 0, 0, 0 });
    m_textView->setCornerRadius(5);
    m_textView->setBorderWidth(1);
    m_textView->setScrollEnabled(false);
    m_textView->setFont(ui::Font::named("Helvetica", 18));
    // The text view is given a bare pointer; the screen owns the delegate and must keep it for as
    // long as the text view may report changes.
    m_textDelegate = std::make_unique<TextBarDelegate>([this](ui::TextView& view) { forwardTextViewChange(view); });
    m_textView->setDelegate(m_textDelegate.get());
    m_sendBar->addSubview(m_textView);
    m_sendBar->bringSubviewToFront(m_textView.get());

    m_sendButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { width - 70, 7, 65, 34 });
    m_sendButton->setTitle("发送", ui::Normal);
    // The same picture for both states, so the button looks no different while pressed.
    for (unsigned state : { ui::Normal, ui::Highlighted })
        m_sendButton->setBackgroundImage(SkinManager::getImageWithName("Corvela_assistant_Shop_button.png"), state);
    m_sendButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { sendMessage(); });
    m_sendBar->addSubview(m_sendButton);
    contentSizeH = m_textView->contentSize().height;

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ui::Keyboard::kWillShowNotification,
                       [this](const platform::Notification& n) { keyboardWillShow(n); });
    center.addObserver(this, ui::Keyboard::kWillHideNotification,
                       [this](const platform::Notification& n) { keyboardWillHide(n); });
}

void AssistantSessionViewController::showSendMessageView()
{
    if (!m_sendBar)
        return;
    beginSlide(timeOfAction);
    m_sendBar->setFrame({ 0, textBarBottom() - textViewHight, textBarWidth(), textViewHight });
    ui::Animation::commit();
    // Focus is asked for in a later pass of the run loop, after the slide has been committed.
    // Gaining it raises the keyboard, and keyboardWillShow takes over the bar's position.
    later(0, &AssistantSessionViewController::textViewToEditing);
}

void AssistantSessionViewController::hiddenSendMessageView()
{
    if (!m_sendBar)
        return;
    beginSlide(timeOfAction);
    m_sendBar->setFrame({ 0, textBarBottom(), textBarWidth(), textViewHight });
    ui::Animation::commit();
}

void AssistantSessionViewController::hideSendMessageView()
{
    // With the keyboard up there are three stages: the keyboard goes, the bar slides out 0.28 s
    // later, and the tail bar returns after a further timeOfAction. Without it the first stage
    // falls away.
    if (m_showTailView) {
        if (m_textView)
            m_textView->resignFirstResponder();
        later(kFocusSettle, &AssistantSessionViewController::hiddenSendMessageView);
        later(timeOfAction + kFocusSettle, &AssistantSessionViewController::showTailView);
        return;
    }
    hiddenSendMessageView();
    later(timeOfAction, &AssistantSessionViewController::showTailView);
}

void AssistantSessionViewController::textViewToEditing()
{
    // The text view may have left its window before this delayed step runs, and then it must not
    // take the focus.
    if (m_textView && m_textView->window())
        m_textView->becomeFirstResponder();
}

void AssistantSessionViewController::moveBar(double up, double grow)
{
    // Equal arguments keep the bottom edge still: a bar at y 200 and 48 high, moved by 22 and 22,
    // lands at 178 with height 70, and its bottom stays at 248. m_sendBar must exist.
    ui::Rect frame = m_sendBar->frame();
    frame.origin.y -= up;
    frame.size.height += grow;
    m_sendBar->setFrame(frame);
}

void AssistantSessionViewController::keyboardWillShow(const platform::Notification& notification)
{
    // Another screen's field may bring the keyboard up too.
    if (!m_textView || !m_textView->isFirstResponder())
        return;
    // Marks the keyboard as raised by this text view; keyboardWillHide and hideSendMessageView go
    // by it.
    m_showTailView = true;
    contentSizeH = kLineHeight;
    m_sendButton->setHidden(false);
    // Everything returns to one line first, so that the growth for text left from earlier is added
    // once and not on top of the old height.
    m_textView->setFrame({ 48, 5, 197, kLineHeight });
    m_sendBar->setFrame({ 0, textBarBottom(), textBarWidth(), kRestingBarHeight });
    m_textView->setScrollEnabled(false);

    const double before = m_textView->contentSize().height;
    if (m_textView->text().empty())
        m_textView->setContentSize({ m_textView->contentSize().width, kLineHeight });
    const double content = m_textView->contentSize().height;
    // Whole points only: content 22.6 above one line grows the bar by 22. From kMostContent on the
    // growth stays at its limit.
    const double growth = content >= kMostContent ? kMostGrowth : std::trunc(content - kLineHeight);
    contentSizeH = kLineHeight + growth;
    ui::Rect text = m_textView->frame();
    text.size.height += growth;
    m_textView->setFrame(text);
    moveBar(growth, growth);

    const ui::Rect keyboard = ui::Keyboard::endFrameOf(notification.userInfo);
    const double duration = ui::Keyboard::animationDurationOf(notification.userInfo, 0);
    const double keyboardHeight = keyboard.height();

    beginSlide(duration);
    ui::Rect bar = m_sendBar->frame();
    // Sets the bar's bottom on the keyboard's top: with a 460-point area, a 216-point keyboard and
    // a 48-point bar, y becomes 196.
    bar.origin.y = textBarBottom() - bar.height() - keyboardHeight;
    m_sendBar->setFrame(bar);
    if (m_table) {
        ui::Rect table = m_table->frame();
        table.size.height = textBarBottom() - kBarHeight - keyboardHeight - 5;
        m_table->setFrame(table);
        if (m_table->contentSize().height > m_table->frame().height())
            m_table->scrollToRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(m_rows.size()), 0),
                                            ui::TableViewScrollPosition::Bottom, true);
    }
    ui::Animation::commit();
    // Scrolls to the end of the text, using the height measured before an empty field's content
    // size was reset.
    m_textView->setContentOffset({ 0, before - m_textView->frame().height() });
    // Once the keyboard has settled, the size is worked out again as if the text had changed.
    later(duration + kFocusSettle, &AssistantSessionViewController::sendMessageTextViewOffSet);
}

void AssistantSessionViewController::keyboardWillHide(const platform::Notification& notification)
{
    // Hiding is ignored unless keyboardWillShow accepted the keyboard before, so another screen's
    // field doesn't move this bar.
    if (!m_showTailView || !m_textView)
        return;
    m_showTailView = false;
    m_sendButton->setHidden(false);
    m_textView->setFrame({ 48, 5, 197, kLineHeight });
    const ui::Rect bar = m_sendBar->frame();
    // Shrinks from the top and keeps the bottom edge on the keyboard, which is where the slide
    // below must start. The typed text isn't cleared, so it is there at the next showing.
    m_sendBar->setFrame({ 0, bar.y() + bar.height() - textViewHight, textBarWidth(), textViewHight });
    m_textView->setContentInset({ -2, 0, 0, 0 });
    m_textView->setContentOffset({ 0, m_textView->contentSize().height - m_textView->frame().height() });
    contentSizeH = kLineHeight;

    const ui::Rect keyboard = ui::Keyboard::endFrameOf(notification.userInfo);
    const double duration = ui::Keyboard::animationDurationOf(notification.userInfo, 0);
    // The end frame lies below the screen; the keyboard's height is what moves.
    const double keyboardHeight = keyboard.height();
    if (navigationView)
        view()->bringSubviewToFront(navigationView.get());

    beginSlide(duration);
    ui::Rect resting = m_sendBar->frame();
    // Down by the keyboard's height, the bar rests on the bottom edge and stays visible; taking it
    // off the screen is left to hiddenSendMessageView.
    resting.origin.y += keyboardHeight;
    m_sendBar->setFrame(resting);
    if (m_table) {
        ui::Rect table = m_table->frame();
        table.size.height = textBarBottom() - kBarHeight;
        m_table->setFrame(table);
    }
    ui::Animation::commit();
}

void AssistantSessionViewController::sendMessageTextViewOffSet()
{
    if (m_textView)
        textViewDidChange(*m_textView);
}

void AssistantSessionViewController::textViewDidChange(ui::TextView& textView)
{
    // Changes reported by any other text view are ignored.
    if (&textView != m_textView.get() || !m_sendBar)
        return;
    // Measured on the trimmed text, since that is what sendMessage sends. The limit counts UTF-16
    // units, so many emoji take two. A text within the limit isn't rewritten.
    const std::string kept = Utility::stringByTrimmingIllegalCharacter(textView.text());
    if (platform::text::utf16Length(kept) > kMaxMessageUnits) {
        // Cut on a whole character: half an emoji is not text.
        textView.setText(platform::text::cutToUtf16Units(kept, kMaxMessageUnits));
        char toast[128];
        std::snprintf(toast, sizeof toast, kLimitToast, static_cast<int>(kMaxMessageUnits));
        Utility::showToast({ toast, Utility::Toast::Edge::Top, 60, 1.5 });
    }
    // k is the height laid out so far and d the whole points to add, or to take away when
    // negative. An emptied field aims at one line whatever its content size says. The content is
    // read after the cut above, so it is the shortened text that counts.
    double k = contentSizeH;
    const double content = textView.contentSize().height;
    const bool empty = textView.text().empty();
    const double d = std::trunc(empty ? kLineHeight - k : content - k);
    if (content < kMostContent) {
        // A difference under one point, say 0.6, gives d 0 and moves nothing. k then keeps its old
        // value, so small differences can add up to a whole point.
        if (d != 0) {
            moveBar(d, d);
            ui::Rect frame = textView.frame();
            frame.size.height += d;
            textView.setFrame(frame);
            k = content;
        }
        if (empty) {
            k = kLineHeight;
            textView.setContentSize({ textView.contentSize().width, kLineHeight });
        }
        // Text that fits its frame is scrolled back to the top, so no line stays pushed out of
        // view.
        if (content - textView.frame().height() <= 0) {
            textView.setContentOffset({ 0, 0 });
            textView.setContentSize(textView.frame().size);
        }
    } else {
        // Grows by what is left to the limit. A bar already there has k equal to kMostContent and
        // gets 0; when lines are deleted later, d turns negative and the other branch shrinks it.
        moveBar(kMostContent - k, kMostContent - k);
        ui::Rect frame = textView.frame();
        frame.size.height += kMostContent - k;
        textView.setFrame(frame);
        k = kMostContent;
        // Beyond the limit the frame stays and the text scrolls, keeping its last lines in sight.
        if (content > frame.height())
            textView.setContentOffset({ 0, content - frame.height() });
    }
    contentSizeH = k;
}

void AssistantSessionViewController::sendMessage()
{
    if (!m_textView || !m_assistant)
        return;
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    // Without a network the method ends here and the typed text stays in the field for another
    // try.
    if (hooks && !hooks->checkNetworkIsOKAndShowTipsAtTop())
        return;
    if (hooks && !hooks->messageServiceIsConnected())
        hooks->connectToHost();
    // Text of nothing but spaces and line breaks isn't sent and isn't cleared either.
    if (withoutAll(withoutAll(m_textView->text(), "\n"), " ").empty())
        return;
    const std::string text = Utility::stringByTrimmingIllegalCharacter(m_textView->text());
    if (!text.empty()) {
        std::optional<AssistantSessionItem::ContactDicts> contacts;
        // Copied into the item before storeShowAndSend, which empties the screen's list. Entries
        // that are no dictionaries are left out.
        if (isInvite) {
            contacts.emplace();
            for (const platform::Value& contact : m_theContactsArray)
                if (contact.isDictionary())
                    contacts->push_back(contact.dictionary());
        }
        auto item = AssistantSessionItem::initTextSendItem(text, contacts, *m_assistant);
        // Read before storeShowAndSend sets isInvite back to false.
        item->setIsContacts(isInvite ? 1 : 0);
        storeShowAndSend(item);
    }
    m_textView->setText({});
    const ui::Rect box = m_textView->frame();
    m_textView->setFrame({ box.x(), 5, box.width(), kLineHeight });
    const ui::Rect bar = m_sendBar->frame();
    // After sending, the bar falls back to its resting height with the bottom edge unmoved, so it
    // stays on the keyboard, ready for the next message.
    m_sendBar->setFrame({ 0, bar.y() + bar.height() - textViewHight, textBarWidth(), textViewHight });
    m_textView->setContentOffset({ 0, 0 });
    m_textView->setContentSize({ m_textView->frame().width(), kLineHeight });
    contentSizeH = kLineHeight;
}

void AssistantSessionViewController::storeShowAndSend(const std::shared_ptr<AssistantSessionItem>& item)
{
    // Stored first and read back by client_mess_id, so the rows show the records as the store
    // returns them.
    SessionDataHandle::insertWithID(*item);
    const SessionDataHandle::ItemList copies = SessionDataHandle::getRecordsByClient_mess_id(item->client_mess_id());
    for (const auto& copy : copies) {
        ++showSessionCount;
        addSessionItemWithSessionItem(copy);
    }
    // If there is still no row at all, the item itself is shown, so the list isn't left empty
    // after a send.
    if (m_rows.empty())
        addSessionItemWithSessionItem(item);
    // Sent after it has been shown. The rows may hold other objects than item, which is why a
    // refusal is copied to the rows with the same client_mess_id below.
    AssistantGetSessionData::shareAssistantGetSessionData()->sendRecord(item);
    // A send refused before it left (a voice file gone) shows its mark.
    if (item->succese() == 0)
        for (const platform::Dictionary& row : m_rows)
            if (const auto shown = itemOf(row); shown && shown->client_mess_id() == item->client_mess_id())
                shown->setSuccese(0);
    // The message has its contacts by now, so the invitation that supplied them can be closed;
    // this also empties m_theContactsArray.
    if (isInvite && !m_theContactsArray.empty())
        closeNewestInvitation();
    isInvite = false;
    tableViewReload();
    if (m_table) {
        // Read after the reload, so the new row is counted. Content of 900 in a 400-point table
        // scrolls to 500; content of 300 would give -100, which is raised to 0.
        const double bottom = m_table->contentSize().height - m_table->frame().height();
        m_table->setContentOffset({ m_table->contentOffset().x, std::max(0.0, bottom) }, true);
    }
}
