#pragma once
// The pop-up card of one public number: its title, its description and one
// button per telephone number or mail address. It lies over the whole
// application window on a dimmed backdrop that swallows every touch, and
// stays until its cancel button takes it off. A number's button dials the
// first of its values; a mail address's button opens a mail to it (or offers
// the mail application when the device has no mail account). The directory
// and the directory browser both open it: make, show, drop the reference.
// Main thread only.

#include "app/contacts/ContactOffer.h"
#include "app/contacts/PublicResourceEntity.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <string_view>

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class ViewController;
}

class OftenUseNumberDetailView : public ui::View {
public:
    static constexpr int kButtonTagBase = 10000;
    static constexpr const char* kPhoneType = "电话";
    static constexpr const char* kMailType = "邮箱";
    static constexpr const char* kNoMailMessage = "因未配置邮箱,所以无法发送邮件,是否需要进入配置页面";

    // Laid out for `entity` over the whole screen, not yet shown.
    static std::shared_ptr<OftenUseNumberDetailView> initWithPublicResourceEntity(
        std::shared_ptr<PublicResourceEntity> entity);
    explicit OftenUseNumberDetailView(std::shared_ptr<PublicResourceEntity> entity);
    ~OftenUseNumberDetailView() override;

    // Adds the card on top of the application window, which then keeps it.
    void show();

    // The action of every row button: the item is found by the button's tag.
    void phoneNumberClick(ui::Button& sender);
    // Opens "mailto:" and the address, escaped as a whole.
    static void launchMailAppOnDevice(const std::string& address);

    // What the card's buttons do, shared with the category list: dial the
    // first of the values joined by "、" (nothing without one), or open a
    // mail to it through `offer`.
    static void dialFirstValue(ContactOffer& offer, std::string_view numbers);
    static void mailFirstValue(ContactOffer& offer, std::string_view addresses);
    // The first of the values joined by "、"; "" when none.
    static std::string firstValue(std::string_view values);
    // The height of an entry's description and contact rows: the
    // description in the 14-point system font within 280 points (at least
    // 25), 35 per contact row, and 10.
    static double contentHeight(const PublicResourceEntity& entity);

    // Never read; kept for the opener.
    ui::ViewController* fatherController() const { return m_fatherController; }
    void setFatherController(ui::ViewController* controller) { m_fatherController = controller; }

    const std::shared_ptr<PublicResourceEntity>& dataEntity() const { return m_dataEntity; }

    // The backdrop keeps every touch from the screen beneath.
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    // The parts, for the screens' tests.
    std::shared_ptr<ui::View> container;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::ScrollView> scrollView;
    std::shared_ptr<ui::Label> descriptionLabel;
    std::shared_ptr<ui::ImageView> tailView;
    std::shared_ptr<ui::Button> cancelButton;

private:
    void build();

    std::shared_ptr<PublicResourceEntity> m_dataEntity;
    // Holds the mail composer while it is open.
    ContactOffer m_offer;
    ui::ViewController* m_fatherController { nullptr };
};
