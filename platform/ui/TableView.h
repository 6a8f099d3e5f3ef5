#pragma once
// A scrolling list of rows in sections, plain or grouped. The data source
// answers for sections, rows and cells; the delegate for heights, header and
// footer views, selection and editing. Heights of all rows are asked for on
// reload; cells are asked for only for the rows in view, and cells that
// scroll out go to a pool by reuse identifier for
// dequeueReusableCellWithIdentifier. Plain section headers stay at the top
// while their section is in view. Swipe-to-delete shows a delete button on
// rows the data source lets edit; pressing it commits the deletion, and the
// data source then deletes the row. Data source and delegate are not owned.
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class ScreenDriver;
class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
    virtual std::string tableViewTitleForHeaderInSection(TableView&, int) { return {}; }
    virtual std::string tableViewTitleForFooterInSection(TableView&, int) { return {}; }
    // Rows are editable (swipe-to-delete, the editing controls) only when
    // this says so; the phone infers it from the commit function alone,
    // which C++ cannot see.
    virtual bool tableViewCanEditRowAtIndexPath(TableView&, const IndexPath&) { return false; }
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView&, TableViewCellEditingStyle, const IndexPath&) { }
    virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView&) { return {}; }
    // An answer outside the sections (for the search entry) scrolls nowhere.
    virtual int tableViewSectionForSectionIndexTitleAtIndex(TableView&, const std::string&, int index) { return index; }
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // The table's rowHeight unless overridden.
    virtual double tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&);
    // kAutomaticHeight: the table's own rule (see TableView).
    virtual double tableViewHeightForHeaderInSection(TableView&, int);
    virtual double tableViewHeightForFooterInSection(TableView&, int);
    virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView&, TableViewCell&, const IndexPath&) { }
    // No value refuses the selection; another path selects that row instead.
    virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& path) { return path; }
    virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) { }
    virtual std::optional<IndexPath> tableViewWillDeselectRowAtIndexPath(TableView&, const IndexPath& path) { return path; }
    virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath&) { }
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath&) { }
    virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView&, const IndexPath&)
    {
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, const IndexPath&);
    virtual void tableViewWillBeginEditingRowAtIndexPath(TableView&, const IndexPath&) { }
    virtual void tableViewDidEndEditingRowAtIndexPath(TableView&, const IndexPath&) { }
};

