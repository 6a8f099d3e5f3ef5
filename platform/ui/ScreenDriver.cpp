/*
 * Stands in for a user's hands and eyes by calling the toolkit's own objects and reading their
 * state back. It holds no state of its own: each query starts afresh from the window, controller,
 * table or list of shown panels. Actions on rows first bring the row or its button into being,
 * then act on the cell, and those that return a bool give false when there is nothing to press.
 */
#include "platform/ui/ScreenDriver.h"

#include <algorithm>

#include "platform/core/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

namespace ui {

void ScreenDriver::show(Window& window, std::shared_ptr<ViewController> root)
{
    ViewController::setRootViewController(window, std::move(root));
    window.makeKeyAndVisible();
}

void ScreenDriver::settle()
{
    // Advancing by the longer of the two durations covers a navigation transition and a modal one
    // alike.
    platform::RunLoop::main().advance(
        std::max(NavigationController::kTransitionDuration, ViewController::kModalTransitionDuration));
}

std::vector<ViewController*> ScreenDriver::navigationStack(const NavigationController& navigation)
{
    std::vector<ViewController*> stack;
    for (auto& controller : navigation.viewControllers())
        stack.push_back(controller.get());
    return stack;
}

ViewController* ScreenDriver::presentedScreen(ViewController& controller)
{
    ViewController* top = &controller;
    // Climbs to the outermost container first, so a screen nested in tabs or navigation still
    // finds what was presented over the whole container.
    while (top->parentViewController())
        top = top->parentViewController();
    ViewController* presented = nullptr;
    for (ViewController* p = top->presentedViewController(); p; p = p->presentedViewController())
        presented = p;
    return presented;
}

ViewController* ScreenDriver::visibleScreen(const Window& window)
{
    ViewController* screen = ViewController::rootViewController(window);
    while (screen) {
        // Presented screens are tried before container content because they cover it. With nothing
        // presented, a tab controller whose selected tab is a navigation controller resolves in
        // two steps: to the navigation controller, then to its top screen. An empty container ends
        // the walk and is itself the answer.
        if (ViewController* presented = presentedScreen(*screen)) {
            screen = presented;
        } else if (auto* nav = dynamic_cast<NavigationController*>(screen); nav && nav->topViewController()) {
            screen = nav->topViewController();
        } else if (auto* tabs = dynamic_cast<TabBarController*>(screen); tabs && tabs->selectedViewController()) {
            screen = tabs->selectedViewController();
        } else {
            break;
        }
    }
    return screen;
}

bool ScreenDriver::tapBackButton(NavigationController& navigation)
{
    Button* back = navigation.navigationBar().backButton();
    if (!back)
        return false;
    // The event goes to the button itself, not to a point on the screen.
    Driver::sendControlEvent(*back, TouchUpInside);
    return true;
}

void ScreenDriver::tapTab(TabBarController& tabs, int index)
{
    tabs.tabTapped(index);
}

AlertView* ScreenDriver::presentedAlert()
{
    auto alerts = AlertView::visibleAlerts();
    // The list runs oldest first, so the last is on top. The raw pointer outlives this local list
    // because a shown panel keeps itself alive; do not hold it past dismissal.
    return alerts.empty() ? nullptr : alerts.back().get();
}

ActionSheet* ScreenDriver::presentedSheet()
{
    auto sheets = ActionSheet::visibleSheets();
    return sheets.empty() ? nullptr : sheets.back().get();
}

std::vector<std::string> ScreenDriver::alertButtonTitles()
{
    AlertView* alert = presentedAlert();
    return alert ? alert->buttonTitles() : std::vector<std::string> {};
}

bool ScreenDriver::pressAlertButton(int index)
{
    AlertView* alert = presentedAlert();
    // pressButtonAtIndex silently ignores a bad index, so the range is checked here to let the
    // caller know. With two buttons, 0 and 1 pass and 2 gives false.
    if (!alert || index < 0 || index >= alert->numberOfButtons())
        return false;
    alert->pressButtonAtIndex(index);
    return true;
}

bool ScreenDriver::pressSheetButton(int index)
{
    ActionSheet* sheet = presentedSheet();
    if (!sheet || index < 0 || index >= sheet->numberOfButtons())
        return false;
    sheet->pressButtonAtIndex(index);
    return true;
}

void ScreenDriver::scrollTable(TableView& table, double y)
{
    // Loading comes before clamping so that the limits are those of the loaded table. The
    // horizontal offset is kept.
    table.ensureLoaded();
    table.setContentOffset(table.clampedOffset({ table.contentOffset().x, y }));
}

void ScreenDriver::dragTable(TableView& table, double dy)
{
    table.ensureLoaded();
    Driver::drag(table, { 0, dy });
}

std::vector<IndexPath> ScreenDriver::visibleRows(TableView& table)
{
    return table.indexPathsForVisibleRows();
}

std::vector<std::string> ScreenDriver::visibleRowTexts(TableView& table)
{
    std::vector<std::string> texts;
    for (TableViewCell* cell : table.visibleCells()) {
        std::string text = cell->m_textLabel ? cell->m_textLabel->text() : std::string {};
        // Cells that build their own content may leave the text label unset or empty; the first
        // text found in the content view then stands for the row.
        if (text.empty()) {
            auto shown = Driver::visibleTexts(cell->contentView());
            if (!shown.empty())
                text = shown.front();
        }
        // Pushed even when empty, so entries stay in step with visibleCells.
        texts.push_back(std::move(text));
    }
    return texts;
}

void ScreenDriver::selectRow(TableView& table, const IndexPath& path)
{
    table.scrollToRowAtIndexPath(path, TableViewScrollPosition::None, false);
    table.userSelectRow(path);
}

bool ScreenDriver::tapRow(TableView& table, const IndexPath& path)
{
    // Scrolls without animation, so the row is already in place when its cell is looked up on the
    // next line.
    table.scrollToRowAtIndexPath(path, TableViewScrollPosition::None, false);
    TableViewCell* cell = table.cellForRowAtIndexPath(path);
    if (!cell)
        return false;
    Driver::tapView(*cell);
    return true;
}

bool ScreenDriver::swipeToDelete(TableView& table, const IndexPath& path)
{
    table.showDeleteConfirmation(path);
    TableViewCell* cell = table.cellForRowAtIndexPath(path);
    // The button is looked up only after the confirmation was requested; a row without a cell or
    // button ends here.
    if (!cell || !cell->deleteConfirmationButton())
        return false;
    Driver::sendControlEvent(*cell->deleteConfirmationButton(), TouchUpInside);
    return true;
}

void ScreenDriver::tapSectionIndex(TableView& table, int index)
{
    table.tapSectionIndex(index);
}

void ScreenDriver::spinPicker(PickerView& picker, int row, int component)
{
    picker.spinToRow(row, component);
}

std::vector<std::string> ScreenDriver::toasts()
{
    std::vector<std::string> texts;
    for (auto& toast : Toast::visibleToasts())
        texts.push_back(toast->text());
    return texts;
}

} // namespace ui
