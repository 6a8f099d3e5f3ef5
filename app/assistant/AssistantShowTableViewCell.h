#pragma once
// The table row of one conversation message: a bubble on its sender's side
// with a time header above it, the portrait at the bottom of the row and, for
// an own message that failed, a resend mark beside the bubble. Text, named
// pictures, voice, gifts, pictures and action items each have their layout.
// The cell acts on none of its buttons: it reports every tap to its delegate
// (the conversation screen). Every live cell listens for downloaded pictures
// and reloads its row when the picture is its own. Main thread only.

#include "app/assistant/TextDrawView.h"
#include "platform/core/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
struct Notification;
}
namespace ui {
class TableView;
}

class AssistantSessionItem;
class AssistantShowTableViewCell;

class AssistantShowTableViewCellDelegate {
public:
    virtual ~AssistantShowTableViewCellDelegate() = default;
    // Part of the protocol for the voice player; the cell never calls it.
    virtual void playOrStopAudioIsPlay(const platform::Value& object, bool isPlay)
    {
        (void)object;
        (void)isPlay;
    }
    // The portrait was tapped; `isSelf` tells whose.
    virtual void imageClick(bool isSelf) = 0;
    // A button of the cell: 0 first, 1 second, 3 the resend mark.
    virtual void assistantShowTableViewCellBtnClickWhichOneObject(int cellType, int whichOne,
                                                                  AssistantShowTableViewCell& cell) = 0;
    // A span of the rich text, by the kind the rich-text view reports.
    virtual void viewNoteClick(std::uint32_t noteType) = 0;
};

class AssistantShowTableViewCell : public ui::TableViewCell, public TextDrawViewDelegate {
public:
    static constexpr int kPortraitFrameTag = 3001;
    static constexpr int kBubbleTag = 3002;
    static constexpr int kContentTag = 3003;
    static constexpr int kButton1Tag = 3004;
    static constexpr int kButton2Tag = 3005;
    static constexpr int kPictureTag = 3006;
    static constexpr int kUnsucceseTag = 3007;
    // Room for the time header at the top of every row.
    static constexpr double kHeaderHeight = 20;
    // The width a message's text is measured at.
    static constexpr double kMeasureTextWidth = 200;
    // More gift frames than this are not looked for.
    static constexpr int kMaxGiftFrames = 1000;

    // Where a picture item whose file is missing is queued for download; by
    // default the conversation store's queue.
    using PictureQueue = std::function<void(const std::shared_ptr<AssistantSessionItem>&)>;
    static void setPictureQueue(PictureQueue queue);

    static std::shared_ptr<AssistantShowTableViewCell> initWithStyleReuseIdentifier(ui::TableViewCellStyle style,
                                                                                   std::string reuseIdentifier);
    // REQUIRES: use the factory; public only for std::make_shared.
    AssistantShowTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    ~AssistantShowTableViewCell() override;
    AssistantShowTableViewCell(const AssistantShowTableViewCell&) = delete;
    AssistantShowTableViewCell& operator=(const AssistantShowTableViewCell&) = delete;

    // The row height of `rowData`, time header included.
    static double getCellHight(const platform::Dictionary& rowData);

    // Lays the cell out for `rowData`; none hides everything. The caller sets
    // the table, index path, assistant data and delegate first: the layout
    // asks the table's delegate for its row's height.
    void reloadCell(const std::optional<platform::Dictionary>& rowData);

    void receiveNotification(const platform::Notification& notification);
    // A picture of the message `messageId` was decoded: its row is laid out again.
    void pictureReady(const std::string& messageId);
    // A picture's `ready` that calls pictureReady while the cell lives.
    std::function<void(std::shared_ptr<gfx::Image>)> reloadWhenReady(std::string messageId);
    void assistantImageClick();
    void toCompleteInformation(ui::Button& button);
    void viewNoteClick(std::uint32_t noteType) override;
    void setSelected(bool selected, bool animated = false) override;

    // The fitted size of a picture: at most 200 wide and 300 high, kept in
    // proportion.
    static gfx::Size fittedPictureSize(gfx::Size size);
    // The time header's text for a "yyyy-MM-dd HH:mm:ss" record time.
    static std::string headerText(const std::string& recordeTime);
    // The voice length text ("00´06˝") of whole seconds.
    static std::string audioLengthText(int seconds);

    std::optional<platform::Dictionary> m_cellData;
    platform::Dictionary m_assistantData;
    std::weak_ptr<ui::TableView> m_tableView;
    ui::IndexPath m_cellIndexPath;
    AssistantShowTableViewCellDelegate* delegate { nullptr };
    int cellType { 0 };
    bool isSelf { false };

    std::shared_ptr<ui::ImageView> m_cellBackView;
    std::shared_ptr<ui::TextView> m_contentView;
    std::shared_ptr<ui::Button> m_cellButton1;
    std::shared_ptr<ui::Button> m_cellButton2;
    std::shared_ptr<ui::ImageView> m_cellPictureView;
    std::shared_ptr<TextDrawView> m_textDrawView;
    std::shared_ptr<ui::Button> m_assistantImageBtn;
    std::shared_ptr<ui::Button> m_unsucceseBtn;
    std::shared_ptr<ui::Label> m_groupTitleLabel;
    std::shared_ptr<ui::ImageView> m_groupTitleLabelBgView;

private:
    struct TextSizes {
        gfx::Size measured;
        gfx::Size padded;
    };
    // `width` is the width the text wraps in.
    static TextSizes textSizes(const std::string& text, double width = kMeasureTextWidth);
    // A picture's caption wraps inside its text view's insets.
    static TextSizes captionSizes(const std::string& text);

    double rowHeight() const;
    void hideAll();
    void layoutTimeHeader(const AssistantSessionItem& item);
    void layoutText(const AssistantSessionItem& item, double rowH);
    void layoutNamedPicture(double rowH);
    void layoutVoice();
    void layoutGift(const AssistantSessionItem& item, double rowH);
    void layoutPicture(const std::shared_ptr<AssistantSessionItem>& item, const TextSizes& sizes, double rowH);
    void layoutAction(const AssistantSessionItem& item, const TextSizes& sizes, double rowH);
    void placeUnsentMark(const AssistantSessionItem& item);
    void layoutPortrait(double rowH);

    std::shared_ptr<ui::ImageView> m_portraitFrame;
    std::shared_ptr<gfx::Image> m_unsentImage;
};
