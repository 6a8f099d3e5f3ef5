#pragma once
// Acts on screens, tables, alerts and sheets as a user would, and reads back
// what they show: the navigation stack and the presented screen, the alert
// on top and its buttons, a table's visible rows, the toasts. For tests and
// for the application's scripted driver, beside Driver (taps, typing).
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/Types.h"

namespace ui {

class ActionSheet;
class AlertView;
class NavigationController;
class PickerView;
class TabBarController;
class TableView;
class ViewController;
class Window;

class ScreenDriver {
public:
    ScreenDriver() = delete;

    // Makes `root` the window's root screen and the window key and visible.
    static void show(Window& window, std::shared_ptr<ViewController> root);
    // Lets running screen transitions end (advances the virtual clock).
    static void settle();

    static std::vector<ViewController*> navigationStack(const NavigationController& navigation);
    // The last screen in the chain presented from `controller`'s outermost
    // container, or null.
    static ViewController* presentedScreen(ViewController& controller);
    // What the user sees in the window: from its root screen, through
    // presented screens, navigation tops and selected tabs.
    static ViewController* visibleScreen(const Window& window);
    // Presses the back button of the navigation bar; false without one.
    static bool tapBackButton(NavigationController& navigation);
    static void tapTab(TabBarController& tabs, int index);

    // The alert (sheet) on top, or null.
    static AlertView* presentedAlert();
    static ActionSheet* presentedSheet();
    static std::vector<std::string> alertButtonTitles();
    // Presses a button of the alert (sheet) on top; false without one.
    static bool pressAlertButton(int index);
    static bool pressSheetButton(int index);

    // Moves the content to `y` at once (within reach), as a flick would.
    static void scrollTable(TableView& table, double y);
    // A finger dragging the content up by `dy` points (down when negative).
    static void dragTable(TableView& table, double dy);
    static std::vector<IndexPath> visibleRows(TableView& table);
    // Per visible row: its text label's text, else the first text shown in it.
    static std::vector<std::string> visibleRowTexts(TableView& table);
    // Scrolls the row into view and selects it as a tap on it would.
    static void selectRow(TableView& table, const IndexPath& path);
    // Taps the middle of the row through hit-testing (a button in the cell
    // takes the tap); false when the row cannot be shown.
    static bool tapRow(TableView& table, const IndexPath& path);
    // Swipes across the row and presses the delete button; false when the
    // row offers none.
    static bool swipeToDelete(TableView& table, const IndexPath& path);
    static void tapSectionIndex(TableView& table, int index);

    static void spinPicker(PickerView& picker, int row, int component = 0);

    // The texts of the toasts shown now, oldest first.
    static std::vector<std::string> toasts();
};

} // namespace ui
