/*
 * Shows calendar events one week at a time, a table section per day, with one tab for unfinished
 * and one for finished events. loadWeeksData fetches four weeks for the current tab, pickShownWeek
 * puts the one at record() - 1 into shareDimenArray, and the table callbacks read from there.
 * isFutureModle runs against its name: true selects the finished, past weeks. A change of tab or
 * week therefore sets its state first, picks the week next and then reloads the table. Deletion
 * starts in deleteCellAction and may wait for an alert, with tempEventIdentifier carrying the
 * event across.
 */
#include "app/proceeding/ProceedingViewController.h"

#include "app/shell/SkinManager.h"
#include "app/proceeding/ShortcutDataHandle.h"
#include "app/shell/Utility.h"
#include "platform/core/Clock.h"
#include "platform/core/Semaphore.h"
#include "platform/device/EventStore.h"
#include "platform/storage/Bundle.h"
#include "platform/text/CalendarDate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"

namespace {

std::string eventsText(const char* key) { return platform::Bundle::localizedString(key); }

ui::Rect eventsScreen() { return ui::Screen::main().bounds(); }

} // namespace

// Unregisters from the notification centre, which must not call into a destroyed object.
ProceedingViewController::~ProceedingViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ProceedingViewController::registerScreen()
{
    ui::ScreenRegistry::registerFactory(kClassName, [] { return std::make_shared<ProceedingViewController>(); });
}

// The record counts from 1, the week nearest to now, and becomes a signed week offset: record 3
// gives a = -2 when finished and a = 2 otherwise.
std::string ProceedingViewController::weekLabelText(bool finished, int record, double now)
{
    const int a = finished ? 1 - record : record - 1;
    const auto today = platform::text::calendarDateOf(now);
    // Without a calendar date, weekday 1 is assumed, which makes the week start on today's day.
    const int weekday = today ? today->weekday : 1;
    // Each branch equals weekday - 2, so in the current week start falls weekday - 1 days back, on
    // the day numbered 1. For weekday 4 and a = 1, b is 2, start lies 7 - 2 - 1 = 4 days ahead and
    // end 10 days ahead.
    const int b = weekday == 1 ? -1 : weekday == 2 ? 0 : weekday - 2;
    const double start = now + (7.0 * a - b - 1) * kDay;
    const double end = start + 6 * kDay;
    std::string from = Utility::stringFromDateFormat(start, "MM月dd日");
    std::string to = Utility::stringFromDateFormat(end, "MM月dd日");
    // The current week is cut at today: the finished label ends today and the unfinished one
    // begins today, while the other end stays the week's own.
    if (a == 0) {
        (finished ? to : from) = Utility::stringFromDateFormat(now, "MM月dd日");
        return "本周(" + from + "至" + to + ")";
    }
    if (a == -1)
        return "上周(" + from + "至" + to + ")";
    if (a == 1)
        return "下周(" + from + "至" + to + ")";
    // With records 1 to 4, offsets of two or three weeks in either direction end here and show
    // bare dates.
    return from + "至" + to;
}

