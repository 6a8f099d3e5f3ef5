/*
 * Builds the view shown for a caller from the text of an employee record. The record is parsed
 * first, and nothing is created unless it is a JSON object; the three texts then go into labels
 * styled by one helper, beside an icon decoded from Base64 text compiled into the library.
 */
#include "extension/IncomingCallCard.h"
#include "extension/JsonDocument.h"

#include "platform/graphics/Image.h"
#include "platform/security/Crypto.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cjson/cJSON.h>

#include <cstdint>
#include <span>
#include <string>

namespace ringward {

namespace {

constexpr const char* kIconBase64 =
#include "RingwardIcon.inc"
    ;

// Small enough that a long text still reads, large enough that the tail cut
// shows once it is reached.
constexpr double kMinimumFontSize = 12;

std::string member(const cJSON* object, const char* name)
{
    // Without regard to case, as the directory's writers vary.
    const cJSON* item = cJSON_GetObjectItem(object, name);
    // cJSON_IsString accepts null, so an absent member takes the same way to the empty text as one
    // of another type.
    return cJSON_IsString(item) && item->valuestring ? item->valuestring : std::string();
}

// The given size is the largest the text gets: a long text shrinks to fit the width, down to
// kMinimumFontSize, and is then cut at its tail.
std::shared_ptr<ui::Label> cardLabel(const ui::Rect& frame, std::string text, const ui::Color& color, double size)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(std::move(text));
    label->setTextColor(color);
    label->setFont(ui::Font::named("Helvetica", size));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(kMinimumFontSize);
    label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    label->setBackgroundColor(ui::Color());
    return label;
}

} // namespace

std::shared_ptr<gfx::Image> ringwardIcon()
{
    const auto bytes = platform::Crypto::base64DecodeStrict(kIconBase64);
    if (!bytes)
        return nullptr;
    return gfx::Image::fromData(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

std::shared_ptr<ui::View> makeIncomingCallCard(std::string_view record)
{
    const JsonDocument root = parseJsonDocument(record);
    if (!cJSON_IsObject(root.get()))
        return nullptr;
    const std::string name = member(root.get(), "name");
    const std::string station = member(root.get(), "station");
    const std::string department = member(root.get(), "department");

    auto card = std::make_shared<ui::View>(ui::Rect { 10, 130, 300, 160 });
    card->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    card->setCornerRadius(10);
    // Clipping keeps the subviews inside the rounded corners.
    card->setClipsToBounds(true);
    card->setBorderWidth(1);
    card->setBorderColor(ui::Color(163 / 255.0, 163 / 255.0, 163 / 255.0, 1));

    // Subview frames are relative to the card. The icon starts at x = 235, clear of the name
    // label, which ends at 15 + 140 = 155.
    auto icon = std::make_shared<ui::ImageView>(ui::Rect { 235, 10, 45, 45 });
    icon->setImage(ringwardIcon());
    card->addSubview(icon);
    card->addSubview(cardLabel({ 15, 13, 140, 40 }, name, ui::Color(1, 1, 0, 1), 30));
    card->addSubview(cardLabel({ 15, 70, 290, 30 }, station, ui::Color(1, 1, 1, 1), 22));
    card->addSubview(cardLabel({ 15, 110, 290, 30 }, department, ui::Color(1, 1, 1, 1), 21));
    return card;
}

} // namespace ringward
