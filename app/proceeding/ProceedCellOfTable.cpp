/*
 * Shows one event as a table row and turns touches on it into state changes. cellHeightWith() sums
 * a row's height from the event alone, and setCellProperty() places the views for the event in
 * tempProceed, so the two walk through the same parts and must change together. Buttons and
 * gestures write flags into the event, then ask the delegate for a reload where other parts of the
 * table have to follow. Rows know of each other through the shared event slot of Proceed, which
 * lets a swipe on one row close the delete button of another.
 */
#include "app/proceeding/ProceedCellOfTable.h"

#include "app/shell/SkinManager.h"
#include "app/shell/Utility.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

constexpr double kTextLimit = 2000;

// Wraps at the given width in the same 14-point font that makeCellLabel() sets. Changing the font
// in one of the two places would make the measured frames differ from the drawn text.
ui::Size measuredNotes(const std::string& text, double width)
{
    return gfx::TextLayout::measure(text, ui::Font::system(14), { width, kTextLimit }, ui::LineBreakMode::WordWrap);
}

std::shared_ptr<ui::Label> makeCellLabel(double grey)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::system(14));
    label->setTextColor(ui::Color::fromWhite(grey));
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

std::shared_ptr<ui::Button> makeFoldButton(const char* normal, const char* highlighted)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
    button->setImage(SkinManager::getImageWithName(normal), ui::Normal);
    button->setImage(SkinManager::getImageWithName(highlighted), ui::Highlighted);
    button->setBackgroundColor(ui::Color::clear());
    return button;
}

std::shared_ptr<ui::ImageView> makeCellCard(double grey, bool rounded)
{
    auto card = std::make_shared<ui::ImageView>();
    card->setBackgroundColor(ui::Color::fromWhite(grey));
    if (rounded) {
        card->setCornerRadius(10);
        card->setClipsToBounds(true);
        card->setBorderColor(ui::Color::fromWhite(0.6));
        card->setBorderWidth(1);
    }
    return card;
}

} // namespace

double ProceedCellOfTable::screenWidth() { return ui::Screen::main().bounds().width(); }

// Builds the cell and then wires its actions. The wiring is not in the constructor because a weak
// pointer to the cell exists only once a shared_ptr owns it; a cell made through the constructor
// alone shows its views but answers no gesture or button.
std::shared_ptr<ProceedCellOfTable> ProceedCellOfTable::initWithStyle(ui::TableViewCellStyle style,
                                                                      const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<ProceedCellOfTable>(style, reuseIdentifier);
    // The recognisers' actions reach the cell weakly: a table may drop it.
    std::weak_ptr<ProceedCellOfTable> weak = cell;
    auto recognizer = [&](auto made, void (ProceedCellOfTable::*handler)(ui::GestureRecognizer&)) {
        made->addTarget(cell.get(), [weak, handler](ui::GestureRecognizer& r) {
            if (auto self = weak.lock())
                ((*self).*handler)(r);
        });
        cell->contentView().addGestureRecognizer(made);
        return made;
    };
    auto right = std::make_shared<ui::SwipeGestureRecognizer>();
    right->setDirection(ui::SwipeGestureRecognizer::Right);
    auto left = std::make_shared<ui::SwipeGestureRecognizer>();
    left->setDirection(ui::SwipeGestureRecognizer::Left);
    auto single = std::make_shared<ui::TapGestureRecognizer>();
    auto twice = std::make_shared<ui::TapGestureRecognizer>();
    twice->setNumberOfTapsRequired(2);
    cell->swipeRight = recognizer(right, &ProceedCellOfTable::cellSwiped);
    cell->swipeLeft = recognizer(left, &ProceedCellOfTable::cellSwiped);
    cell->singleTap = recognizer(single, &ProceedCellOfTable::handleSingleTapProceeding);
    cell->doubleTap = recognizer(twice, &ProceedCellOfTable::handleDoubleTap);
    // The single tap waits until the double tap has failed. Without this, a double tap would also
    // run handleSingleTapProceeding().
    single->requireGestureRecognizerToFail(twice);

    auto press = [weak](void (ProceedCellOfTable::*action)()) {
        return [weak, action](ui::Control&, ui::ControlEvent) {
            if (auto self = weak.lock())
                ((*self).*action)();
        };
    };
    cell->unfoldButton->addTarget(cell.get(), ui::TouchUpInside, press(&ProceedCellOfTable::unfoldAction));
    cell->foldButton->addTarget(cell.get(), ui::TouchUpInside, press(&ProceedCellOfTable::foldAction));
    // Delete answers when the finger goes down, while the fold buttons wait for its release. If a
    // tap recogniser sees the same touch, deleteingCell is already set by then.
    cell->deleteButton->addTarget(cell.get(), ui::TouchDown, press(&ProceedCellOfTable::proceedCellDeleteAction));
    return cell;
}

