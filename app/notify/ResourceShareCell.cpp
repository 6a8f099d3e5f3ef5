/*
 * Turns one contact record into three display texts and stacks them as captioned blocks. Drawing
 * and row height both start from `textsFor` and measure with `measuredValue`, so they work from
 * the same texts and the same wrapping width. The labels are made once in the constructor;
 * `initCellContentView` then resets their texts and frames for each contact, which lets a cell be
 * used again.
 */
#include "app/notify/ResourceShareCell.h"

#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace {

constexpr double kCaptionWidth = 80;
constexpr double kCaptionHeight = 20;
constexpr double kMaxTextHeight = 2000;
constexpr double kAfterMail = 4;
constexpr const char* kNone = "无";

// A missing key and a value that is not a string both give an empty text, so callers need to test
// only for empty.
std::string contactValue(const platform::Dictionary& contact, const char* key)
{
    const auto found = contact.find(key);
    if (found == contact.end() || !found->second.isString())
        return {};
    return found->second.string();
}

std::string orNone(std::string text) { return text.empty() ? kNone : text; }

ui::Size measuredValue(const std::string& text)
{
    // The 70 is `kValueLeft` plus 10 at the right: on a screen 320 wide a value wraps at 250 and
    // ends by x = 310.
    const double width = ui::Screen::main().bounds().width() - 70;
    return gfx::TextLayout::measure(text, ui::Font::system(ResourceShareCell::kFontSize), { width, kMaxTextHeight },
                                    gfx::LineBreakMode::WordWrap);
}

std::shared_ptr<ui::Label> makeResourceLabel(double grey)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::system(ResourceShareCell::kFontSize));
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color(grey, grey, grey, 1));
    return label;
}

} // namespace

ResourceShareCell::Texts ResourceShareCell::textsFor(const platform::Dictionary& contact)
{
    Texts texts;
    texts.description = orNone(contactValue(contact, "desc"));
    // Only the first number falls back to "无". If it is empty and `phone_number1` is "123", the
    // result is "无,123".
    std::string phones = orNone(contactValue(contact, "phone_number"));
    for (const char* key : { "phone_number1", "phone_number2", "phone_number3", "phone_number4" }) {
        const std::string number = contactValue(contact, key);
        if (!number.empty())
            phones += "," + number;
    }
    phones.erase(std::remove(phones.begin(), phones.end(), ' '), phones.end());
    texts.phones = std::move(phones);
    texts.mail = orNone(contactValue(contact, "mail"));
    return texts;
}

ResourceShareCell::ResourceShareCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    // Added before the labels so that it lies behind them.
    whiteBackground = std::make_shared<ui::View>();
    whiteBackground->setBackgroundColor(ui::Color::white());
    contentView().addSubview(whiteBackground);
    const std::pair<std::shared_ptr<ui::Label>*, const char*> captions[] = {
        { &contentLabelF, "内    容：" },
        { &telephoneLabelF, "手机号：" },
        { &emailLabelF, "邮    箱：" },
    };
    for (const auto& [label, caption] : captions) {
        *label = makeResourceLabel(0.2);
        (*label)->setText(caption);
        contentView().addSubview(*label);
    }
    for (auto* label : { &descriptionLabel, &telephoneLabel, &emailLabel }) {
        *label = makeResourceLabel(0.6);
        (*label)->setNumberOfLines(0);
        (*label)->setLineBreakMode(ui::LineBreakMode::WordWrap);
        contentView().addSubview(*label);
    }
}

void ResourceShareCell::initCellContentView(const platform::Dictionary& contact)
{
    const Texts texts = textsFor(contact);
    double y = kMargin;
    const std::pair<ui::Label*, const std::string*> blocks[] = {
        { descriptionLabel.get(), &texts.description },
        { telephoneLabel.get(), &texts.phones },
        { emailLabel.get(), &texts.mail },
    };
    ui::Label* captions[] = { contentLabelF.get(), telephoneLabelF.get(), emailLabelF.get() };
    for (std::size_t i = 0; i < std::size(blocks); ++i) {
        // The value's height alone moves `y` on. Heights of 18, 36 and 18 put the blocks at 5, 23
        // and 59 and leave `y` at 77.
        const ui::Size size = measuredValue(*blocks[i].second);
        captions[i]->setFrame(ui::Rect(kMargin, y, kCaptionWidth, kCaptionHeight));
        blocks[i].first->setText(*blocks[i].second);
        blocks[i].first->setFrame(ui::Rect(kValueLeft, y, size.width, size.height));
        y += size.height;
    }
    y += kAfterMail;
    whiteBackground->setFrame(ui::Rect(0, 0, ui::Screen::main().bounds().width(), y));
}

double ResourceShareCell::heightForCell(const platform::Dictionary& contact)
{
    const Texts texts = textsFor(contact);
    // Repeats the sum made in `initCellContentView`, so a change to the stacking there is needed
    // here too. Heights of 18, 36 and 18 give 5 + 72 + 5 = 82.
    return kMargin + measuredValue(texts.description).height + measuredValue(texts.phones).height + measuredValue(texts.mail).height
           + kMargin;
}
