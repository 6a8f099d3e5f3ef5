#pragma once
// One gift of the gift panel: its data and its tile. Made from a server
// answer its frames are addresses; read from the gift table they are local
// file names. Main thread.

#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
}

class AssistantGiftItem;

class AssistantGiftItemDelegate {
public:
    virtual ~AssistantGiftItemDelegate() = default;
    virtual void giftSelected(AssistantGiftItem& item) = 0;
};

class AssistantGiftItem : public platform::Object {
public:
    static constexpr double kTileSide = 80;

    // An empty item.
    static std::shared_ptr<AssistantGiftItem> init() { return std::make_shared<AssistantGiftItem>(); }
    static std::shared_ptr<AssistantGiftItem> initWithDelegate(AssistantGiftItemDelegate* delegate);

    // One row of the gift table as texts: name (value 1), code (2), picture
    // address (3), price (4), number held (5), frame count (6), note (7); the
    // frames become "<code>1.png" up to "<code><count>.png". Missing values
    // read as empty texts.
    void reloadItemByDataArray(const std::vector<std::string>& row);

    // A negative count is ignored; otherwise the tile follows.
    void setM_number(int number);
    // The tile (80 × 80), made on the first call and brought up to date on
    // every call.
    std::shared_ptr<ui::Button> getTheGiftBtnView();
    // A tap on the tile.
    void buttonClick();

    // "<name>(<price>元)" with the price as priceText writes it, or
    // "<name>(免费)" for a free gift.
    std::string tileTitle() const;
    // A price as the labels and the gift table write it: its cents without
    // trailing zeros ("5", "0.5", "2.5"), so that the label says what the
    // buy sheet charges.
    static std::string priceText(double price);
    // "<documents>/giftimages/<code>0.png", or empty when the code makes no
    // plain file name.
    std::string stillPicturePath() const;

    std::string m_giftName;
    std::string m_giftCode;
    std::string m_imagePath;
    double m_price { 0 };
    int m_number { 0 };
    std::string m_giftNote;
    std::vector<std::string> m_images;
    std::string m_memo;
    AssistantGiftItemDelegate* delegate { nullptr };

    const std::shared_ptr<ui::Button>& m_showButton() const { return m_tile; }
    const std::shared_ptr<ui::Label>& m_giftLabel() const { return m_label; }
    const std::shared_ptr<ui::ImageView>& m_giftImageView() const { return m_picture; }
    const std::shared_ptr<ui::Button>& m_giftNumBtnView() const { return m_badge; }

private:
    void buildTile();
    void refreshTile();

    std::shared_ptr<ui::Button> m_tile;
    std::shared_ptr<ui::ImageView> m_picture;
    std::shared_ptr<ui::Button> m_badge;
    std::shared_ptr<ui::Label> m_label;
};
