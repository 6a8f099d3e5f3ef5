// The conversation's answers to its cells' buttons: resending failed messages,
// the voice toggle, gifts and pictures, the action items' answers, and the
// closing of an invitation to chosen contacts.

#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/proceeding/ProceedingDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/SelectedContactsOwner.h"
#include "app/widgets/SignUpHooks.h"
#include "app/widgets/CustomTabBarController.h"
#include "foundation/ravo_log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/NavigationController.h"

#include <charconv>
#include <cstdlib>

namespace {

// Turns a button press in a conversation cell into its effect. The press arrives with the cell,
// its type and a button number; the cell's data leads to the session item, and the type picks the
// branch. Most answers to action items end in closeActionItem, which rewrites the item as plain
// text, saves it and redraws its row. Voice presses go through toggleVoice, which shares
// m_cellPictureView, m_cellIndexPath and m_player with the playback code. Invitations close
// through decreaseSelectedContacts, which also clears the screen's invite state.
constexpr double kPopDelay = 0.3;
// The rich-text view's kind for a tap on an emoticon.
constexpr std::uint32_t kEmoticonTap = 4;

// The event id of a to-do answer: only a whole positive decimal number. Any
// other text would read as 0, and the store would then act on every local
// event row without a server id.
std::optional<int> positiveEventId(const std::string& text)
{
    // from_chars skips no spaces and takes no plus sign, and a number too big for int sets error.
    // So "12" gives 12, while "12a" stops before the end and " 12", "-3", "0" and "99999999999"
    // are refused too.
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

void AssistantSessionViewController::assistantShowTableViewCellBtnClickWhichOneObject(
    int cellType, int whichOne, AssistantShowTableViewCell& cell)
{
    // Without cell data, or with data that leads to no item, the switch is skipped and just the
    // index path at the end is stored.
    std::shared_ptr<AssistantSessionItem> item;
    if (cell.m_cellData)
        item = itemOf(*cell.m_cellData);
    if (item) {
        switch (cellType) {
        case 1:
        case 2:
            resendItem(cell, item);
            break;
        case AssistantSessionItem::kAudioKind:
            if (whichOne == 0)
                toggleVoice(cell);
            else if (whichOne == 3)
                resendItem(cell, item);
            break;
        case AssistantSessionItem::kGiftKind:
            if (whichOne == 0 && cell.m_cellPictureView)
                cell.m_cellPictureView->startAnimating();
            else if (whichOne == 3)
                resendItem(cell, item);
            break;
        case AssistantSessionItem::kPictureKind:
            showImage(*item);
            break;
        case 9991:
            imageClick(true);
            break;
        case 9993:
            if (whichOne == 0)
                closeActionItem(cell, item, "(已设置为短信)");
            else if (whichOne == 1)
                closeActionItem(cell, item, "(已取消)");
            break;
        case 9994:
            // Back to the first tab of the sign-up screen's tab bar, when it
            // holds one; the screen goes either way.
            if (const auto tabs = SignUpHooks::currentTabBarController(); tabs && !tabs->viewControllers().empty()) {
                // The index is set first because the button update reads it back through
                // selectedIndex().
                tabs->setSelectedIndex(0);
                tabs->changeSelectButtonWithSelectIndex(tabs->selectedIndex());
            }
            later(kPopDelay, &AssistantSessionViewController::popSessionController);
            break;
        case 9995:
            if (whichOne == 0)
                closeActionItem(cell, item, "(已接收)");
            break;
        case AssistantSessionItem::kTodoInviteKind:
            if (whichOne == 0 || whichOne == 1) {
                // The item is closed whichever way the id turns out: without a usable one the
                // store call is skipped and a warning logged, but the row still takes its suffix
                // and becomes text.
                const std::optional<int> eventId = positiveEventId(item->act_extra());
                if (!eventId)
                    RAVO_LOG_WARN("to-do answer without a usable event id: \"%s\"", item->act_extra().c_str());
                else if (whichOne == 0)
                    ProceedingDataHandle::setAccept(1, *eventId);
                else
                    ProceedingDataHandle::removeWithEvent_id(*eventId);
                closeActionItem(cell, item, whichOne == 0 ? "(已接收)" : "(已拒绝)");
            }
            break;
        case 9997:
            if (whichOne == 0) {
                // Unlike the answers that go through closeActionItem, this one keeps the item's
                // kind and goes back one screen.
                item->setTmessage(item->tmessage() + "(已修改)");
                if (navigationController())
                    navigationController()->popViewControllerAnimated(true);
            } else if (whichOne == 1) {
                item->setTmessage(item->tmessage() + "(已取消)");
                // closeNewestInvitation searches m_rows itself instead of taking the pressed item,
                // and the table is redrawn when it closed one.
                if (closeNewestInvitation())
                    tableViewReload();
            }
            break;
        case 9998:
            if (whichOne == 0) {
                ShortcutHandle::addShortcutWithInvite(item->act_extra());
                closeActionItem(cell, item, "(已接收)");
            } else if (whichOne == 1) {
                ShortcutHandle::disAcceptShortcutWithInvite(item->act_extra());
                closeActionItem(cell, item, "(已拒绝)");
            }
            break;
        default:
            break;
        }
    }
    // Stored after the switch because toggleVoice compares the pressed cell's path with the one
    // from the press before. Stored earlier, the two would match on each press, and a moving
    // picture would pass for the same voice every time.
    m_cellIndexPath = cell.m_cellIndexPath;
}

void AssistantSessionViewController::resendItem(AssistantShowTableViewCell& cell,
                                                const std::shared_ptr<AssistantSessionItem>& item)
{
    if (cell.m_unsucceseBtn)
        cell.m_unsucceseBtn->setHidden(true);
    // Set to 1 before the send, so that a 0 found below comes from this attempt and not from the
    // earlier failure. The store is updated after sendRecord so that it takes in a refusal made
    // during that call.
    item->setSuccese(1);
    AssistantGetSessionData::shareAssistantGetSessionData()->sendRecord(item);
    SessionDataHandle::updateRecordsSendStatuByItem(*item);
    // Refused before it left (a voice file gone): the mark stays.
    if (item->succese() == 0 && cell.m_unsucceseBtn)
        cell.m_unsucceseBtn->setHidden(false);
}

void AssistantSessionViewController::closeActionItem(AssistantShowTableViewCell& cell,
                                                     const std::shared_ptr<AssistantSessionItem>& item,
                                                     const std::string& suffix)
{
    // The text kind goes into filesize as well as cellType, and the suffix into the message,
    // before the item is saved. "Lunch" answered with "(已接收)" is kept as "Lunch(已接收)".
    item->setFilesize(AssistantSessionItem::kTextKind);
    item->setCellType(AssistantSessionItem::kTextKind);
    item->setTmessage(item->tmessage() + suffix);
    SessionDataHandle::updateRecordsReadStatuByItem(*item);
    if (m_table)
        m_table->reloadRowsAtIndexPaths({ cell.m_cellIndexPath }, ui::TableViewRowAnimation::None);
}

void AssistantSessionViewController::toggleVoice(AssistantShowTableViewCell& cell)
{
    // Pressing the playing voice again stops it and starts nothing. If row 3 plays and row 5 is
    // pressed, row 5's picture is still, so the first block is skipped, row 3's picture stops
    // below and row 5 starts.
    bool stopOnly = false;
    const std::shared_ptr<ui::ImageView> picture = cell.m_cellPictureView;
    if (m_cellPictureView && picture && picture->isAnimating()) {
        if (m_player)
            m_player->stop();
        // A moving picture alone doesn't prove it is the same voice; the path must match that of
        // the last press too, otherwise the new voice is started after the stop.
        if (m_cellIndexPath && *m_cellIndexPath == cell.m_cellIndexPath)
            stopOnly = true;
        picture->stopAnimating();
    }
    if (m_cellPictureView)
        m_cellPictureView->stopAnimating();
    m_cellPictureView = picture;
    if (stopOnly)
        return;
    playOrStopAudio(cell.m_cellIndexPath, true);
    if (picture)
        picture->startAnimating();
    // A missing or non-numeric audioTime leaves 0. The delayed step checks the player itself, so a
    // voice still playing when it runs keeps its picture moving.
    double seconds = 0;
    if (cell.m_cellData)
        if (auto found = cell.m_cellData->find("audioTime"); found != cell.m_cellData->end() && found->second.isString())
            seconds = std::atof(found->second.string().c_str());
    // The cell and the screen stay alive until the step has run.
    auto screen = self();
    // shared_from_this needs the cell to be owned by a shared_ptr already; a cell built on the
    // stack would throw here.
    auto held = std::static_pointer_cast<AssistantShowTableViewCell>(cell.shared_from_this());
    platform::RunLoop::main().performAfterDelay(seconds, [screen, held] { screen->stopAudioAnimating(*held); });
}

void AssistantSessionViewController::viewNoteClick(std::uint32_t noteType)
{
    if (noteType == kEmoticonTap && m_textView)
        m_textView->resignFirstResponder();
}

bool AssistantSessionViewController::closeNewestInvitation()
{
    // Walks from the last row to the first and stops at the first invitation met, so one call
    // closes at most one. The result tells the caller whether a row changed.
    for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row) {
        const auto item = itemOf(*row);
        if (item && item->cellType() == AssistantSessionItem::kInviteKind) {
            decreaseSelectedContacts(item);
            return true;
        }
    }
    return false;
}

void AssistantSessionViewController::decreaseSelectedContacts(const std::shared_ptr<AssistantSessionItem>& item)
{
    // The previous screen is told before the item is looked at, so this happens for a null item or
    // another kind as well. A null controller or one that is no SelectedContactsOwner gives a null
    // cast and is passed over.
    if (auto* picker = dynamic_cast<SelectedContactsOwner*>(getThePreviousController().get()))
        picker->decreaseSelectedContacts();
    if (!item || item->cellType() != AssistantSessionItem::kInviteKind)
        return;
    item->setFilesize(AssistantSessionItem::kTextKind);
    item->setCellType(AssistantSessionItem::kTextKind);
    item->setIsContacts(0);
    // The invite state belongs to the screen, not the item: once cleared, later messages go out
    // without contacts. Callers that need the contacts must copy them before this call.
    isInvite = false;
    m_theContactsArray.clear();
    SessionDataHandle::updateRecordsReadStatuByItem(*item);
}

std::shared_ptr<ui::ViewController> AssistantSessionViewController::getThePreviousController() const
{
    const ui::NavigationController* navigation = navigationController();
    // Takes this screen to be on top of the stack, so the one before it is second from the end:
    // with three controllers that is index 1. A stack of one has no previous screen.
    if (!navigation || navigation->viewControllers().size() < 2)
        return nullptr;
    const auto& stack = navigation->viewControllers();
    return stack[stack.size() - 2];
}

void AssistantSessionViewController::popSessionController()
{
    // Checked when the delayed step runs, as the screen may have left its navigation controller in
    // the meantime.
    if (navigationController())
        navigationController()->popViewControllerAnimated(false);
}
