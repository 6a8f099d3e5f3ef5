#pragma once
// Spinning wheels of rows, one per component. The data source says how many
// components and rows there are, the delegate gives the row titles and
// heights and hears of the rows a user spins to (selection in code tells no
// one). Counts are asked for on first use and on reload; a selection past the
// rows of a component moves to its last row. Data source and delegate are
// not owned. Main thread only.

#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView&) = 0;
    virtual int pickerViewNumberOfRowsInComponent(PickerView&, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::string pickerViewTitleForRowForComponent(PickerView&, int, int) { return {}; }
    virtual double pickerViewRowHeightForComponent(PickerView&, int);
    // 0 shares the width evenly among the components that give none.
    virtual double pickerViewWidthForComponent(PickerView&, int) { return 0; }
    virtual void pickerViewDidSelectRowInComponent(PickerView&, int, int) { }
};

class PickerView : public View {
public:
    static constexpr double kHeight = 216;
    static constexpr double kDefaultRowHeight = 44;

    explicit PickerView(const Rect& frame = { 0, 0, 320, kHeight });

    PickerViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(PickerViewDataSource* dataSource);
    PickerViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(PickerViewDelegate* delegate) { m_delegate = delegate; }

    int numberOfComponents();
    int numberOfRowsInComponent(int component);
    // -1 for a component without rows (or that does not exist).
    int selectedRowInComponent(int component);
    // In code: no delegate call. Rows out of range do nothing.
    void selectRow(int row, int component, bool animated = false);
    void reloadComponent(int component);
    void reloadAllComponents();
    std::string titleForRow(int row, int component);
    Size rowSizeForComponent(int component);

    bool showsSelectionIndicator() const { return m_showsSelectionIndicator; }
    void setShowsSelectionIndicator(bool shows) { m_showsSelectionIndicator = shows; }

    // What a finger spinning a wheel does: selects and tells the delegate.
    void spinToRow(int row, int component);

    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

    // The horizontal extent (x, width) of each component.
    std::vector<std::pair<double, double>> columns();

private:
    void ensureLoaded();

    PickerViewDataSource* m_dataSource { nullptr };
    PickerViewDelegate* m_delegate { nullptr };
    bool m_needsReload { true };
    std::vector<int> m_rowCounts;
    std::vector<int> m_selected;
    bool m_showsSelectionIndicator { false };
};

} // namespace ui