ProceedCellOfTable::ProceedCellOfTable(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    auto icon = std::make_shared<ui::ImageView>(ui::Rect(10, 10, 20, 20));
    icon->setImage(SkinManager::getImageWithName("todo_icon.png"));
    icon->setBackgroundColor(ui::Color::clear());
    c_titleLabel = makeCellLabel(0.4);
    c_timeLableFist = makeCellLabel(0.6);
    c_timeLabel = makeCellLabel(0.6);
    c_placeLableFist = makeCellLabel(0.6);
    c_placeLabel = makeCellLabel(0.6);
    c_descriptionLableFist = makeCellLabel(0.6);
    c_descriptionLabel = makeCellLabel(0.6);
    unfoldButton = makeFoldButton("todo_cell_xiala.png", "todo_cell_xiala_selected.png");
    foldButton = makeFoldButton("todo_cell_shangla.png", "todo_cell_shangla_selected.png");
    c_titleImageView = makeCellCard(233.0 / 255, true);
    c_whiteImageView = makeCellCard(1, false);
    c_contentImageView = makeCellCard(1, true);
    deleteButton = std::make_shared<ui::Button>(ui::ButtonType::Custom);
    deleteButton->setTitle("删除", ui::Normal);
    deleteButton->setTitleColor(ui::Color::white(), ui::Normal);
    deleteButton->titleLabel().setFont(ui::Font::system(12));
    deleteButton->setBackgroundImage(SkinManager::getImageWithName("todo_delete_button.png"), ui::Normal);
    deleteButton->setBackgroundImage(SkinManager::getImageWithName("todo_delete_button_down.png"), ui::Selected);
    deleteButton->setHidden(true);

    ui::View& content = contentView();
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             icon, c_titleLabel, c_timeLableFist, c_timeLabel, c_placeLableFist, c_placeLabel, c_descriptionLableFist,
             c_descriptionLabel, unfoldButton, foldButton, c_titleImageView, c_whiteImageView, c_contentImageView,
             deleteButton })
        content.addSubview(view);
    // Each call puts its view at index 0, so the three leave the body card at 0, the white strip
    // at 1 and the header card at 2. The exchange of 1 and 2 then lifts the strip above the
    // header, with labels and buttons in front of all three.
    content.sendSubviewToBack(c_titleImageView.get());
    content.sendSubviewToBack(c_whiteImageView.get());
    content.sendSubviewToBack(c_contentImageView.get());
    // From the back: body card, header card, white strip.
    content.exchangeSubviewAtIndexWithSubviewAtIndex(1, 2);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    // The rounded cards lie on the screen's background.
    setBackgroundColor(ui::Color::clear());
    content.setBackgroundColor(ui::Color::clear());
}

// Works without a cell, from the same widths and gaps as setCellProperty(). A title and a place 17
// high with folded notes give 10 + 17 + 40 + 17 + 7 + 18 + 8 = 117, two more than the 115 that
// tempHeight reaches for the same event.
double ProceedCellOfTable::cellHeightWith(const Proceed& proceed)
{
    const double width = screenWidth();
    double height = 10;
    height += measuredNotes(proceed.title, width - 70).height;
    height += 8 + 7 + 18 + 7;
    height += proceed.position.empty() ? 18 : measuredNotes(proceed.position, width - 135).height;
    height += 7;
    // A folded row shows one line of notes whatever their length: measure
    // them only when the row is open.
    const double notes = proceed.unfold ? measuredNotes(proceed.notes, width - 135).height : 0;
    height += notes > kHeightFoldHeight ? notes : 18;
    return height + 8;
}

