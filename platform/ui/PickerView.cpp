/*
 * Keeps a row count and a selected row for each component and draws them as wheels around a fixed
 * band in the middle. Setting a data source only marks the counts stale; the queries for counts
 * and selection load them first, and the other methods go through those queries. Widths, heights
 * and titles are not kept but asked of the delegate each time, so drawing and touch handling share
 * the geometry of columns() and rowSizeForComponent(). A tap ends in spinToRow(), which tells the
 * delegate, while selectRow() changes the same state silently.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"

namespace ui {
namespace {

constexpr double kSideMargin = 9;

} // namespace

double PickerViewDelegate::pickerViewRowHeightForComponent(PickerView&, int)
{
    return PickerView::kDefaultRowHeight;
}

PickerView::PickerView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color::fromRGB255(40, 42, 54));
}

void PickerView::setDataSource(PickerViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    m_needsReload = true;
}

void PickerView::ensureLoaded()
{
    if (m_needsReload)
        reloadAllComponents();
}

void PickerView::reloadAllComponents()
{
    // Cleared before the data source is asked: reloadComponent() below would otherwise come back
    // here without end, as would a data source that queries the picker while answering.
    m_needsReload = false;
    int components = m_dataSource ? std::max(0, m_dataSource->numberOfComponentsInPickerView(*this)) : 0;
    m_rowCounts.assign(std::size_t(components), 0);
    // Unlike the counts, selections survive a reload: components that remain keep their row, new
    // ones start at row 0.
    m_selected.resize(std::size_t(components), 0);
    for (int c = 0; c < components; ++c)
        reloadComponent(c);
}

void PickerView::reloadComponent(int component)
{
    // With a full reload pending the arrays may not fit the current data source yet, so everything
    // is loaded instead of one component.
    if (m_needsReload)
        return reloadAllComponents();
    if (component < 0 || component >= int(m_rowCounts.size()) || !m_dataSource)
        return;
    int rows = std::max(0, m_dataSource->pickerViewNumberOfRowsInComponent(*this, component));
    m_rowCounts[std::size_t(component)] = rows;
    int& selected = m_selected[std::size_t(component)];
    // -1 marks a component without rows. When rows appear later the clamp lifts it to 0; a
    // selection of 7 with 5 rows left becomes 4.
    selected = rows == 0 ? -1 : std::clamp(selected, 0, rows - 1);
}

int PickerView::numberOfComponents()
{
    ensureLoaded();
    return int(m_rowCounts.size());
}

int PickerView::numberOfRowsInComponent(int component)
{
    ensureLoaded();
    if (component < 0 || component >= int(m_rowCounts.size()))
        return 0;
    return m_rowCounts[std::size_t(component)];
}

int PickerView::selectedRowInComponent(int component)
{
    ensureLoaded();
    if (component < 0 || component >= int(m_selected.size()))
        return -1;
    return m_selected[std::size_t(component)];
}

void PickerView::selectRow(int row, int component, bool)
{
    // Asking for the row count loads stale data first and gives 0 for an unknown component, so
    // past this check the index into m_selected is valid.
    if (row < 0 || row >= numberOfRowsInComponent(component))
        return;
    m_selected[std::size_t(component)] = row;
}

void PickerView::spinToRow(int row, int component)
{
    if (row < 0 || row >= numberOfRowsInComponent(component))
        return;
    m_selected[std::size_t(component)] = row;
    if (m_delegate)
        m_delegate->pickerViewDidSelectRowInComponent(*this, row, component);
}

std::string PickerView::titleForRow(int row, int component)
{
    if (!m_delegate || row < 0 || row >= numberOfRowsInComponent(component))
        return {};
    return m_delegate->pickerViewTitleForRowForComponent(*this, row, component);
}

// Lays the components side by side between the margins: positive delegate widths are taken as
// given, the others split what is left. In a 320 wide picker two components without a width get
// 151 each, at x 9 and 160; if the first asks for 100, the second gets 202.
std::vector<std::pair<double, double>> PickerView::columns()
{
    int count = numberOfComponents();
    std::vector<double> widths(std::size_t(count), 0);
    double fixed = 0;
    int flexible = 0;
    for (int c = 0; c < count; ++c) {
        double w = m_delegate ? m_delegate->pickerViewWidthForComponent(*this, c) : 0;
        widths[std::size_t(c)] = std::max(0.0, w);
        if (w > 0)
            fixed += w;
        else
            ++flexible;
    }
    // Fixed widths wider than the picker leave no room rather than a negative one; flexible
    // components then get width 0.
    double room = std::max(0.0, bounds().width() - 2 * kSideMargin - fixed);
    std::vector<std::pair<double, double>> spans;
    double x = kSideMargin;
    for (double w : widths) {
        if (w <= 0)
            w = flexible ? room / flexible : 0;
        spans.push_back({ x, w });
        x += w;
    }
    return spans;
}

Size PickerView::rowSizeForComponent(int component)
{
    auto spans = columns();
    if (component < 0 || component >= int(spans.size()))
        return {};
    double height = m_delegate ? m_delegate->pickerViewRowHeightForComponent(*this, component) : kDefaultRowHeight;
    return { spans[std::size_t(component)].second, height };
}

void PickerView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    Point p = touches.front()->locationInView(this);
    auto spans = columns();
    for (int c = 0; c < int(spans.size()); ++c) {
        auto [x, w] = spans[std::size_t(c)];
        // The right edge belongs to the next column, so a tap on a shared border hits one wheel
        // only.
        if (p.x < x || p.x >= x + w)
            continue;
        // A tap on a row above or below the band spins that row into it.
        double height = rowSizeForComponent(c).height;
        if (height <= 0 || selectedRowInComponent(c) < 0)
            return;
        // Rows are counted from the top of the band, and floor keeps taps just above it negative,
        // where a plain cast would give 0. With height 216 and rows of 44 the band starts at 86: a
        // tap at y 140 gives 1, one at y 80 gives -1.
        int delta = int(std::floor((p.y - (bounds().height() - height) / 2) / height));
        int row = selectedRowInComponent(c) + delta;
        // A tap inside the band changes nothing and tells no one; one beyond the first or last row
        // goes to that end row.
        if (delta != 0)
            spinToRow(std::clamp(row, 0, numberOfRowsInComponent(c) - 1), c);
        return;
    }
}

void PickerView::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Rect b = bounds();
    Font font = Font::boldSystem(20);
    for (int c = 0; c < numberOfComponents(); ++c) {
        auto [x, w] = columns()[std::size_t(c)];
        double height = rowSizeForComponent(c).height;
        Rect wheel { x + 2, 6, std::max(0.0, w - 4), std::max(0.0, b.height() - 12) };
        context.fillRect(wheel, Color::white());
        int selected = selectedRowInComponent(c);
        if (selected < 0 || height <= 0)
            continue;
        double bandTop = (b.height() - height) / 2;
        // A row half out of the wheel is cut at its edge.
        context.save();
        context.clipToRect(wheel);
        // Enough rows each way to fill the wheel, with one to spare: a band top of 86 and rows of
        // 44 give 3. Rows that miss the wheel are skipped below.
        int reach = int(std::ceil(bandTop / height)) + 1;
        for (int delta = -reach; delta <= reach; ++delta) {
            int row = selected + delta;
            if (row < 0 || row >= numberOfRowsInComponent(c))
                continue;
            std::string title = titleForRow(row, c);
            double textHeight = gfx::TextLayout::measure(title, font).height;
            Rect slot { wheel.x() + 8, bandTop + delta * height + (height - textHeight) / 2, wheel.width() - 16,
                textHeight };
            if (slot.maxY() <= wheel.minY() || slot.minY() >= wheel.maxY())
                continue;
            context.drawText(title, slot, font, delta == 0 ? Color::black() : Color::fromWhite(0.45),
                TextAlignment::Left, LineBreakMode::TruncateTail, 1);
        }
        context.restore();
    }
    // The band spans all columns but takes its height from the first component. It is drawn last
    // and translucent, so the selected titles show through.
    double band = numberOfComponents() ? rowSizeForComponent(0).height : kDefaultRowHeight;
    if (m_showsSelectionIndicator)
        context.fillRect({ 0, (b.height() - band) / 2, b.width(), band }, Color::fromRGB255(120, 140, 220, 0.35));
}

} // namespace ui
