/*
 * Shows a public number's details as a card over a dimmed full-screen view and lets the user call
 * or mail the entries listed. The constructor builds the whole card once from the entity: title,
 * scrolling middle with the description and one button per entry, and a tail with the Cancel
 * button. show then puts the view into the application's window, and Cancel takes it out. A press
 * finds its entry through the button's tag, and the entry's type decides between dialling and
 * mailing. Both use only the first value of a text that may hold several.
 */
#include "app/contacts/OftenUseNumberDetailView.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/PhoneNumberEntity.h"
#include "app/shell/BlockAlertView.h"
#include "app/shell/Utility.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

constexpr std::string_view kValueSeparator = "、";
const ui::Color kGrey { 0.4, 0.4, 0.4, 1 };

std::string localized(const std::string& key) { return platform::Bundle::localizedString(key); }

// "%@：" of a localized header.
std::string header(const char* key) { return localized(key) + "："; }

// Height of the text in the font of the description label when wrapped to the given width. Empty
// text counts as 0, which the caller raises to its minimum of 25.
double measuredHeight(const std::string& text, double width)
{
    if (text.empty())
        return 0;
    return gfx::TextLayout::measure(text, ui::Font::system(14), { width, 1000 }).height;
}

} // namespace

// The card has to be owned by a shared pointer, because show and the Cancel action call
// shared_from_this.
std::shared_ptr<OftenUseNumberDetailView> OftenUseNumberDetailView::initWithPublicResourceEntity(
    std::shared_ptr<PublicResourceEntity> entity)
{
    return std::make_shared<OftenUseNumberDetailView>(std::move(entity));
}

// A null entity is replaced by an empty one, so the code below can use m_dataEntity without a
// check.
OftenUseNumberDetailView::OftenUseNumberDetailView(std::shared_ptr<PublicResourceEntity> entity)
    : ui::View(ui::Screen::main().bounds())
    , m_dataEntity(entity ? std::move(entity) : std::make_shared<PublicResourceEntity>())
{
    setBackgroundColor(ui::Color::fromWhite(0, 0.8));
    setUserInteractionEnabled(true);
    build();
}

OftenUseNumberDetailView::~OftenUseNumberDetailView() = default;