void ProceedingViewController::loadView()
{
    RootViewController::loadView();
    const ui::Rect screen = eventsScreen();
    const double W = screen.width();
    const double H = screen.height();

    auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 44, W, H));
    background->setImage(SkinManager::getImageWithName("Assistant_bg.png"));
    background->setUserInteractionEnabled(true);
    view()->addSubview(background);

    navigationTitleLabel->setText(eventsText("CVUnfinishedEvent"));
    navigationTitleLabel->setTextColor(ui::Color::white());
    navigationTitleLabel->setFont(ui::Font::boldSystem(18));
    navigationTitleLabel->setHidden(false);
    navigationLeftButton->setHidden(false);

    auto weekBar = std::make_shared<ui::ImageView>(ui::Rect(0, 44, W, 44.5));
    weekBar->setImage(SkinManager::getImageWithName("todo_date.png"));
    view()->addSubview(weekBar);

    dateLabel = std::make_shared<ui::Label>(ui::Rect((W - 230) / 2, 46, 230, 40));
    dateLabel->setTextColor(ui::Color::fromRGB255(9, 117, 158));
    dateLabel->setTextAlignment(ui::TextAlignment::Center);
    dateLabel->setBackgroundColor(ui::Color::clear());
    view()->addSubview(dateLabel);

    // The action is a member pointer captured by value, so the click handler still works after
    // loadView has returned and this helper is gone.
    auto arrow = [this](ui::Rect frame, const char* normal, const char* highlighted, void (ProceedingViewController::*action)()) {
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
        button->setImage(SkinManager::getImageWithName(normal), ui::Normal);
        button->setImage(SkinManager::getImageWithName(highlighted), ui::Highlighted);
        button->addTarget(this, ui::TouchUpInside, [this, action](ui::Control&, ui::ControlEvent) { (this->*action)(); });
        view()->addSubview(button);
        return button;
    };
    pastWeekButton = arrow({ 10, 56, 23, 23 }, "todo_left.png", "todo_left_selected.png",
                           &ProceedingViewController::pastWeekAction);
    nexttWeekButton = arrow({ W - 33, 56, 23, 23 }, "todo_right.png", "todo_right_selected.png",
                            &ProceedingViewController::nextWeekAction);

    auto segment = [this](ui::Rect frame, const char* normal, const char* down) {
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
        button->setBackgroundImage(SkinManager::getImageWithName(normal), ui::Normal);
        button->setBackgroundImage(SkinManager::getImageWithName(down), ui::Highlighted);
        button->setBackgroundImage(SkinManager::getImageWithName(down), ui::Selected);
        // Both tabs share this handler; changeFuturePastModle tells them apart by comparing the
        // sender's pointer with segmentedLeftBtn.
        button->addTarget(this, ui::TouchUpInside, [this](ui::Control& sender, ui::ControlEvent) {
            changeFuturePastModle(dynamic_cast<ui::Button*>(&sender));
        });
        button->setSelected(false);
        view()->addSubview(button);
        return button;
    };
    segmentedLeftBtn = segment({ 0, H - 68, 160, 48 }, "todo_l_button.png", "todo_l_button_down.png");
    segmentedRightBtn = segment({ 160, H - 68, 160, 48 }, "todo_r_button.png", "todo_r_button_down.png");

    // The table fills the space between the week bar, which ends at 44 + 44.5 = 88.5, and the
    // tabs, which start at H - 68. For H = 460 its height is 303.5, and 88.5 + 303.5 = 392 = 460 -
    // 68.
    waitTableView = std::make_shared<ui::TableView>(ui::Rect(11, 88.5, W - 22, H - 112 - 44.5), ui::TableViewStyle::Plain);
    waitTableView->setBackgroundColor(ui::Color::clear());
    waitTableView->setAllowsSelection(false);
    waitTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    waitTableView->setShowsVerticalScrollIndicator(false);
    waitTableView->setDataSource(this);
    waitTableView->setDelegate(this);
    view()->addSubview(waitTableView);
}

void ProceedingViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    futureWeekRecord = 1;
    pastWeekRecord = 1;
    segmentedLeftBtn->setSelected(true);
    segmentedRightBtn->setSelected(false);
    // The mode must be settled before the calls below, since label, arrows and week data all
    // depend on it. False means the unfinished tab, which matches the left button selected above.
    isFutureModle = false;
    weekScroup(futureWeekRecord);
    choseWeekLimite();
    loadWeeksData();
    setPermissions();
}

void ProceedingViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // Stays 1 from here until viewWillDisappear sets it back to 0.
    curentDisplay = 1;
    viewWillAppearAction();
}

void ProceedingViewController::viewWillDisappear(bool animated)
{
    RootViewController::viewWillDisappear(animated);
    curentDisplay = 0;
}

void ProceedingViewController::viewDidUnload()
{
    // The label and the table are null from here on, which is why weekScroup, viewWillAppearAction
    // and reloadCellAtIndexPath test them first. The two empty images are built again by
    // addNoEventsView when needed.
    RootViewController::viewDidUnload();
    dateLabel.reset();
    waitTableView.reset();
    pastWeekButton.reset();
    nexttWeekButton.reset();
    noFutureEventsView.reset();
    noPastEventsView.reset();
}

