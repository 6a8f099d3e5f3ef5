/*
 * Shows a scrolling list by keeping cells only for the rows in the visible area. rebuildGeometry()
 * asks the data source and delegate for counts, titles and heights and stacks them into
 * m_sections; tile() compares these with the bounds, recycles cells that left and asks the data
 * source for missing ones. ScrollRelay retiles on scrolling and passes the callbacks to the
 * table's delegate. The setters for data source, delegate and heights only raise m_needsReload,
 * and the next layout or query loads. m_reloading and m_tiling keep callbacks from starting a
 * second pass inside the first. Touches revolve around m_touchRow and lead to selection, the
 * delete button or a commit.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace ui {
namespace {

// Used both to measure grouped titles and to place them; the two must agree or a title wraps
// differently from the height reserved for it.
constexpr double kGroupedTitleMargin = 19;
// Sideways travel in points that turns a touch on a row into a swipe for the delete button.
constexpr double kSwipeDistance = 30;
// Vertical travel in points beyond which a touch no longer counts as a tap on its row.
constexpr double kTapSlop = 10;
const Color kGroupedBackground = Color::fromRGB255(197, 204, 212);
const Color kGroupedTitleColor = Color::fromRGB255(76, 86, 108);

Font plainTitleFont()
{
    return Font::boldSystem(18);
}

// headerHeight() measures with this font and makeTitleView() draws with it, so a change here
// reaches both.
Font groupedHeaderFont()
{
    return Font::boldSystem(17);
}

// Shared by footerHeight() and makeTitleView() for the same reason as the header font.
Font groupedFooterFont()
{
    return Font::system(15);
}

// The column of index titles at the right edge; the table takes its touches.
class SectionIndexView : public View {
public:
    explicit SectionIndexView(std::vector<std::string> titles)
        : m_titles(std::move(titles))
    {
        setUserInteractionEnabled(false);
        setBackgroundColor(Color::clear());
    }

    // -1 above or below the titles.
    int indexAt(double y) const
    {
        // The empty check also covers a column without titles, where the division into slots would
        // have no meaning.
        if (m_titles.empty() || y < 0 || y >= bounds().height())
            return -1;
        // With 26 titles in 260 points a slot is 10 high, so y = 57 gives title 5. The min keeps a
        // y just short of the bottom on the last title when the division rounds up.
        return std::min(int(m_titles.size()) - 1, int(y / slot()));
    }

    // Where each title is drawn: centred in its slot, one line of the font.
    std::vector<Rect> entryFrames() const
    {
        // Rounded up to whole points, the same way font() measures a line when it tests the fit.
        const double h = std::ceil(font().lineHeight());
        std::vector<Rect> frames;
        for (std::size_t i = 0; i < m_titles.size(); ++i) {
            const Rect r = slotFrame(i);
            frames.push_back({ r.x(), r.midY() - h / 2, r.width(), h });
        }
        return frames;
    }

    void drawRect(gfx::DrawingContext& context, const Rect&) override
    {
        const Font titleFont = font();
        Color color = Color::fromRGB255(100, 110, 125);
        const std::vector<Rect> frames = entryFrames();
        for (std::size_t i = 0; i < m_titles.size(); ++i) {
            Rect r = slotFrame(i);
            if (m_titles[i] == TableView::kIndexSearch) {
                // A magnifying glass: a ring with its handle down to the right.
                const double d = std::min(7.0, r.height() - 3);
                // The ring sits 1.5 points up and left of the centre to leave room for the handle,
                // which sticks out at the lower right.
                const Rect ring { r.midX() - d / 2 - 1.5, r.midY() - d / 2 - 1.5, d, d };
                context.strokeRect(ring, d / 2, 1.4, color);
                // On the diagonal a circle lies about 0.146 of its diameter inside the corner of
                // its box, so the handle starts on the ring and not in the empty corner.
                const double reach = d * 0.15;
                context.strokeLine({ ring.maxX() - reach, ring.maxY() - reach }, { ring.maxX() + 2.5, ring.maxY() + 2.5 },
                    1.8, color);
                continue;
            }
            context.drawText(m_titles[i], frames[i], titleFont, color, TextAlignment::Center, LineBreakMode::Clip, 1);
        }
    }

private:
    // Counts at least one title, so an empty column does not divide by zero.
    double slot() const { return bounds().height() / double(std::max<std::size_t>(1, m_titles.size())); }
    Rect slotFrame(std::size_t i) const { return { 0, double(i) * slot(), bounds().width(), slot() }; }

    // Twelve points where the slots allow, smaller where they are shorter
    // than its lines, so that no title runs into the next.
    Font font() const
    {
        // The size follows from the current height and the number of titles on each call, so it
        // adapts when tile() resizes the column.
        const Font largest = Font::boldSystem(12);
        const double line = std::ceil(largest.lineHeight());
        if (line <= slot())
            return largest;
        // Half points down until a line fits its slot.
        double size = std::floor(2 * 12 * slot() / line) / 2;
        // The first guess scales the size by the slot: with a 15 point line and 10 point slots it
        // is floor(24 * 10 / 15) / 2 = 8. Line heights are rounded up and need not scale evenly,
        // hence the check; below 4 points it gives up and lets lines overlap.
        while (size > 4 && std::ceil(largest.withSize(size).lineHeight()) > slot())
            size -= 0.5;
        return largest.withSize(std::max(4.0, size));
    }

    std::vector<std::string> m_titles;
};

// What a section header or footer with only a title shows.
std::shared_ptr<View> makeTitleView(const std::string& title, bool grouped, bool header)
{
    // The label must stay the first subview, because placeTitle() finds it there. Its frame is
    // left unset until placeSectionViews() knows the height.
    auto view = std::make_shared<View>();
    auto label = std::make_shared<Label>();
    label->setText(title);
    label->setBackgroundColor(Color::clear());
    if (grouped) {
        view->setBackgroundColor(Color::clear());
        label->setFont(header ? groupedHeaderFont() : groupedFooterFont());
        label->setTextColor(kGroupedTitleColor);
        label->setShadowColor(Color::white());
        label->setShadowOffset({ 0, 1 });
        // No limit on the lines, since grouped heights are measured from the wrapped title.
        label->setNumberOfLines(0);
        label->setTextAlignment(header ? TextAlignment::Left : TextAlignment::Center);
        label->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    } else {
        // Slightly see-through, so rows show faintly beneath a header that stays at the top.
        view->setBackgroundColor(Color::fromRGB255(144, 159, 170, 0.9));
        label->setFont(plainTitleFont());
        label->setTextColor(Color::white());
        label->setShadowColor(Color::fromWhite(0, 0.4));
        label->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    }
    view->addSubview(label);
    return view;
}

// Lays out the title label of a view made by makeTitleView in `frame`'s size.
void placeTitle(View& view, bool grouped, bool header)
{
    if (view.subviews().empty())
        return;
    // The space above and below a grouped title has to match what headerHeight() and
    // footerHeight() add: 8 above and 6 below make the header's 14, 6 and 6 the footer's 12. The
    // max calls keep a small view from giving a negative size.
    Rect b = view.bounds();
    if (!grouped)
        view.subviews().front()->setFrame({ 12, 0, std::max(0.0, b.width() - 24), b.height() });
    else if (header)
        view.subviews().front()->setFrame({ kGroupedTitleMargin, 8, std::max(0.0, b.width() - 2 * kGroupedTitleMargin),
            std::max(0.0, b.height() - 14) });
    else
        view.subviews().front()->setFrame({ kGroupedTitleMargin, 6, std::max(0.0, b.width() - 2 * kGroupedTitleMargin),
            std::max(0.0, b.height() - 12) });
}

} // namespace

double TableViewDelegate::tableViewHeightForRowAtIndexPath(TableView& table, const IndexPath&)
{
    // A delegate that does not override this gets the same heights as a table without a delegate.
    return table.rowHeight();
}

double TableViewDelegate::tableViewHeightForHeaderInSection(TableView&, int)
{
    // Leaves the choice to rebuildGeometry(), which then takes the height from headerHeight().
    return TableView::kAutomaticHeight;
}

double TableViewDelegate::tableViewHeightForFooterInSection(TableView&, int)
{
    return TableView::kAutomaticHeight;
}

std::string TableViewDelegate::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, const IndexPath&)
{
    return TableView::kDefaultDeleteTitle;
}

void TableView::ScrollRelay::scrollViewDidScroll(ScrollView&)
{
    // The delegate may drop the last outside reference to the table during its callback; this one
    // keeps it alive until the method returns. It is null when no shared_ptr owns the table.
    auto keep = m_table.weak_from_this().lock();
    // Tiling comes first, so a delegate that asks for the visible rows in its callback gets those
    // at the new offset.
    m_table.tile();
    if (m_table.m_delegate)
        m_table.m_delegate->scrollViewDidScroll(m_table);
}

void TableView::ScrollRelay::scrollViewWillBeginDragging(ScrollView&)
{
    // A drag puts away the delete button.
    m_table.hideDeleteConfirmation();
    if (m_table.m_delegate)
        m_table.m_delegate->scrollViewWillBeginDragging(m_table);
}

void TableView::ScrollRelay::scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool decelerate)
{
    if (m_table.m_delegate)
        m_table.m_delegate->scrollViewDidEndDraggingWillDecelerate(m_table, decelerate);
}

void TableView::ScrollRelay::scrollViewDidEndDecelerating(ScrollView&)
{
    if (m_table.m_delegate)
        m_table.m_delegate->scrollViewDidEndDecelerating(m_table);
}

void TableView::ScrollRelay::scrollViewDidEndScrollingAnimation(ScrollView&)
{
    if (m_table.m_delegate)
        m_table.m_delegate->scrollViewDidEndScrollingAnimation(m_table);
}

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame)
    , m_style(style)
    , m_sectionHeaderHeight(style == TableViewStyle::Plain ? 22 : 10)
    , m_sectionFooterHeight(style == TableViewStyle::Plain ? 22 : 10)
{
    // The base class reports to the relay, not to the table's own delegate, which lives in
    // m_delegate. That way the table can tile before it passes the scroll on.
    ScrollView::setDelegate(&m_relay);
    setBackgroundColor(style == TableViewStyle::Plain ? Color::white() : kGroupedBackground);
    setShowsHorizontalScrollIndicator(false);
}

TableView::~TableView()
{
    // m_relay is a member and is destroyed before the ScrollView base, so the base must let go of
    // the pointer here.
    ScrollView::setDelegate(nullptr);
}

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    // Nothing is asked of the data source yet; the load waits for the next layout or the first
    // query through ensureLoaded(). Several setters in a row therefore cost one reload.
    m_dataSource = dataSource;
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setDelegate(TableViewDelegate* delegate)
{
    // Row heights and section views come from the delegate, so a new one makes the whole geometry
    // stale. The reload also clears the selection.
    m_delegate = delegate;
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setRowHeight(double height)
{
    // A negative height would make row tops run backwards and break the binary searches over them.
    m_rowHeight = std::max(0.0, height);
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double height)
{
    m_sectionHeaderHeight = std::max(0.0, height);
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setSectionFooterHeight(double height)
{
    m_sectionFooterHeight = std::max(0.0, height);
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style)
{
    // Only cells on show are updated here; pooled ones are configured when tile() next puts them
    // on a row.
    m_separatorStyle = style;
    for (auto& [path, cell] : m_visibleCells)
        configureCell(*cell, path);
}

void TableView::setSeparatorColor(const Color& color)
{
    m_separatorColor = color;
    for (auto& [path, cell] : m_visibleCells)
        configureCell(*cell, path);
}

// The height is read from the view's frame when the geometry is built, so the view needs its
// height before it is passed in. Its position and width are set by tile().
void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    // The old view may have been moved to another parent in the meantime; then it is no longer
    // ours to remove.
    if (m_tableHeaderView && m_tableHeaderView->superview() == this)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = std::move(view);
    // Position 0 belongs to the background view when there is one, so the header goes just above
    // it.
    if (m_tableHeaderView)
        insertSubview(m_tableHeaderView, m_backgroundView ? 1 : 0);
    // A new header height shifts the rows, but the section views can stay. With a reload pending
    // the geometry is rebuilt anyway.
    if (!m_needsReload) {
        rebuildGeometry(false);
        tile();
    }
}

// Works like the header view, except that it is placed at m_contentEnd, below the last section,
// and its height only lengthens the content.
void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    if (m_tableFooterView && m_tableFooterView->superview() == this)
        m_tableFooterView->removeFromSuperview();
    m_tableFooterView = std::move(view);
    if (m_tableFooterView)
        insertSubview(m_tableFooterView, m_backgroundView ? 1 : 0);
    if (!m_needsReload) {
        rebuildGeometry(false);
        tile();
    }
}

void TableView::setBackgroundView(std::shared_ptr<View> view)
{
    if (m_backgroundView && m_backgroundView->superview() == this)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView) {
        insertSubview(m_backgroundView, 0);
        // tile() repeats this for each new visible area, so the view seems to stand still while
        // the rows scroll.
        m_backgroundView->setFrame(bounds());
    }
}

double TableView::cellX() const
{
    return m_style == TableViewStyle::Grouped ? kGroupedInset : 0;
}

double TableView::cellWidth() const
{
    // Zero when the table is narrower than both insets together.
    return std::max(0.0, bounds().width() - 2 * cellX());
}

// Used only when the delegate gives no height of its own. A plain section without title or view
// takes no room, while a grouped one keeps the set height as a gap between groups.
double TableView::headerHeight(int, const std::string& title, bool hasView) const
{
    if (m_style == TableViewStyle::Plain)
        return title.empty() && !hasView ? 0 : m_sectionHeaderHeight;
    if (title.empty())
        return m_sectionHeaderHeight;
    // A 320 point wide table leaves 282 for the text; a title that measures 21 high there gives a
    // header of 35. The floor of 1 keeps the measuring width positive in a very narrow table.
    double width = std::max(1.0, bounds().width() - 2 * kGroupedTitleMargin);
    return std::ceil(gfx::TextLayout::measure(title, groupedHeaderFont(), { width, 0 }).height) + 14;
}

double TableView::footerHeight(int, const std::string& title, bool hasView) const
{
    if (m_style == TableViewStyle::Plain)
        return title.empty() && !hasView ? 0 : m_sectionFooterHeight;
    if (title.empty())
        return m_sectionFooterHeight;
    double width = std::max(1.0, bounds().width() - 2 * kGroupedTitleMargin);
    return std::ceil(gfx::TextLayout::measure(title, groupedFooterFont(), { width, 0 }).height) + 12;
}

// A view from the delegate wins over a title from the data source. The second field of the result
// is true only for views made here, which tells placeSectionViews() that it may lay out the label
// inside.
TableView::SectionView TableView::makeSectionView(int section, bool header)
{
    std::shared_ptr<View> view;
    if (m_delegate) {
        view = header ? m_delegate->tableViewViewForHeaderInSection(*this, section)
                      : m_delegate->tableViewViewForFooterInSection(*this, section);
    }
    if (view || !m_dataSource)
        return { view, false };
    std::string title = header ? m_dataSource->tableViewTitleForHeaderInSection(*this, section)
                               : m_dataSource->tableViewTitleForFooterInSection(*this, section);
    if (title.empty())
        return {};
    return { makeTitleView(title, m_style == TableViewStyle::Grouped, header), true };
}

void TableView::dropSectionViews()
{
    for (auto* views : { &m_headerViews, &m_footerViews }) {
        for (auto& [section, shown] : *views) {
            // The maps hold no null views, because rebuildGeometry() stores a view only when there
            // is one.
            if (shown.view->superview() == this)
                shown.view->removeFromSuperview();
        }
        views->clear();
    }
}

// Runs down the content with y and records where each part starts. A section at 0 with a 22 point
// header, three 44 point rows and no footer gets row tops 22, 66 and 110 and ends at 154, where
// the next begins. Pass true only when the section views must be asked for again; false keeps
// them, keyed by section number. Cells are not touched, so callers follow up with tile().
void TableView::rebuildGeometry(bool refetchSectionViews)
{
    if (refetchSectionViews)
        dropSectionViews();
    m_sections.clear();
    // tile() compares this with the current width, since wrapped titles make the heights depend on
    // it.
    m_geometryWidth = bounds().width();
    double y = m_tableHeaderView ? m_tableHeaderView->frame().height() : 0;
    // A missing data source or a negative count gives an empty table.
    int sections = m_dataSource ? std::max(0, m_dataSource->numberOfSectionsInTableView(*this)) : 0;
    for (int s = 0; s < sections; ++s) {
        SectionGeometry g;
        g.top = y;
        // The views come before the heights, because the automatic height of a plain section
        // depends on whether it has one.
        if (refetchSectionViews) {
            if (auto shown = makeSectionView(s, true); shown.view)
                m_headerViews[s] = shown;
            if (auto shown = makeSectionView(s, false); shown.view)
                m_footerViews[s] = shown;
        }
        g.headerTitle = m_dataSource->tableViewTitleForHeaderInSection(*this, s);
        g.footerTitle = m_dataSource->tableViewTitleForFooterInSection(*this, s);
        double asked = m_delegate ? m_delegate->tableViewHeightForHeaderInSection(*this, s) : kAutomaticHeight;
        // Zero is a valid answer that hides the header; only a negative one asks for the automatic
        // height.
        g.headerHeight = asked >= 0 ? asked : headerHeight(s, g.headerTitle, m_headerViews.count(s) > 0);
        y += g.headerHeight;
        int rows = std::max(0, m_dataSource->tableViewNumberOfRowsInSection(*this, s));
        g.rowTops.reserve(std::size_t(rows));
        g.rowHeights.reserve(std::size_t(rows));
        for (int r = 0; r < rows; ++r) {
            double h = m_delegate ? m_delegate->tableViewHeightForRowAtIndexPath(*this, { s, r }) : m_rowHeight;
            // Heights that are never negative keep rowTops in ascending order, which the searches
            // in tile() and indexPathForRowAtPoint() need.
            h = std::max(0.0, h);
            g.rowTops.push_back(y);
            g.rowHeights.push_back(h);
            y += h;
        }
        g.footerTop = y;
        asked = m_delegate ? m_delegate->tableViewHeightForFooterInSection(*this, s) : kAutomaticHeight;
        g.footerHeight = asked >= 0 ? asked : footerHeight(s, g.footerTitle, m_footerViews.count(s) > 0);
        y += g.footerHeight;
        g.bottom = y;
        m_sections.push_back(std::move(g));
    }
    // Taken before the footer view is added, as tile() places that view here and drawRect() starts
    // its empty rows here.
    m_contentEnd = y;
    if (m_tableFooterView)
        y += m_tableFooterView->frame().height();
    m_indexTitles = m_dataSource ? m_dataSource->sectionIndexTitlesForTableView(*this) : std::vector<std::string> {};
    // The column is made anew on each rebuild because its titles are fixed at construction. It
    // gets its frame from tile().
    if (m_indexView && m_indexView->superview() == this)
        m_indexView->removeFromSuperview();
    m_indexView = m_indexTitles.empty() ? nullptr : std::make_shared<SectionIndexView>(m_indexTitles);
    if (m_indexView)
        addSubview(m_indexView);

    setContentSize({ bounds().width(), y });
    // Content that shrank below the offset pulls the offset back.
    Point offset = contentOffset();
    Point reach = clampedOffset(offset);
    // Only an offset past the lower end is corrected. One above the top limit is left as it is.
    if (reach.y < offset.y)
        setContentOffset({ offset.x, reach.y });
}

Point TableView::clampedOffset(Point offset) const
{
    // std::clamp requires each low limit to be no greater than its high limit, so the two
    // ScrollView limits must keep that order.
    Point low = minimumContentOffset();
    Point high = maximumContentOffset();
    return { std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y) };
}

// Brings geometry and cells up to date before a query is answered.
void TableView::ensureLoaded()
{
    // A data source or delegate may query the table from inside a callback. It then gets the state
    // as far as it is built, and no nested load starts.
    if (m_reloading || m_tiling)
        return;
    if (m_needsReload)
        reloadData();
    else if (bounds() != m_tiledBounds)
        tile();
}

void TableView::reloadData()
{
    if (m_reloading)
        return;
    // Keeps the table alive through the callbacks below, which may release it.
    auto keep = weak_from_this().lock();
    m_reloading = true;
    // Cleared before the callbacks run. If one of them calls a setter such as setRowHeight(), the
    // flag goes up again and the tile() at the end starts a fresh reload.
    m_needsReload = false;
    // Done while the cells are still listed by path, so the delegate can be told which row stopped
    // editing.
    hideDeleteConfirmation();
    // The old cells go to the pool before new ones are asked for, so the data source can dequeue
    // them during tile().
    auto visible = std::move(m_visibleCells);
    m_visibleCells.clear();
    for (auto& [path, cell] : visible)
        enqueue(cell);
    // After a reload the same path may stand for another row.
    m_selected.reset();
    rebuildGeometry(true);
    // Must be lowered first, since tile() does nothing while it is set.
    m_reloading = false;
    tile();
}

// Takes the named cells off the table, and tile() then finds those rows without a cell and asks
// for new ones. Paths that are not on show are skipped, but heights are asked again for the whole
// table. The selection stays, and configureCell() puts it on the new cell.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    if (m_needsReload)
        return reloadData();
    auto keep = weak_from_this().lock();
    for (const IndexPath& path : paths) {
        auto it = m_visibleCells.find(path);
        if (it == m_visibleCells.end())
            continue;
        auto cell = it->second;
        m_visibleCells.erase(it);
        enqueue(cell);
    }
    rebuildGeometry(false);
    tile();
}

void TableView::reloadSections(const std::set<int>& sections, TableViewRowAnimation)
{
    if (m_needsReload)
        return reloadData();
    auto keep = weak_from_this().lock();
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (sections.count(it->first.section)) {
            auto cell = it->second;
            // The entry is erased before the cell is pooled, and erase hands back the next
            // position, so the loop goes on with a valid iterator.
            it = m_visibleCells.erase(it);
            enqueue(cell);
        } else {
            ++it;
        }
    }
    // The rows of a reloaded section may have changed, so a selection there is dropped; one
    // elsewhere stays.
    if (m_selected && sections.count(m_selected->section))
        m_selected.reset();
    // Headers and footers are fetched again for the whole table, not just for the given sections.
    rebuildGeometry(true);
    tile();
}

// The paths count rows as they were before the update, while those given to
// insertRowsAtIndexPaths() count rows as they are after it. Outside beginUpdates() and
// endUpdates() each call is an update of its own, so the data source must already hold the new
// number of rows.
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    m_pendingDeletes.insert(m_pendingDeletes.end(), paths.begin(), paths.end());
    if (m_updateDepth == 0)
        endUpdatesNow();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    m_pendingInserts.insert(m_pendingInserts.end(), paths.begin(), paths.end());
    if (m_updateDepth == 0)
        endUpdatesNow();
}

// Blocks may be nested; only the outermost endUpdates() applies the collected changes.
void TableView::beginUpdates()
{
    ++m_updateDepth;
}

void TableView::endUpdates()
{
    // An end without a matching begin is ignored, which keeps the depth from going negative.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        endUpdatesNow();
}

void TableView::endUpdatesNow()
{
    // Both queues are emptied before the update runs, so changes requested from a callback start a
    // new batch and are not applied twice.
    auto deleted = std::exchange(m_pendingDeletes, {});
    auto inserted = std::exchange(m_pendingInserts, {});
    applyRowUpdates(std::move(deleted), std::move(inserted));
}

// Carries the cells and the selection over to their new row numbers, so only new rows need a cell.
// When the changes do not add up with the data source's counts, it falls back to a full reload.
void TableView::applyRowUpdates(std::vector<IndexPath> deleted, std::vector<IndexPath> inserted)
{
    if (!m_dataSource)
        return;
    if (m_needsReload)
        return reloadData();
    auto keep = weak_from_this().lock();
    hideDeleteConfirmation();
    std::sort(deleted.begin(), deleted.end());
    // A path named twice must count once, or the row count check below would fail.
    deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
    std::sort(inserted.begin(), inserted.end());
    inserted.erase(std::unique(inserted.begin(), inserted.end()), inserted.end());

    int sections = int(m_sections.size());
    // Only rows can be mapped here, so a changed number of sections means a reload.
    if (std::max(0, m_dataSource->numberOfSectionsInTableView(*this)) != sections)
        return reloadData();
    std::vector<std::set<int>> gone(static_cast<std::size_t>(sections));
    std::vector<std::set<int>> added(static_cast<std::size_t>(sections));
    for (auto& p : deleted) {
        // Deleted rows are checked against the old geometry, which m_sections still holds.
        if (p.section < 0 || p.section >= sections || p.row < 0
            || p.row >= int(m_sections[std::size_t(p.section)].rowTops.size()))
            return reloadData();
        gone[std::size_t(p.section)].insert(p.row);
    }
    for (auto& p : inserted) {
        // The upper limit of an inserted row depends on the new count and is checked further down.
        if (p.section < 0 || p.section >= sections || p.row < 0)
            return reloadData();
        added[std::size_t(p.section)].insert(p.row);
    }
    // Old row -> new row, section by section; -1 for a deleted row.
    std::vector<std::vector<int>> moves(static_cast<std::size_t>(sections));
    for (int s = 0; s < sections; ++s) {
        int before = int(m_sections[std::size_t(s)].rowTops.size());
        int after = std::max(0, m_dataSource->tableViewNumberOfRowsInSection(*this, s));
        auto& g = gone[std::size_t(s)];
        auto& a = added[std::size_t(s)];
        // With 5 rows, 1 deleted and 1 inserted, the data source must report 5 again. The largest
        // inserted row must also exist in the new count, or the kept rows would be numbered past
        // the end.
        if (after != before - int(g.size()) + int(a.size()) || (!a.empty() && *a.rbegin() >= after))
            return reloadData();
        auto& move = moves[std::size_t(s)];
        // Kept rows fill the places that no inserted row takes, in their old order. With 5 rows,
        // row 1 deleted and row 0 inserted, the old rows 0 to 4 map to 1, -1, 2, 3 and 4.
        int next = 0;
        for (int r = 0; r < before; ++r) {
            if (g.count(r)) {
                move.push_back(-1);
                continue;
            }
            while (a.count(next))
                ++next;
            move.push_back(next++);
        }
    }
    // The path must be a row of the old geometry, because it indexes the tables without a check.
    auto remap = [&](const IndexPath& p) -> std::optional<IndexPath> {
        int row = moves[std::size_t(p.section)][std::size_t(p.row)];
        if (row < 0)
            return std::nullopt;
        return IndexPath { p.section, row };
    };
    // The map is rebuilt from empty, as old and new row numbers overlap and moving entries in
    // place could overwrite a cell.
    auto visible = std::exchange(m_visibleCells, {});
    for (auto& [path, cell] : visible) {
        if (auto moved = remap(path))
            m_visibleCells[*moved] = cell;
        else
            enqueue(cell);
    }
    // The selection follows its row and is cleared when that row was deleted.
    if (m_selected)
        m_selected = remap(*m_selected);
    // Has to come before configureCell(), which reads row counts from m_sections while the cells
    // already carry new paths.
    rebuildGeometry(false);
    // Rows that moved may now be first or last of their group.
    for (auto& [path, cell] : m_visibleCells)
        configureCell(*cell, path);
    tile();
}

// Checks against the geometry last built, not against what the data source would say now.
bool TableView::isValid(const IndexPath& path) const
{
    return path.section >= 0 && path.section < int(m_sections.size()) && path.row >= 0
        && path.row < int(m_sections[std::size_t(path.section)].rowTops.size());
}

int TableView::numberOfSections()
{
    ensureLoaded();
    return int(m_sections.size());
}

int TableView::numberOfRowsInSection(int section)
{
    ensureLoaded();
    if (section < 0 || section >= int(m_sections.size()))
        return 0;
    return int(m_sections[std::size_t(section)].rowTops.size());
}

std::vector<Rect> TableView::sectionIndexEntryFrames() const
{
    if (!m_indexView)
        return {};
    // The cast holds because rebuildGeometry() creates m_indexView as a SectionIndexView and
    // nothing else in this code does.
    std::vector<Rect> frames = static_cast<const SectionIndexView*>(m_indexView.get())->entryFrames();
    for (Rect& frame : frames)
        frame = frame.offsetBy(m_indexView->frame().x(), m_indexView->frame().y());
    return frames;
}

const std::vector<std::string>& TableView::sectionIndexTitles()
{
    ensureLoaded();
    return m_indexTitles;
}

// Callers take the cell out of m_visibleCells first. A cell without a reuse identifier is not
// pooled and goes away with its last reference.
void TableView::enqueue(std::shared_ptr<TableViewCell> cell)
{
    // Otherwise the delete button would turn up on whichever row reuses the cell.
    if (m_confirming.lock() == cell)
        hideDeleteConfirmation();
    if (cell->superview() == this)
        cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty())
        m_pool[cell->reuseIdentifier()].push_back(std::move(cell));
}

// Returns null when the pool has nothing for the identifier, and the data source then has to make
// a cell. A returned cell leaves the pool, so it cannot be handed out twice.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto it = m_pool.find(identifier);
    if (it == m_pool.end() || it->second.empty())
        return nullptr;
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

bool TableView::canEditRow(const IndexPath& path)
{
    return m_dataSource && isValid(path) && m_dataSource->tableViewCanEditRowAtIndexPath(*this, path);
}

// Brings a cell in line with the table's state for its row. This is how cells that scroll into
// view pick up a selection or editing mode that was set while they were absent.
void TableView::configureCell(TableViewCell& cell, const IndexPath& path)
{
    if (!isValid(path))
        return;
    int rows = int(m_sections[std::size_t(path.section)].rowTops.size());
    // A lone row is both first and last, so it is tested before the other cases.
    auto position = rows == 1  ? TableViewCell::GroupPosition::Single
        : path.row == 0        ? TableViewCell::GroupPosition::Top
        : path.row == rows - 1 ? TableViewCell::GroupPosition::Bottom
                               : TableViewCell::GroupPosition::Middle;
    bool editable = canEditRow(path);
    // The delegate is asked for a style only when the data source allows editing the row.
    auto editingStyle = !editable ? TableViewCellEditingStyle::None
        : m_delegate              ? m_delegate->tableViewEditingStyleForRowAtIndexPath(*this, path)
                                  : TableViewCellEditingStyle::Delete;
    cell.configure(m_style == TableViewStyle::Grouped, position, m_separatorStyle, m_separatorColor, editingStyle);
    bool editing = m_editing && editable;
    // Set only on a difference, without animation, so repeated passes leave a cell alone.
    if (cell.isEditing() != editing)
        cell.setEditing(editing, false);
    bool selected = m_selected == path;
    if (cell.isSelected() != selected)
        cell.setSelected(selected, false);
}

// Makes the cells match the visible area in a fixed order: find the rows in view, pool the cells
// that left, fetch the missing ones, then place the cells, section views and the rest.
void TableView::tile()
{
    if (m_tiling || m_reloading)
        return;
    if (m_needsReload)
        return reloadData();
    auto keep = weak_from_this().lock();
    m_tiling = true;
    // A new width can wrap titles differently and so move the rows. The visible area is read
    // afterwards, since the rebuild may pull the offset back.
    if (bounds().width() != m_geometryWidth)
        rebuildGeometry(false);
    Rect visible = bounds();
    m_tiledBounds = visible;

    std::vector<IndexPath> wanted;
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const SectionGeometry& g = m_sections[std::size_t(s)];
        // A section that only touches an edge of the area counts as out of view.
        if (g.bottom <= visible.minY() || g.top >= visible.maxY())
            continue;
        // The first row whose bottom lies below the top of the visible area.
        auto first = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), visible.minY());
        // The search finds the first row that starts below the top edge, and the one before it may
        // reach into view. With tops 22, 66 and 110 and the edge at 70 it finds index 2, so r
        // starts at 1, the row from 66 to 110.
        std::size_t r = first == g.rowTops.begin() ? 0 : std::size_t(first - g.rowTops.begin()) - 1;
        for (; r < g.rowTops.size() && g.rowTops[r] < visible.maxY(); ++r) {
            // The starting row can end above the area, for example when the area begins inside the
            // section's footer.
            if (g.rowTops[r] + g.rowHeights[r] > visible.minY())
                wanted.push_back({ s, int(r) });
        }
    }
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        // The binary search works because wanted was filled section by section and row by row, so
        // it is already sorted.
        if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            auto cell = it->second;
            it = m_visibleCells.erase(it);
            enqueue(cell);
        } else {
            ++it;
        }
    }
    // Cells that left are in the pool by now, so the data source can reuse them for the rows that
    // came in.
    for (const IndexPath& path : wanted) {
        if (m_visibleCells.count(path) || !m_dataSource)
            continue;
        auto cell = m_dataSource->tableViewCellForRowAtIndexPath(*this, path);
        // The callback may have changed the geometry, so the path is checked again. A row without
        // a cell stays empty and is asked for again in the next pass.
        if (!cell || !isValid(path))
            continue;
        // Cells go in at the bottom, above only the background view, so that headers and footers
        // cover them.
        if (m_backgroundView && m_backgroundView->superview() == this)
            insertSubviewAbove(cell, m_backgroundView.get());
        else
            insertSubview(cell, 0);
        // Listed before the delegate is called, so cellForRowAtIndexPath() finds the cell from
        // within that callback.
        m_visibleCells[path] = cell;
        cell->setFrame(rectForRowAtIndexPath(path));
        configureCell(*cell, path);
        if (m_delegate)
            m_delegate->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, path);
    }
    // Cells that stayed may have moved too, after a row update or a change of width.
    for (auto& [path, cell] : m_visibleCells)
        cell->setFrame(rectForRowAtIndexPath(path));

    placeSectionViews(visible);
    if (m_tableHeaderView)
        m_tableHeaderView->setFrame({ 0, 0, visible.width(), m_tableHeaderView->frame().height() });
    if (m_tableFooterView)
        m_tableFooterView->setFrame({ 0, m_contentEnd, visible.width(), m_tableFooterView->frame().height() });
    if (m_backgroundView) {
        m_backgroundView->setFrame(visible);
        sendSubviewToBack(m_backgroundView.get());
    }
    if (m_indexView) {
        // The frame moves along with the visible area, so the column stays at the right edge of
        // the table, inside the top and bottom insets.
        m_indexView->setFrame({ visible.maxX() - kIndexWidth, visible.minY() + contentInset().top, kIndexWidth,
            std::max(0.0, visible.height() - contentInset().top - contentInset().bottom) });
        // Comes after placeSectionViews(), which raises headers and footers to the front and would
        // otherwise cover the column.
        bringSubviewToFront(m_indexView.get());
    }
    m_tiling = false;
}

void TableView::placeSectionViews(const Rect& visible)
{
    bool grouped = m_style == TableViewStyle::Grouped;
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const SectionGeometry& g = m_sections[std::size_t(s)];
        bool inView = g.bottom > visible.minY() && g.top < visible.maxY();
        for (bool header : { true, false }) {
            auto& views = header ? m_headerViews : m_footerViews;
            auto it = views.find(s);
            if (it == views.end())
                continue;
            View& view = *it->second.view;
            double height = header ? g.headerHeight : g.footerHeight;
            // The view leaves the table but stays in its map, so it can come back without asking
            // the delegate again.
            if (!inView || height <= 0) {
                if (view.superview() == this)
                    view.removeFromSuperview();
                continue;
            }
            double y = header ? g.top : g.footerTop;
            // Plain headers stay at the top while their section is in view.
            if (header && !grouped)
                y = std::max(g.top, std::min(visible.minY() + contentInset().top, g.bottom - height));
            view.setFrame({ 0, y, visible.width(), height });
            // The inside of a view supplied by the delegate is left to its owner.
            if (it->second.titled)
                placeTitle(view, grouped, header);
            if (view.superview() != this)
                addSubview(it->second.view);
            else
                bringSubviewToFront(&view);
        }
    }
}

// Null for a row that is not on show. The pointer is only borrowed, and a later scroll or reload
// may give the cell to another row.
TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& path)
{
    ensureLoaded();
    auto it = m_visibleCells.find(path);
    return it == m_visibleCells.end() ? nullptr : it->second.get();
}

std::vector<TableViewCell*> TableView::visibleCells()
{
    ensureLoaded();
    std::vector<TableViewCell*> cells;
    for (auto& [path, cell] : m_visibleCells)
        cells.push_back(cell.get());
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows()
{
    ensureLoaded();
    std::vector<IndexPath> paths;
    for (auto& [path, cell] : m_visibleCells)
        paths.push_back(path);
    return paths;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell)
{
    // Searches the cells as they stand, without ensureLoaded(), so the lookup itself cannot
    // recycle the cell it is asked about.
    for (auto& [path, shown] : m_visibleCells) {
        if (shown.get() == cell)
            return path;
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point)
{
    ensureLoaded();
    if (point.x < 0 || point.x >= bounds().width())
        return std::nullopt;
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const SectionGeometry& g = m_sections[std::size_t(s)];
        // Points on a header or footer belong to no row. This also guarantees that the search
        // below finds at least one row top at or above the point, so subtracting 1 cannot wrap
        // around.
        if (g.rowTops.empty() || point.y < g.rowTops.front() || point.y >= g.footerTop)
            continue;
        auto after = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), point.y);
        std::size_t r = std::size_t(after - g.rowTops.begin()) - 1;
        // Zero-height rows share a top with the row that follows them.
        while (r + 1 < g.rowTops.size() && g.rowTops[r + 1] <= point.y)
            ++r;
        // Each row includes its top edge but not its bottom one: with rows at 22 and 66, both 44
        // high, a point at 66 belongs to the second.
        if (point.y < g.rowTops[r] + g.rowHeights[r])
            return IndexPath { s, int(r) };
    }
    return std::nullopt;
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& path)
{
    ensureLoaded();
    // An unknown row gives an empty rectangle.
    if (!isValid(path))
        return {};
    const SectionGeometry& g = m_sections[std::size_t(path.section)];
    return { cellX(), g.rowTops[std::size_t(path.row)], cellWidth(), g.rowHeights[std::size_t(path.row)] };
}

Rect TableView::rectForSection(int section)
{
    ensureLoaded();
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const SectionGeometry& g = m_sections[std::size_t(section)];
    // Spans the full width and includes the header and footer, unlike the rectangle of a row,
    // which is inset in a grouped table.
    return { 0, g.top, bounds().width(), g.bottom - g.top };
}

Rect TableView::rectForHeaderInSection(int section)
{
    ensureLoaded();
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const SectionGeometry& g = m_sections[std::size_t(section)];
    // This is the header's place in the content. A plain header that sticks to the top is drawn
    // elsewhere for the time being.
    return { 0, g.top, bounds().width(), g.headerHeight };
}

Rect TableView::rectForFooterInSection(int section)
{
    ensureLoaded();
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const SectionGeometry& g = m_sections[std::size_t(section)];
    return { 0, g.footerTop, bounds().width(), g.footerHeight };
}

View* TableView::headerViewForSection(int section)
{
    ensureLoaded();
    auto it = m_headerViews.find(section);
    // A view that is kept in the map but scrolled out of sight counts as absent.
    return it != m_headerViews.end() && it->second.view->superview() == this ? it->second.view.get() : nullptr;
}

View* TableView::footerViewForSection(int section)
{
    ensureLoaded();
    auto it = m_footerViews.find(section);
    return it != m_footerViews.end() && it->second.view->superview() == this ? it->second.view.get() : nullptr;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position, bool animated)
{
    ensureLoaded();
    if (!isValid(path))
        return;
    Rect row = rectForRowAtIndexPath(path);
    Rect b = bounds();
    EdgeInsets inset = contentInset();
    Point offset = contentOffset();
    // None means the smallest move that shows the row, and no move when it is already in view
    // between the insets.
    if (position == TableViewScrollPosition::None) {
        if (row.minY() < b.minY() + inset.top)
            position = TableViewScrollPosition::Top;
        else if (row.maxY() > b.maxY() - inset.bottom)
            position = TableViewScrollPosition::Bottom;
        else
            return;
    }
    switch (position) {
    case TableViewScrollPosition::Top:
        offset.y = row.minY() - inset.top;
        break;
    case TableViewScrollPosition::Middle:
        offset.y = row.midY() - b.height() / 2;
        break;
    case TableViewScrollPosition::Bottom:
        // For a row from 440 to 484 in a table 460 high without insets the offset becomes 24,
        // which puts the row's end at the lower edge.
        offset.y = row.maxY() - b.height() + inset.bottom;
        break;
    case TableViewScrollPosition::None:
        break;
    }
    // Rows near either end of the content cannot reach the wanted position, so the offset stops at
    // the limit.
    offset = clampedOffset(offset);
    if (offset != contentOffset())
        setContentOffset(offset, animated);
}

// Selects from code, so the delegate's selection methods are not called; userSelectRow() does that
// for taps.
void TableView::selectRowAtIndexPath(const IndexPath& path, bool animated, TableViewScrollPosition position)
{
    ensureLoaded();
    if (!isValid(path))
        return;
    if (m_selected && *m_selected != path) {
        if (TableViewCell* old = cellForRowAtIndexPath(*m_selected))
            old->setSelected(false, animated);
    }
    // Recorded even when the row has no cell, as configureCell() marks the cell once the row comes
    // into view.
    m_selected = path;
    if (TableViewCell* cell = cellForRowAtIndexPath(path))
        cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(path, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path, bool animated)
{
    // Only the selected row can be deselected; another path leaves the selection alone.
    if (m_selected != path)
        return;
    m_selected.reset();
    if (TableViewCell* cell = cellForRowAtIndexPath(path))
        cell->setSelected(false, animated);
}

void TableView::setEditing(bool editing, bool animated)
{
    ensureLoaded();
    // Rows that come into view later take their mode from this field through configureCell(), so
    // only the present cells are changed below.
    m_editing = editing;
    hideDeleteConfirmation();
    for (auto& [path, cell] : m_visibleCells)
        cell->setEditing(editing && canEditRow(path), animated);
}

std::optional<IndexPath> TableView::indexPathShowingDeleteConfirmation() const
{
    // m_confirming is a weak reference, so it is empty once the cell is gone.
    auto cell = m_confirming.lock();
    if (!cell)
        return std::nullopt;
    for (auto& [path, shown] : m_visibleCells) {
        if (shown == cell)
            return path;
    }
    return std::nullopt;
}

void TableView::userSelectRow(const IndexPath& path)
{
    ensureLoaded();
    if (!isValid(path))
        return;
    auto keep = weak_from_this().lock();
    // A tap while the delete button shows only puts it away.
    if (m_confirming.lock()) {
        hideDeleteConfirmation();
        return;
    }
    if (!m_allowsSelection || (m_editing && !m_allowsSelectionDuringEditing))
        return;
    // The delegate may let the tap through, point it at another row or cancel it with an empty
    // result. Its answer is checked again because it can name a row that does not exist.
    std::optional<IndexPath> target = path;
    if (m_delegate)
        target = m_delegate->tableViewWillSelectRowAtIndexPath(*this, path);
    if (!target || !isValid(*target))
        return;
    if (m_selected && *m_selected != *target) {
        std::optional<IndexPath> old = *m_selected;
        if (m_delegate)
            old = m_delegate->tableViewWillDeselectRowAtIndexPath(*this, *m_selected);
        if (old) {
            deselectRowAtIndexPath(*m_selected, false);
            if (m_delegate)
                m_delegate->tableViewDidDeselectRowAtIndexPath(*this, *old);
        }
    }
    // The selection is in place before the delegate hears of it, so it can read or clear it in its
    // callback.
    selectRowAtIndexPath(*target, false, TableViewScrollPosition::None);
    if (m_delegate)
        m_delegate->tableViewDidSelectRowAtIndexPath(*this, *target);
}

void TableView::showDeleteConfirmation(const IndexPath& path)
{
    ensureLoaded();
    if (!canEditRow(path))
        return;
    if (m_delegate
        && m_delegate->tableViewEditingStyleForRowAtIndexPath(*this, path) != TableViewCellEditingStyle::Delete)
        return;
    // Brings a partly hidden row fully into view. It is not animated, because the cell is looked
    // up right after.
    scrollToRowAtIndexPath(path, TableViewScrollPosition::None, false);
    auto it = m_visibleCells.find(path);
    if (it == m_visibleCells.end())
        return;
    hideDeleteConfirmation();
    std::string title = m_delegate
        ? m_delegate->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, path)
        : std::string(kDefaultDeleteTitle);
    auto button = std::make_shared<Button>(ButtonType::Custom);
    // An empty title from the delegate gets the default one, so the button is not blank.
    button->setTitle(title.empty() ? std::string(kDefaultDeleteTitle) : title);
    button->titleLabel().setFont(Font::boldSystem(14));
    button->setBackgroundColor(Color::fromRGB255(216, 38, 38));
    button->setCornerRadius(5);
    // The cell keeps the button and the table keeps the cell, so strong references in the handler
    // would form a cycle and neither would be freed.
    std::weak_ptr<View> weakTable = weak_from_this();
    std::weak_ptr<TableViewCell> weakCell = it->second;
    button->addTarget(nullptr, TouchUpInside, [weakTable, weakCell](Control&, ControlEvent) {
        auto table = std::static_pointer_cast<TableView>(weakTable.lock());
        auto cell = weakCell.lock();
        if (table && cell)
            table->commitEditing(*cell, TableViewCellEditingStyle::Delete);
    });
    it->second->showDeleteConfirmation(std::move(button));
    m_confirming = it->second;
    if (m_delegate)
        m_delegate->tableViewWillBeginEditingRowAtIndexPath(*this, path);
}

void TableView::hideDeleteConfirmation()
{
    auto cell = m_confirming.lock();
    // Cleared before the delegate is called, so a nested call to this method finds nothing to hide
    // and returns.
    m_confirming.reset();
    if (!cell)
        return;
    cell->hideDeleteConfirmation();
    // The delegate hears of it only while the cell is still listed under a path, not when the cell
    // has already been taken off its row.
    if (auto path = indexPathForCell(cell.get()); path && m_delegate)
        m_delegate->tableViewDidEndEditingRowAtIndexPath(*this, *path);
}

void TableView::commitEditing(const TableViewCell& cell, TableViewCellEditingStyle style)
{
    // The path is copied up front, since the data source's changes may renumber the rows. The
    // delegate is later given this path from before the change.
    auto path = indexPathForCell(&cell);
    if (!path || !m_dataSource)
        return;
    auto keep = weak_from_this().lock();
    // The button is put away directly and not through hideDeleteConfirmation(), so that the
    // delegate gets the end of editing once, after the commit.
    if (auto confirming = m_confirming.lock(); confirming.get() == &cell) {
        m_confirming.reset();
        confirming->hideDeleteConfirmation();
    }
    // The data source deletes the row; the cell may be gone afterwards.
    m_dataSource->tableViewCommitEditingStyleForRowAtIndexPath(*this, style, *path);
    if (m_delegate)
        m_delegate->tableViewDidEndEditingRowAtIndexPath(*this, *path);
}

void TableView::tapSectionIndex(int index)
{
    ensureLoaded();
    // Also catches the -1 that indexAt() returns beside the titles.
    if (index < 0 || index >= int(m_indexTitles.size()) || !m_dataSource)
        return;
    // The data source does the mapping, because the titles need not match the sections one to one.
    int section = m_dataSource->tableViewSectionForSectionIndexTitleAtIndex(
        *this, m_indexTitles[std::size_t(index)], index);
    if (section < 0 || section >= int(m_sections.size()))
        return;
    // The top of the section goes just under the top inset. For the last sections the offset stops
    // at the end of the content.
    Point offset = clampedOffset({ contentOffset().x, m_sections[std::size_t(section)].top - contentInset().top });
    if (offset != contentOffset())
        setContentOffset(offset);
}

void TableView::layoutSubviews()
{
    // The base class lays out first, so the table tiles last.
    ScrollView::layoutSubviews();
    if (m_needsReload)
        reloadData();
    else
        tile();
}

void TableView::drawRect(gfx::DrawingContext& context, const Rect&)
{
    // A plain table without a footer view shows empty rows below its content.
    if (m_style != TableViewStyle::Plain || m_separatorStyle == TableViewCellSeparatorStyle::None || m_tableFooterView
        || m_rowHeight <= 0)
        return;
    Rect b = bounds();
    // Each line is the last point of an empty row: with content ending at 100 and 44 point rows
    // they are drawn at 143, 187 and so on. Lines above the visible area are stepped over.
    for (double y = m_contentEnd + m_rowHeight; y - 1 < b.maxY(); y += m_rowHeight) {
        if (y > b.minY())
            context.fillRect({ b.x(), y - 1, b.width(), 1 }, m_separatorColor);
    }
}

void TableView::touchesBegan(const TouchSet& touches, const Event&)
{
    // An empty m_touchRow makes the other touch methods ignore the rest of the touch, so it is set
    // only when a row was hit.
    m_touchRow.reset();
    if (touches.empty())
        return;
    ensureLoaded();
    Point p = touches.front()->locationInView(this);
    m_touchStart = p;
    // The index acts as soon as it is touched. m_touchRow stays empty, so lifting the finger does
    // not also select the row beneath.
    if (m_indexView && p.x >= bounds().maxX() - kIndexWidth) {
        auto* index = static_cast<SectionIndexView*>(m_indexView.get());
        // The touch is in content coordinates, and the column's own top has to be taken off before
        // the slot is worked out.
        tapSectionIndex(index->indexAt(p.y - m_indexView->frame().y()));
        return;
    }
    m_touchRow = indexPathForRowAtPoint(p);
    // With selection off the row is still remembered, because swipes and accessory taps need it;
    // only the highlight is left out.
    if (!m_touchRow || !m_allowsSelection)
        return;
    if (TableViewCell* cell = cellForRowAtIndexPath(*m_touchRow);
        cell && cell->selectionStyle() != TableViewCellSelectionStyle::None && !m_confirming.lock())
        cell->setHighlighted(true);
}

void TableView::touchesMoved(const TouchSet& touches, const Event&)
{
    if (!m_touchRow || touches.empty())
        return;
    Point p = touches.front()->locationInView(this);
    double dx = p.x - m_touchStart.x;
    double dy = p.y - m_touchStart.y;
    IndexPath row = *m_touchRow;
    // A move of 32 across and 12 down is a swipe, 5 across and 12 down gives up the row, and 20
    // across and 4 down can still become a tap. Both directions count as a swipe.
    if (std::abs(dx) >= kSwipeDistance && std::abs(dx) > std::abs(dy)) {
        // Forgetting the row first means that lifting the finger after the swipe does not select
        // it.
        m_touchRow.reset();
        if (TableViewCell* cell = cellForRowAtIndexPath(row))
            cell->setHighlighted(false);
        if (!m_editing)
            showDeleteConfirmation(row);
    } else if (std::abs(dy) > kTapSlop) {
        m_touchRow.reset();
        if (TableViewCell* cell = cellForRowAtIndexPath(row))
            cell->setHighlighted(false);
    }
}

void TableView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (!m_touchRow || touches.empty())
        return;
    // Taken out before callbacks run, so the touch is finished whatever they do.
    IndexPath row = *std::exchange(m_touchRow, std::nullopt);
    auto keep = weak_from_this().lock();
    Point p = touches.front()->locationInView(this);
    TableViewCell* cell = cellForRowAtIndexPath(row);
    if (cell)
        cell->setHighlighted(false);
    // In editing mode the indented strip at the left of the cell holds the editing control. A
    // touch there never selects the row: it offers the delete button or commits an insert.
    if (cell && cell->isEditing() && p.x - cell->frame().x() < TableViewCell::kEditingIndent) {
        auto style = m_delegate ? m_delegate->tableViewEditingStyleForRowAtIndexPath(*this, row)
                                : TableViewCellEditingStyle::Delete;
        if (style == TableViewCellEditingStyle::Delete)
            showDeleteConfirmation(row);
        else if (style == TableViewCellEditingStyle::Insert)
            commitEditing(*cell, style);
        return;
    }
    // A custom accessory view replaces the standard button, so this applies only without one. The
    // last 33 points of the cell report to the delegate and do not select.
    if (cell && !cell->accessoryView() && cell->accessoryType() == TableViewCellAccessoryType::DetailDisclosureButton
        && p.x >= cell->frame().maxX() - 33) {
        if (m_delegate)
            m_delegate->tableViewAccessoryButtonTappedForRowWithIndexPath(*this, row);
        return;
    }
    // The finger must still be over the row it began on; sliding off before lifting cancels the
    // tap.
    if (indexPathForRowAtPoint(p) == row)
        userSelectRow(row);
}

void TableView::touchesCancelled(const TouchSet&, const Event&)
{
    if (!m_touchRow)
        return;
    // Only the highlight is undone; a cancelled touch selects nothing.
    if (TableViewCell* cell = cellForRowAtIndexPath(*m_touchRow))
        cell->setHighlighted(false);
    m_touchRow.reset();
}

} // namespace ui