void OftenUseNumberDetailView::build()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    // The card may take at most two thirds of the screen height, for example 320 of 480 points.
    const double limit = screen.height() * 2 / 3;
    auto top = SkinManager::getImageWithName("publicNumber_box_title.png");
    auto tail = SkinManager::getImageWithName("publicNumber_box_tail.png");
    // Both are drawn for two pixels per point. A missing picture draws
    // nothing but keeps the bundled picture's place, so the card keeps its
    // shape and text.
    const auto sizeOf = [](const gfx::Image& picture, ui::Size bundled) {
        return picture.isEmpty() ? bundled : ui::Size { picture.pixelWidth() / 2.0, picture.pixelHeight() / 2.0 };
    };
    const ui::Size topSize = sizeOf(*top, { 300, 32 });
    const ui::Size tailSize = sizeOf(*tail, { 300, 40 });
    const double width = topSize.width;

    container = std::make_shared<ui::View>(ui::Rect(0, 0, width, 0));
    container->setBackgroundColor(ui::Color::clear());
    container->setClipsToBounds(true);
    addSubview(container);

    auto topView = std::make_shared<ui::ImageView>(ui::Rect(0, 0, width, topSize.height));
    topView->setImage(top);
    container->addSubview(topView);
    titleLabel = std::make_shared<ui::Label>(ui::Rect(5, 0, width - 10, topSize.height));
    titleLabel->setFont(ui::Font::boldSystem(16));
    titleLabel->setTextColor(ui::Color::black());
    titleLabel->setBackgroundColor(ui::Color::clear());
    titleLabel->setTextAlignment(ui::TextAlignment::Left);
    titleLabel->setText(m_dataEntity->resourceName());
    container->addSubview(titleLabel);

    // The middle is as high as its content until the limit is reached, and scrolls beyond that.
    // With a 480 point screen and a 32 point title the cap is 320 - 64 = 256. Seven entries under
    // a short description need 25 + 245 + 10 = 280, so 24 points are left to scroll. The outer max
    // keeps the height from going negative on a very low screen.
    const double content = contentHeight(*m_dataEntity);
    const double visible = std::max(0.0, std::min(content, limit - 2 * topSize.height));
    auto middle = std::make_shared<ui::View>(ui::Rect(0, topSize.height, width, visible));
    middle->setBackgroundColor(ui::Color::fromPatternImage(SkinManager::getImageWithName("public_box_middle.png")));
    container->addSubview(middle);
    scrollView = std::make_shared<ui::ScrollView>(middle->bounds());
    scrollView->setContentSize({ width, content });
    scrollView->setClipsToBounds(true);
    scrollView->setBackgroundColor(ui::Color::clear());
    middle->addSubview(scrollView);

    // This height must be worked out as in contentHeight, with the same font, width and minimum of
    // 25. Otherwise the rows below would no longer fit the scroll view's content size.
    const double descriptionHeight = std::max(25.0, measuredHeight(m_dataEntity->resourceDesc(), 280));
    descriptionLabel = std::make_shared<ui::Label>(ui::Rect(10, 4, 280, descriptionHeight));
    descriptionLabel->setNumberOfLines(0);
    descriptionLabel->setFont(ui::Font::system(14));
    descriptionLabel->setTextColor(kGrey);
    descriptionLabel->setBackgroundColor(ui::Color::clear());
    descriptionLabel->setTextAlignment(ui::TextAlignment::Left);
    descriptionLabel->setText(m_dataEntity->resourceDesc());
    scrollView->addSubview(descriptionLabel);

    // The wider of the two headers sets one column for both, so that all buttons start at the same
    // x. On a 300 point card a 220 point button fits while the headers take no more than 70.
    const ui::Size headerBound { 280, 31 };
    const double headerWidth = std::max(gfx::TextLayout::measure(header(kPhoneType), ui::Font::system(14), headerBound).width,
        gfx::TextLayout::measure(header(kMailType), ui::Font::system(14), headerBound).width);
    bool phoneHeaderPlaced = false;
    bool mailHeaderPlaced = false;
    const PublicResourceEntity::Children items = m_dataEntity->detailArray().value_or(PublicResourceEntity::Children {});
    // Rows are 35 points apart, and each entry gets one, even when it is not a PhoneNumberEntity;
    // its button then has no text. Skipping such entries would not shift the tags, but it would
    // leave gaps that contentHeight counts as rows.
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto item = std::dynamic_pointer_cast<PhoneNumberEntity>(items[i]);
        const std::string type = item ? item->phoneType() : std::string();
        const double y = descriptionHeight + 6 + 35.0 * double(i);
        const char* headerKey = nullptr;
        // Only the first entry of each type gets a header, wherever it stands: phone, phone, mail
        // puts headers on rows 0 and 2. The type text also serves as the key of the localized
        // header.
        if (type == kPhoneType && !phoneHeaderPlaced) {
            phoneHeaderPlaced = true;
            headerKey = kPhoneType;
        } else if (type == kMailType && !mailHeaderPlaced) {
            mailHeaderPlaced = true;
            headerKey = kMailType;
        }
        if (headerKey) {
            auto label = std::make_shared<ui::Label>(ui::Rect(10, y, headerWidth, 31));
            label->setFont(ui::Font::system(14));
            label->setTextColor(kGrey);
            label->setBackgroundColor(ui::Color::clear());
            label->setText(header(headerKey));
            scrollView->addSubview(label);
        }
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(10 + headerWidth, y, 220, 31));
        // The tag carries the entry's index, which phoneNumberClick gets back by subtracting the
        // same base.
        button->setTag(kButtonTagBase + int(i));
        button->setBackgroundImage(SkinManager::getImageWithName("public_phone_button1.png")->stretchable(15, 0), ui::Normal);
        button->setBackgroundImage(SkinManager::getImageWithName("public_phone_button_d1.png")->stretchable(15, 0),
            ui::Highlighted);
        auto number = std::make_shared<ui::Label>(ui::Rect(10, 0, 200, 31));
        number->setFont(ui::Font::system(14));
        number->setTextColor(ui::Color::black());
        number->setBackgroundColor(ui::Color::clear());
        number->setText(item ? item->phoneNumber() : std::string());
        button->addSubview(number);
        button->addTarget(this, ui::TouchUpInside, [this](ui::Control& control, ui::ControlEvent) {
            if (auto* pressed = dynamic_cast<ui::Button*>(&control))
                phoneNumberClick(*pressed);
        });
        scrollView->addSubview(button);
    }

    tailView = std::make_shared<ui::ImageView>(ui::Rect(0, topSize.height + visible, width, tailSize.height));
    tailView->setImage(tail);
    // The tail carries the Cancel button, so it has to take touches itself.
    tailView->setUserInteractionEnabled(true);
    container->addSubview(tailView);
    cancelButton = std::make_shared<ui::Button>(ui::ButtonType::Custom,
        ui::Rect((width - 60) / 2, (tailSize.height - 26) / 2, 60, 26));
    cancelButton->setBackgroundImage(SkinManager::getImageWithName("button02.png"), ui::Normal);
    cancelButton->setBackgroundImage(SkinManager::getImageWithName("button02_down.png"), ui::Highlighted);
    cancelButton->titleLabel().setFont(ui::Font::system(14));
    cancelButton->setTitle(localized("CVCancel"), ui::Normal);
    cancelButton->setTitle(localized("CVCancel"), ui::Highlighted);
    cancelButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) {
        // The window may hold the last reference: keep the card for the
        // rest of this action.
        auto keep = shared_from_this();
        removeFromSuperview();
    });
    tailView->addSubview(cancelButton);

    // The cap on the middle subtracts the title height twice and not the tail's, so the sum can
    // pass the limit: 32 + 256 + 40 = 328 against 320. The container clips whatever lies beyond
    // its height.
    const double height = std::min(topSize.height + visible + tailSize.height, limit);
    // The container was made with height 0 because its height is known only here. A 300 by 320
    // card on a 320 by 480 screen is placed at 10, 80.
    container->setFrame({ (screen.width() - width) / 2, (screen.height() - height) / 2, width, height });
}

