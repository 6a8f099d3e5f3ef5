#pragma once
// One row of a table: a content view holding the text label, the detail
// label (all styles but Default) and the image view, laid out by the cell's
// style; an accessory at the right (a mark or a view); background views;
// selected and highlighted looks; the editing control and the delete
// confirmation button. Cells with a reuse identifier go back to their table's
// pool when their row scrolls away. Main thread only.

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class Button;
class ScreenDriver;
class TableView;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellSelectionStyle { None, Blue, Gray };
enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewCellSeparatorStyle { None, SingleLine, SingleLineEtched };

class TableViewCell : public View {
public:
    static constexpr double kDefaultHeight = 44;
    // Room the editing control takes at the left while editing.
    static constexpr double kEditingIndent = 32;

    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    ~TableViewCell() override;

    TableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }

    // Screens put their own views here.
    View& contentView() { return *m_contentView; }
    const std::shared_ptr<View>& contentViewPointer() const { return m_contentView; }
    // Made on first use, inside the content view.
    Label& textLabel();
    // Null for the Default style.
    Label* detailTextLabel();
    ImageView& imageView();

    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // Shown instead of the accessory mark.
    const std::shared_ptr<View>& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<View> view);
    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { m_selectionStyle = style; }
    // Fill the cell behind the content, the second one while selected. A
    // cell given a background view no longer paints its default white under
    // it (the view is its background, as on the phone, where a cell's own
    // colour is clear): what the view leaves transparent, such as the corners
    // of a rounded picture, shows what lies behind the cell. A colour set
    // after the view still paints.
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated = false);
    // The red button of swipe-to-delete, while it shows.
    bool showingDeleteConfirmation() const { return m_deleteButton != nullptr; }
    Button* deleteConfirmationButton() const { return m_deleteButton.get(); }

    // Called when the table hands the cell out again from its pool.
    virtual void prepareForReuse();

    void layoutSubviews() override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

private:
    friend class ScreenDriver;
    friend class TableView;

    enum class GroupPosition { Single, Top, Middle, Bottom };

    // Set by the table before the cell shows.
    void configure(bool grouped, GroupPosition position, TableViewCellSeparatorStyle separator,
        const Color& separatorColor, TableViewCellEditingStyle editingStyle);
    void showDeleteConfirmation(std::shared_ptr<Button> button);
    void hideDeleteConfirmation();
    void refreshLabels();
    void addBehindContent(const std::shared_ptr<View>& view);
    double accessoryWidth() const;
    // The cell's shape: the rounded part of a group in grouped tables.
    void fillShape(gfx::DrawingContext& context, const Color& color) const;

    TableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailLabel;
    std::shared_ptr<ImageView> m_imageView;
    TableViewCellAccessoryType m_accessoryType { TableViewCellAccessoryType::None };
    std::shared_ptr<View> m_accessoryView;
    TableViewCellSelectionStyle m_selectionStyle { TableViewCellSelectionStyle::Blue };
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
    std::shared_ptr<Button> m_deleteButton;
    bool m_selected { false };
    bool m_highlighted { false };
    bool m_editing { false };
    bool m_grouped { false };
    GroupPosition m_position { GroupPosition::Single };
    TableViewCellSeparatorStyle m_separatorStyle { TableViewCellSeparatorStyle::SingleLine };
    Color m_separatorColor { Color::fromRGB255(224, 224, 224) };
    TableViewCellEditingStyle m_editingStyle { TableViewCellEditingStyle::Delete };
    // A grouped cell paints its part of the group with this colour.
    Color m_groupFill { Color::white() };
};

} // namespace ui