// Clears the flag on the armed event before emptying the shared slot; in the other order the event
// could no longer be found through the slot. loadWeeksData empties the slot without touching the
// flag, so callers that want both run this first.
void ProceedingViewController::disarm()
{
    if (auto armed = Proceed::getSharedProceed())
        armed->readyDeleted = false;
    Proceed::setSharedProceed(nullptr);
}

void ProceedingViewController::viewWillAppearAction()
{
    disarm();
    loadWeeksData();
    if (waitTableView)
        waitTableView->reloadData();
}

void ProceedingViewController::pickShownWeek()
{
    // Record 1 is element 0. A record beyond the fetched weeks yields an empty week, which shows
    // the empty image instead of reading out of range.
    const int index = record() - 1;
    shareDimenArray = index >= 0 && index < int(fourWeeksMutableArray.size()) ? fourWeeksMutableArray[index]
                                                                             : ProceedingDataHandle::WeekEntry {};
}

// Judges by shareDimenArray, so it has to run after pickShownWeek.
void ProceedingViewController::showEmptyImageIfNeeded()
{
    if (shareDimenArray.empty())
        addNoEventsView();
    else
        removeNoEventsView();
}

void ProceedingViewController::loadWeeksData()
{
    // The armed slot must not outlive the week data it points into.
    Proceed::setSharedProceed(nullptr);
    // The argument asks for the coming weeks, hence the negation. All four weeks are fetched at
    // once, so the arrows can move between them without another fetch. The table is not reloaded
    // here; callers do that once the data is in place.
    fourWeeksMutableArray = ProceedingDataHandle::datasourceWeeklyProceed(!isFutureModle);
    pickShownWeek();
    showEmptyImageIfNeeded();
}

void ProceedingViewController::weekScroup(int weekRecord)
{
    if (dateLabel)
        dateLabel->setText(weekLabelText(isFutureModle, weekRecord, platform::Clock::now()));
}

// Record 1 is the week at now and record 4 the farthest one. On the unfinished tab record 1 hides
// the left arrow and record 4 the right one; on the finished tab it is the other way round.
void ProceedingViewController::choseWeekLimite()
{
    const int r = record();
    const bool atNow = r == 1;
    const bool atEnd = r == 4;
    // Left goes back in time, right forward.
    pastWeekButton->setHidden(isFutureModle ? atEnd : atNow);
    nexttWeekButton->setHidden(isFutureModle ? atNow : atEnd);
}

void ProceedingViewController::pastWeekAction()
{
    disarm();
    int& r = record();
    // Records on the finished tab grow into the past, so going left from 1 leads to 2 there, while
    // on the unfinished tab it leads from 2 to 1.
    const int next = isFutureModle ? r + 1 : r - 1;
    // Repeats the limit that choseWeekLimite expresses by hiding the arrow, so the record stays
    // within 1 to 4 however the action is reached.
    if (next < 1 || next > 4)
        return;
    // r is a reference, so this changes the stored record that choseWeekLimite and pickShownWeek
    // read through record(). It has to come before them.
    r = next;
    weekScroup(r);
    choseWeekLimite();
    pickShownWeek();
    waitTableView->reloadData();
    showEmptyImageIfNeeded();
}

void ProceedingViewController::nextWeekAction()
{
    disarm();
    int& r = record();
    // Mirror image of pastWeekAction: going right lowers the record on the finished tab, for
    // instance from 3 to 2, and raises it on the unfinished one.
    const int next = isFutureModle ? r - 1 : r + 1;
    if (next < 1 || next > 4)
        return;
    r = next;
    weekScroup(r);
    choseWeekLimite();
    pickShownWeek();
    waitTableView->reloadData();
    showEmptyImageIfNeeded();
}