// Goes down the card with tempHeight as the running y position. It first clears what an earlier
// event may have left, such as the delete mark and the fold buttons, and without an event it stops
// there.
void ProceedCellOfTable::setCellProperty()
{
    const double width = screenWidth();
    deleteingCell = false;
    tempHeight = 8;
    textLabel().setHidden(true);
    if (ui::Label* detail = detailTextLabel())
        detail->setHidden(true);
    unfoldButton->setHidden(true);
    foldButton->setHidden(true);
    if (!tempProceed)
        return;
    const Proceed& event = *tempProceed;

    c_titleLabel->setText(event.title);
    c_titleLabel->setNumberOfLines(0);
    c_titleLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    const ui::Size title = measuredNotes(event.title, width - 70);
    c_titleLabel->setFrame({ 35, 10, title.width, title.height });
    tempHeight += title.height + 8;

    // The header is 15 taller than its visible part, and the white strip later covers the surplus
    // with its lower round corners. A title 17 high gives tempHeight 33 and a header of 48.
    c_titleImageView->setFrame({ 0, 0, width - 22, tempHeight + 15 });
    tempHeight += 7;

    c_timeLableFist->setText("时间：");
    c_timeLableFist->setFrame({ 35, tempHeight, width - 100, 18 });
    c_timeLabel->setText(Utility::stringFromDateFormat(event.startDate, "HH:mm") + "-"
                         + Utility::stringFromDateFormat(event.endDate, "HH:mm"));
    c_timeLabel->setFrame({ 75, tempHeight, width - 70, 18 });
    tempHeight += 18 + 7;

    c_placeLableFist->setText("地点：");
    c_placeLableFist->setFrame({ 35, tempHeight, width - 100, 18 });
    // An empty place advances by 18, the value cellHeightWith() uses for it; the label's frame
    // height of 30 does not enter the sum.
    if (event.position.empty()) {
        c_placeLabel->setText("无");
        c_placeLabel->setNumberOfLines(1);
        c_placeLabel->setFrame({ 75, tempHeight, 50, 30 });
        tempHeight += 18;
    } else {
        c_placeLabel->setText(event.position);
        c_placeLabel->setNumberOfLines(0);
        c_placeLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
        const ui::Size place = measuredNotes(event.position, width - 135);
        c_placeLabel->setFrame({ 75, tempHeight, place.width, place.height });
        tempHeight += place.height;
    }

    tempHeight += 7;
    c_descriptionLableFist->setText("内容：");
    c_descriptionLableFist->setFrame({ 35, tempHeight, 42, 18 });
    c_descriptionLabel->setText(event.notes);
    c_descriptionLabel->setNumberOfLines(0);
    c_descriptionLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    c_descriptionLabel->setFrame({ 75, tempHeight, width - 135, 18 });
    const ui::Size notes = measuredNotes(event.notes, width - 135);
    // Notes up to 20 high need no button and take one line of 18. Taller notes show the unfold
    // button while folded and the fold button while open: notes 85 high advance tempHeight by 18
    // in the first case and by 85 in the second.
    if (notes.height <= kLayoutFoldHeight) {
        tempHeight += 18;
    } else if (!event.unfold) {
        unfoldButton->setHidden(false);
        unfoldButton->setFrame({ width - 75, tempHeight - 28, 75, 75 });
        c_descriptionLabel->setNumberOfLines(1);
        tempHeight += 18;
    } else {
        foldButton->setHidden(false);
        c_descriptionLabel->setFrame({ 75, tempHeight, notes.width, notes.height });
        tempHeight += notes.height;
        // tempHeight is already past the text here, so the centre of the button lies 4.5 above the
        // end of the notes (37.5 - 42). The unfold button is placed before the advance, with its
        // centre 9.5 below the top of the line.
        foldButton->setFrame({ width - 75, tempHeight - 42, 75, 75 });
    }
    tempHeight += 8;

    deleteButton->setFrame({ width - 90, tempHeight / 2 + 5, 48, 26 });
    auto armed = Proceed::getSharedProceed();
    deleteButton->setHidden(!(event.readyDeleted && armed && armed->readyDeleted));

    // The body card starts 15 above the header's lower edge, behind it, and ends at tempHeight.
    // The strip fills this overlap, inset by 1.2 on both sides so that the 1-point side borders
    // stay visible.
    const double header = c_titleImageView->frame().height();
    c_contentImageView->setFrame({ 0, header - 15, width - 22, tempHeight - header + 15 });
    c_whiteImageView->setFrame({ 1.2, header - 15, width - 22 - 2.4, 15 });
}