class TableView : public ScrollView {
public:
    static constexpr double kAutomaticHeight = -1;
    static constexpr double kDefaultRowHeight = 44;
    // Grouped sections lie this far in from both sides.
    static constexpr double kGroupedInset = 10;
    static constexpr double kIndexWidth = 30;
    // The index entry that stands for a search field at the top.
    static constexpr const char* kIndexSearch = "{search}";
    static constexpr const char* kDefaultDeleteTitle = "删除";

    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return m_style; }
    TableViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(TableViewDataSource* dataSource);
    // Also hears of scrolling, as the scroll view's delegate.
    TableViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TableViewDelegate* delegate);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    // Header height of a section with a title or view: 22 plain; grouped
    // headers fit their title, 10 without one. Footers likewise.
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double height);
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    const Color& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const Color& color);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool allows) { m_allowsSelectionDuringEditing = allows; }

    // Above the first section and below the last; their own height.
    const std::shared_ptr<View>& tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(std::shared_ptr<View> view);
    // Fills the table behind everything, without scrolling.
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> view);

    // Asks the data source again; drops the selection.
    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void reloadSections(const std::set<int>& sections, TableViewRowAnimation animation);
    // The data source already answers with the rows gone (or added); rows
    // that do not add up make a full reload. Inside begin/endUpdates the
    // changes apply together: deletions by the old rows, insertions by the new.
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();

    int numberOfSections();
    int numberOfRowsInSection(int section);
    const std::vector<std::string>& sectionIndexTitles();
    // Where the index draws each of its titles, in the table's coordinates;
    // empty without an index.
    std::vector<Rect> sectionIndexEntryFrames() const;

    // A cell from the pool, or null. The cell has been prepared for reuse.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // Only rows in view have cells.
    TableViewCell* cellForRowAtIndexPath(const IndexPath& path);
    std::vector<TableViewCell*> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell);
    // `point` in content coordinates.
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    // Content coordinates; empty for rows that do not exist.
    Rect rectForRowAtIndexPath(const IndexPath& path);
    Rect rectForSection(int section);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    // The header or footer view shown for a section in view, or null.
    View* headerViewForSection(int section);
    View* footerViewForSection(int section);

    void scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position, bool animated);

    // Selection in code: no delegate calls.
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(const IndexPath& path, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& path, bool animated);

    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated = false);
    // The row whose delete button shows, if any.
    std::optional<IndexPath> indexPathShowingDeleteConfirmation() const;

    void layoutSubviews() override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    friend class ScreenDriver;

    // A header or footer view; `titled` when the table made it for a title.
    struct SectionView {
        std::shared_ptr<View> view;
        bool titled { false };
    };

    struct SectionGeometry {
        double top { 0 };
        double headerHeight { 0 };
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        double footerTop { 0 };
        double footerHeight { 0 };
        double bottom { 0 };
        std::string headerTitle;
        std::string footerTitle;
    };

    // Forwards the scroll view's calls to the delegate, laying out rows first.
    class ScrollRelay : public ScrollViewDelegate {
    public:
        explicit ScrollRelay(TableView& table)
            : m_table(table)
        {
        }
        void scrollViewDidScroll(ScrollView&) override;
        void scrollViewWillBeginDragging(ScrollView&) override;
        void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool decelerate) override;
        void scrollViewDidEndDecelerating(ScrollView&) override;
        void scrollViewDidEndScrollingAnimation(ScrollView&) override;

    private:
        TableView& m_table;
    };

    // What a user does.
    void userSelectRow(const IndexPath& path);
    void showDeleteConfirmation(const IndexPath& path);
    void hideDeleteConfirmation();
    void commitEditing(const TableViewCell& cell, TableViewCellEditingStyle style);
    void tapSectionIndex(int index);
    bool canEditRow(const IndexPath& path);

    void ensureLoaded();
    // Heights and positions of everything; with `refetchSectionViews` the
    // header and footer views are asked for again.
    void rebuildGeometry(bool refetchSectionViews);
    void endUpdatesNow();
    double headerHeight(int section, const std::string& title, bool hasView) const;
    double footerHeight(int section, const std::string& title, bool hasView) const;
    // Puts cells, headers and footers where the visible area needs them.
    void tile();
    void enqueue(std::shared_ptr<TableViewCell> cell);
    void configureCell(TableViewCell& cell, const IndexPath& path);
    SectionView makeSectionView(int section, bool header);
    void placeSectionViews(const Rect& visible);
    void dropSectionViews();
    void applyRowUpdates(std::vector<IndexPath> deleted, std::vector<IndexPath> inserted);
    bool isValid(const IndexPath& path) const;
    double cellX() const;
    double cellWidth() const;
    Point clampedOffset(Point offset) const;

    TableViewStyle m_style;
    TableViewDataSource* m_dataSource { nullptr };
    TableViewDelegate* m_delegate { nullptr };
    ScrollRelay m_relay { *this };
    double m_rowHeight { kDefaultRowHeight };
    double m_sectionHeaderHeight;
    double m_sectionFooterHeight;
    TableViewCellSeparatorStyle m_separatorStyle { TableViewCellSeparatorStyle::SingleLine };
    Color m_separatorColor { Color::fromRGB255(224, 224, 224) };
    bool m_allowsSelection { true };
    bool m_allowsSelectionDuringEditing { false };
    bool m_editing { false };
    std::shared_ptr<View> m_tableHeaderView;
    std::shared_ptr<View> m_tableFooterView;
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_indexView;

    bool m_needsReload { true };
    bool m_reloading { false };
    bool m_tiling { false };
    double m_geometryWidth { -1 };
    // Where the last section ends (the table footer view starts).
    double m_contentEnd { 0 };
    std::vector<SectionGeometry> m_sections;
    std::vector<std::string> m_indexTitles;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> m_visibleCells;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_pool;
    std::map<int, SectionView> m_headerViews;
    std::map<int, SectionView> m_footerViews;
    std::optional<IndexPath> m_selected;
    std::weak_ptr<TableViewCell> m_confirming;
    Rect m_tiledBounds;

    int m_updateDepth { 0 };
    std::vector<IndexPath> m_pendingDeletes;
    std::vector<IndexPath> m_pendingInserts;

    // The touch in progress.
    std::optional<IndexPath> m_touchRow;
    Point m_touchStart;
    bool m_touchInIndex { false };
};

} // namespace ui