void ProceedingViewController::changeFuturePastModle(ui::Button* sender)
{
    // Any sender other than the left button, null included, selects the finished tab; the pointer
    // is compared but not dereferenced.
    const bool finished = sender != segmentedLeftBtn.get();
    navigationTitleLabel->setText(eventsText(finished ? "CVFinishedEvent" : "CVUnfinishedEvent"));
    segmentedLeftBtn->setSelected(!finished);
    segmentedRightBtn->setSelected(finished);
    // Has to be set before the calls below: the label text, the arrow limits and the fetched weeks
    // all follow from it.
    isFutureModle = finished;
    disarm();
    weekScroup(record());
    choseWeekLimite();
    loadWeeksData();
    waitTableView->reloadData();
}

// Section is the day group and row the event within it. A path outside the shown week gives null,
// so callers can pass one kept from an earlier week and must check the result.
std::shared_ptr<Proceed> ProceedingViewController::proceedAt(const ui::IndexPath& path) const
{
    if (path.section < 0 || path.section >= int(shareDimenArray.size()))
        return nullptr;
    const auto& day = shareDimenArray[path.section];
    if (path.row < 0 || path.row >= int(day.size()))
        return nullptr;
    return day[path.row];
}

int ProceedingViewController::numberOfSectionsInTableView(ui::TableView&) { return int(shareDimenArray.size()); }

int ProceedingViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    return section >= 0 && section < int(shareDimenArray.size()) ? int(shareDimenArray[section].size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ProceedingViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                             const ui::IndexPath& path)
{
    auto proceed = proceedAt(path);
    // The cast gives null both when no spare cell is waiting and when the spare one is of another
    // type; a new cell is made in either case.
    std::shared_ptr<ProceedCellOfTable> cell
        = std::dynamic_pointer_cast<ProceedCellOfTable>(table.dequeueReusableCellWithIdentifier(ProceedCellOfTable::kReuseIdentifier));
    if (!cell)
        cell = ProceedCellOfTable::initWithStyle(ui::TableViewCellStyle::Subtitle, ProceedCellOfTable::kReuseIdentifier);
    if (proceed)
        proceed->tempIndexPath = path;
    // A reused cell still carries the values of its previous row, so delegate, path and event are
    // all replaced, even by a null event, before setCellProperty runs.
    cell->delegate = this;
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    cell->tempIndexPath = path;
    cell->tempProceed = proceed;
    cell->setCellProperty();
    return cell;
}

double ProceedingViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    auto proceed = proceedAt(path);
    return proceed ? ProceedCellOfTable::cellHeightWith(*proceed) : 0;
}

std::shared_ptr<ui::View> ProceedingViewController::tableViewViewForHeaderInSection(ui::TableView&, int section)
{
    const double W = eventsScreen().width();
    auto container = std::make_shared<ui::View>(ui::Rect(0, 0, 299, 37));
    container->setBackgroundColor(ui::Color::clear());
    auto image = std::make_shared<ui::ImageView>(ui::Rect(0, 0, W - 22, 36));
    if (auto picture = SkinManager::getImageWithName("todo_time.png"))
        image->setImage(picture->stretchable(5, 5));
    image->setTag(kHeaderImageTag);
    container->addSubview(image);
    auto label = std::make_shared<ui::Label>(ui::Rect(10, 10, W - 20, 16));
    label->setTag(kHeaderLabelTag);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::fromWhite(0.2));
    label->setFont(ui::Font::system(18));
    // The heading comes from the day's first event. The emptiness test is needed because front()
    // on an empty list is undefined; such a section keeps a blank heading.
    if (section >= 0 && section < int(shareDimenArray.size()) && !shareDimenArray[section].empty())
        label->setText(shareDimenArray[section].front()->titleForHeaderInSection());
    container->addSubview(label);
    return container;
}

void ProceedingViewController::reloadCellAtIndexPath(const ui::IndexPath& path)
{
    // A row of a week no longer shown is not reloaded.
    if (waitTableView && proceedAt(path))
        waitTableView->reloadRowsAtIndexPaths({ path }, ui::TableViewRowAnimation::Fade);
}