void OftenUseNumberDetailView::show()
{
    // Without a delegate or a window the card is simply not shown. Once added, the window keeps it
    // alive, so the caller need not hold it.
    ui::ApplicationDelegate* delegate = ui::Application::shared().delegate();
    if (!delegate || !delegate->window())
        return;
    delegate->window()->addSubview(shared_from_this());
}

void OftenUseNumberDetailView::phoneNumberClick(ui::Button& sender)
{
    const int index = sender.tag() - kButtonTagBase;
    // The entry is looked up at the time of the press, in an entity that others may share. The
    // range check covers a list that has become shorter or been removed since the buttons were
    // made.
    const auto& items = m_dataEntity->detailArray();
    if (!items || index < 0 || std::size_t(index) >= items->size())
        return;
    auto item = std::dynamic_pointer_cast<PhoneNumberEntity>((*items)[std::size_t(index)]);
    if (!item || item->phoneNumber().empty())
        return;
    // An entry of any other type does nothing when pressed.
    if (item->phoneType() == kPhoneType)
        dialFirstValue(m_offer, item->phoneNumber());
    else if (item->phoneType() == kMailType)
        mailFirstValue(m_offer, item->phoneNumber());
}

// Full height of the scrolled content: the description, at least 25 points, 35 per entry and 10 of
// margin. Three entries under a short description give 25 + 105 + 10 = 140; the last button ends
// at 25 + 6 + 70 + 31 = 132.
double OftenUseNumberDetailView::contentHeight(const PublicResourceEntity& entity)
{
    double description = 0;
    if (!entity.resourceDesc().empty())
        description = gfx::TextLayout::measure(entity.resourceDesc(), ui::Font::system(14), { 280, 1000 }).height;
    const std::size_t items = entity.detailArray() ? entity.detailArray()->size() : 0;
    return std::max(description, 25.0) + 35.0 * double(items) + 10;
}

std::string OftenUseNumberDetailView::firstValue(std::string_view values)
{
    // Without a separator find returns npos and the whole text is taken. "1234、5678" gives "1234",
    // and a text that starts with the separator gives an empty value, on which both callers
    // return.
    return std::string(values.substr(0, values.find(kValueSeparator)));
}

void OftenUseNumberDetailView::dialFirstValue(ContactOffer& offer, std::string_view numbers)
{
    const std::string number = firstValue(numbers);
    if (number.empty())
        return;
    // A server text is only dialled when it holds a number at all.
    if (std::none_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        Utility::showNoSimAlert();
        return;
    }
    offer.call(number);
}

void OftenUseNumberDetailView::mailFirstValue(ContactOffer& offer, std::string_view addresses)
{
    const std::string address = firstValue(addresses);
    if (address.empty())
        return;
    // Set before sendMail so that the fallback is in place during that call, and replaced each
    // time so that it names the current address. The callbacks hold a copy of the address and not
    // the card, so they still work after the card has been closed.
    offer.mailUnavailable = [address] {
        auto alert = std::make_shared<BlockAlertView>(localized("CVNote"), kNoMailMessage, localized("CVOK"),
            std::vector<std::string> { localized("CVCancel") });
        alert->showWithOperation([address](long index) {
            // Only the answer with index 0 opens the mail application; any other just ends the
            // alert's action.
            if (index == 0)
                launchMailAppOnDevice(address);
        });
    };
    offer.sendMail(address);
}

void OftenUseNumberDetailView::launchMailAppOnDevice(const std::string& address)
{
    // The one mail-address builder: a server value cannot add headers.
    ui::Application::shared().openURL(ContactOffer::mailtoAddress(address));
}

// Touches that reach the card itself end in these empty handlers: they do not close it and are not
// passed to the base class.
void OftenUseNumberDetailView::touchesBegan(const ui::TouchSet&, const ui::Event&) { }
void OftenUseNumberDetailView::touchesMoved(const ui::TouchSet&, const ui::Event&) { }
void OftenUseNumberDetailView::touchesEnded(const ui::TouchSet&, const ui::Event&) { }
void OftenUseNumberDetailView::touchesCancelled(const ui::TouchSet&, const ui::Event&) { }