void ProceedCellOfTable::unfoldAction()
{
    if (!tempProceed)
        return;
    tempProceed->unfold = true;
    cellDelegateAction(std::nullopt);
}

void ProceedCellOfTable::foldAction()
{
    if (!tempProceed)
        return;
    tempProceed->unfold = false;
    cellDelegateAction(std::nullopt);
}

// Sets the mark before calling the delegate, so that later gestures ask for no reload until
// setCellProperty() clears it. The row is named by the cell's own tempIndexPath, while a reload of
// the own row uses the path kept in the event; both have to be current.
void ProceedCellOfTable::proceedCellDeleteAction()
{
    deleteingCell = true;
    if (delegate)
        delegate->deleteCellAction(tempIndexPath);
}

void ProceedCellOfTable::cellDelegateAction(std::optional<ui::IndexPath> path)
{
    if (deleteingCell)
        return;
    if (!path) {
        if (!tempProceed)
            return;
        path = tempProceed->tempIndexPath;
    }
    if (delegate)
        delegate->reloadCellAtIndexPath(*path);
}

void ProceedCellOfTable::fadeDeleteButton()
{
    ui::Animation::begin("animation");
    ui::Animation::setDuration(kFadeDuration);
    ui::Animation::setTransition(ui::ViewTransition::Fade, *deleteButton);
    ui::Animation::commit();
}

// Acts when the swipe has ended, in either direction. With event A in the slot, a swipe on the row
// of B clears A's flag, sets B's, puts B into the slot and reloads A's row so that its button goes
// away.
void ProceedCellOfTable::cellSwiped(ui::GestureRecognizer& recognizer)
{
    fadeDeleteButton();
    if (recognizer.state() != ui::GestureState::Ended || !tempProceed)
        return;
    auto armed = Proceed::getSharedProceed();
    if (armed == tempProceed) {
        // Closing leaves the event in the slot with its flag off, so the next swipe on this row
        // comes here again and opens it.
        armed->readyDeleted = !armed->readyDeleted;
        deleteButton->setHidden(!armed->readyDeleted);
    } else if (armed) {
        // The local pointer keeps the former event alive after the slot is overwritten; its path
        // is still needed for the reload.
        armed->readyDeleted = false;
        tempProceed->readyDeleted = true;
        deleteButton->setHidden(false);
        Proceed::setSharedProceed(tempProceed);
        cellDelegateAction(armed->tempIndexPath);
    } else {
        tempProceed->readyDeleted = true;
        deleteButton->setHidden(false);
        Proceed::setSharedProceed(tempProceed);
    }
}

// If this row's event is in the slot, hiding the button is enough and nothing reloads. Otherwise
// the row of the event in the slot is reloaded, even if its flag was already off. The double tap
// also clears this row's own flag, which is separate from the one in the slot.
void ProceedCellOfTable::disarmTap(bool alsoOwnEvent)
{
    fadeDeleteButton();
    if (!tempProceed)
        return;
    auto armed = Proceed::getSharedProceed();
    if (armed == tempProceed) {
        armed->readyDeleted = false;
        deleteButton->setHidden(true);
        return;
    }
    if (alsoOwnEvent)
        tempProceed->readyDeleted = false;
    // Nothing armed: the row reloads itself.
    if (armed) {
        armed->readyDeleted = false;
        cellDelegateAction(armed->tempIndexPath);
    } else {
        cellDelegateAction(std::nullopt);
    }
}

void ProceedCellOfTable::handleSingleTapProceeding(ui::GestureRecognizer&) { disarmTap(false); }

void ProceedCellOfTable::handleDoubleTap(ui::GestureRecognizer&) { disarmTap(true); }
