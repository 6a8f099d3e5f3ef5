/*
 * Holds one gift's data and the button tile that shows it. A table row fills the data through
 * reloadItemByDataArray; buildTile makes the views once, and refreshTile copies the present
 * number, price, name and still picture into them. Changing the public fields directly redraws
 * nothing: setM_number and getTheGiftBtnView do that. A tap on the tile reaches the delegate
 * through buttonClick.
 */
#include "app/assistant/AssistantGiftItem.h"

#include "app/shell/PictureCheck.h"
#include "app/shell/SkinManager.h"
#include "platform/core/DeviceRoot.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/shell/SqlDabase.h"
#include "platform/core/Files.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdio>
#include <cstdlib>

std::shared_ptr<AssistantGiftItem> AssistantGiftItem::initWithDelegate(AssistantGiftItemDelegate* delegate)
{
    auto item = init();
    // The pointer is not owned, and buttonClick tests it only for null, so it has to be cleared
    // before the delegate goes away.
    item->delegate = delegate;
    return item;
}

void AssistantGiftItem::reloadItemByDataArray(const std::vector<std::string>& row)
{
    auto value = [&row](std::size_t index) { return SqlDabase::columnText(row, index); };
    m_giftName = value(1);
    m_giftCode = value(2);
    m_imagePath = value(3);
    m_price = std::strtod(value(4).c_str(), nullptr);
    m_giftNote = value(7);
    m_images.clear();
    // Text that is no number counts as 0 and leaves m_images empty. Code "rose" with "3" gives
    // rose1.png to rose3.png; rose0.png is the still picture and is not listed.
    const long frames = std::strtol(value(6).c_str(), nullptr, 10);
    for (long frame = 1; frame <= frames; ++frame)
        m_images.push_back(m_giftCode + std::to_string(frame) + ".png");
    // Comes last because it redraws an existing tile, which needs the name, code and price set
    // above.
    setM_number(static_cast<int>(std::strtol(value(5).c_str(), nullptr, 10)));
}

void AssistantGiftItem::setM_number(int number)
{
    if (number < 0)
        return;
    m_number = number;
    if (m_tile)
        refreshTile();
}

std::shared_ptr<ui::Button> AssistantGiftItem::getTheGiftBtnView()
{
    if (!m_tile)
        buildTile();
    refreshTile();
    return m_tile;
}

void AssistantGiftItem::buttonClick()
{
    if (delegate)
        delegate->giftSelected(*this);
}

std::string AssistantGiftItem::tileTitle() const
{
    if (!(m_price > 0))
        return m_giftName + "(免费)";
    return m_giftName + "(" + priceText(m_price) + "元)";
}

std::string AssistantGiftItem::priceText(double price)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", price);
    std::string out = text;
    // Trimming needs the point as a stop: "5.00" becomes "5." and then "5", "2.50" becomes "2.5",
    // and "100.00" ends as "100" with its own zeros kept.
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.')
            out.pop_back();
    }
    return out;
}

std::string AssistantGiftItem::stillPicturePath() const
{
    const std::string name = m_giftCode + "0.png";
    // The code is tested too, because a code such as ".." gives an ordinary-looking name once
    // "0.png" follows it.
    if (!platform::isPlainFileComponent(m_giftCode) || !platform::isPlainFileComponent(name))
        return {};
    return AssistantGetGiftData::pictureFolder() + "/" + name;
}

void AssistantGiftItem::buildTile()
{
    auto tap = [this](ui::Control&, ui::ControlEvent) { buttonClick(); };
    m_tile = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 0, 0, kTileSide, kTileSide });
    m_tile->setBackgroundColor(ui::Color::clear());
    m_tile->addTarget(this, ui::TouchUpInside, tap);
    // Inset by 6 on each side (6 + 68 + 6 = 80). Both buttons carry the same handler, so a tap on
    // the rim counts like one on the middle.
    auto inner = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 6, 6, 68, 68 });
    inner->setBackgroundImage(SkinManager::getImageWithName("Corvela_assistant_Shop_Gift.png"), ui::Normal);
    inner->setBackgroundImage(SkinManager::getImageWithName("Corvela_assistant_Shop_Gift_press.png"), ui::Highlighted);
    inner->addTarget(this, ui::TouchUpInside, tap);
    m_tile->addSubview(inner);
    m_picture = std::make_shared<ui::ImageView>(ui::Rect { 14, 6, 40, 40 });
    inner->addSubview(m_picture);
    m_badge = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 48, 1, 17, 17 });
    m_badge->titleLabel().setFont(ui::Font::system(11));
    m_badge->setBackgroundImage(SkinManager::getImageWithName("nav_shuzi_bg.png"), ui::Normal);
    inner->addSubview(m_badge);
    m_label = std::make_shared<ui::Label>(ui::Rect { 0, 44, 68, 24 });
    m_label->setBackgroundColor(ui::Color::clear());
    m_label->setTextAlignment(ui::TextAlignment::Center);
    m_label->setTextColor(ui::Color::white());
    m_label->setFont(ui::Font::boldSystem(12));
    inner->addSubview(m_label);
}

void AssistantGiftItem::refreshTile()
{
    // Decoded on a worker at the tile's size; empty until then.
    const std::string path = stillPicturePath();
    if (path.empty())
        m_picture->setImage(gfx::Image::empty());
    else
        picturecheck::showIn(m_picture, path, gfx::ImageKind::Small, m_picture->frame().size);
    m_badge->setTitle(std::to_string(m_number), ui::Normal);
    // The same price test as in tileTitle: a gift labelled free shows no number.
    m_badge->setHidden(!(m_price > 0));
    m_label->setText(tileTitle());
}