void ProceedingViewController::deleteCellAction(const ui::IndexPath& path)
{
    // Only the slot is emptied; readyDeleted is left as it is, so if the user declines in the
    // alert, alertViewClickedButtonAtIndex has to clear it.
    Proceed::setSharedProceed(nullptr);
    auto proceed = proceedAt(path);
    if (!proceed)
        return;
    const std::string identifier = proceed->eventIdentifier;
    // When ifAlert holds, nothing is deleted yet: the identifier is kept in a member, because this
    // method returns before the user answers.
    if (ShortcutDataHandle::ifAlert(identifier)) {
        tempEventIdentifier = identifier;
        auto alert = ui::AlertView::initWithTitle(eventsText("CVNote"), kRepeatingMessage, this, eventsText("CVCancel"),
                                                  { "是" });
        alert->show();
    } else {
        // The event is removed first, then the weeks are fetched again and the table is redrawn,
        // so that rows and sections match the new data.
        ShortcutDataHandle::ifdeleteShoutCut(identifier);
        loadWeeksData();
        waitTableView->reloadData();
    }
    showEmptyImageIfNeeded();
}

void ProceedingViewController::alertViewClickedButtonAtIndex(ui::AlertView&, int index)
{
    // Index 1 is the confirming button; any other index counts as a refusal and keeps the event.
    if (index == 1) {
        ShortcutDataHandle::ifdeleteShoutCut(tempEventIdentifier);
        loadWeeksData();
    } else {
        // The slot is already empty: the event whose button is out is found
        // in the week itself, so no second delete button can show later.
        for (const auto& day : shareDimenArray)
            for (const auto& proceed : day)
                if (proceed->eventIdentifier == tempEventIdentifier)
                    proceed->readyDeleted = false;
    }
    // Needed for both answers: after a deletion the rows have changed, and after a refusal the
    // cell must be drawn again with its flag cleared.
    waitTableView->reloadData();
}

void ProceedingViewController::addNoEventsView()
{
    const ui::Rect screen = eventsScreen();
    const double W = screen.width();
    const double H = screen.height();
    // Each tab's image is built on first use and then kept.
    if (!isFutureModle && !noFutureEventsView) {
        noFutureEventsView = std::make_shared<ui::ImageView>(ui::Rect((W - 184) / 2, (H + 48) / 2 - 50, 184, 16));
        noFutureEventsView->setImage(SkinManager::getImageWithName("daiban_noFuture.png"));
    }
    if (isFutureModle && !noPastEventsView) {
        noPastEventsView = std::make_shared<ui::ImageView>(ui::Rect((W - 183.5) / 2, (H + 48) / 2 - 50, 183.5, 16));
        noPastEventsView->setImage(SkinManager::getImageWithName("daiban_noPast.png"));
    }
    // Both images are taken off before one is added, so after a change between two empty tabs the
    // other tab's image does not stay behind.
    removeNoEventsView();
    view()->addSubview(isFutureModle ? noPastEventsView : noFutureEventsView);
}

void ProceedingViewController::removeNoEventsView()
{
    if (noFutureEventsView)
        noFutureEventsView->removeFromSuperview();
    if (noPastEventsView)
        noPastEventsView->removeFromSuperview();
}

// Blocks the calling thread until the access request is answered, and shows a notice if it was
// refused.
void ProceedingViewController::setPermissions()
{
    struct Answer {
        platform::Semaphore answered;
        bool granted { false };
    };
    auto store = std::make_unique<platform::EventStore>();
    // Shared between this method and the callback, so the semaphore outlives the worker's signal()
    // even if this method has already woken and returned.
    auto answer = std::make_shared<Answer>();
    // The answer comes on the store's worker thread, never through the main
    // loop, so waiting here always ends.
    store->requestAccessToEvents([answer](bool granted) {
        // Written before the signal, so the value is in place when the wait below ends.
        answer->granted = granted;
        answer->answered.signal();
    });
    answer->answered.wait();
    if (!answer->granted) {
        // The delegate is null, so dismissing this notice does not reach
        // alertViewClickedButtonAtIndex, which would treat it as an answer about a deletion.
        ui::AlertView::initWithTitle(eventsText("CVNote"), kAccessRefused, nullptr, eventsText("CVOK"))->show();
    }
}
