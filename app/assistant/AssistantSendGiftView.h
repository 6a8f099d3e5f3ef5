#pragma once
// The conversation's gift shop: a grid of every stored gift (picture, name
// and price, owned count) and, beside it, the buy sheet of one gift (picture,
// unit price, a quantity from 1 to 80, note). A tap on a tile sends an owned
// priced gift, takes a free one, or slides in the buy sheet for a priced
// gift the user has none of. The gift list is read once, when the panel is
// made. Main thread only.

#include "app/assistant/AssistantGiftItem.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class ScrollView;
}

class AssistantSendGiftViewDelegate {
public:
    virtual ~AssistantSendGiftViewDelegate() = default;
    virtual void hiddenSendGiftView() = 0;
    virtual void sendGift(const std::shared_ptr<AssistantGiftItem>& item) = 0;
    virtual void buyGift(const std::shared_ptr<AssistantGiftItem>& item, int count) = 0;
};

class AssistantSendGiftView : public ui::View, public AssistantGiftItemDelegate {
public:
    static constexpr int kBuyPictureTag = 5001;
    static constexpr int kBuyPriceTag = 5002;
    static constexpr int kBuyNoteTag = 5003;
    static constexpr int kMostCount = 80;
    static constexpr int kTilesPerRow = 4;
    // The page slides wait this long and then take the default duration.
    static constexpr double kPageSlideDelay = 0.5;

    // Reads the gifts and builds the grid page.
    static std::shared_ptr<AssistantSendGiftView> initWithFrame(const ui::Rect& frame,
                                                                AssistantSendGiftViewDelegate* delegate = nullptr);
    // "￥<price>" with two decimals.
    static std::string unitPriceText(double price);

    // REQUIRES: use initWithFrame; public only for std::make_shared.
    explicit AssistantSendGiftView(const ui::Rect& frame);
    ~AssistantSendGiftView() override;
    AssistantSendGiftView(const AssistantSendGiftView&) = delete;
    AssistantSendGiftView& operator=(const AssistantSendGiftView&) = delete;

    // Appends the stored gifts to the list, each with the panel as delegate.
    void refreshData();
    void initGiftListView();
    void giftSelected(AssistantGiftItem& item) override;
    void loadBuyGiftView(const AssistantGiftItem& item);
    void numTextMinus();
    void numTextAdd();
    void buyBtnClick();
    void cancelBtnClick1();
    void cancelBtnClick();
    void hiddenBuyGiftView();

    AssistantSendGiftViewDelegate* delegate { nullptr };
    std::vector<std::shared_ptr<AssistantGiftItem>> dataArray;
    const std::shared_ptr<ui::View>& m_giftListView() const { return m_grid; }
    const std::shared_ptr<ui::ScrollView>& giftScrollView() const { return m_scroll; }
    const std::shared_ptr<ui::View>& m_buyGiftView() const { return m_sheet; }
    const std::shared_ptr<ui::Button>& m_buyBtn() const { return m_buy; }
    const std::shared_ptr<ui::Button>& m_numTextButton() const { return m_count; }
    const std::shared_ptr<AssistantGiftItem>& theSelectGiftItem() const { return m_selected; }

private:
    int shownCount() const;
    void setShownCount(int count);
    // After the delay, the sheet to x = `sheetX` and the grid to x = `gridX`.
    void slidePages(double sheetX, double gridX);

    std::shared_ptr<ui::View> m_grid;
    std::shared_ptr<ui::ScrollView> m_scroll;
    std::shared_ptr<ui::View> m_sheet;
    std::shared_ptr<ui::Button> m_buy;
    std::shared_ptr<ui::Button> m_count;
    std::shared_ptr<AssistantGiftItem> m_selected;
};
