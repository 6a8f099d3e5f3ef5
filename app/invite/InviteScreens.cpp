/*
 * Connects the invitation screens to the rest of the app and holds the pieces they share.
 * Registration must run before a screen is requested by name or a group is tapped, since it fills
 * the screen registry and hands the groups screen its way to open a members screen. The other
 * functions keep no state: some wrap the app's toast, network and error checks, and the rest build
 * bar controls for a screen that supplies its own handlers or text field.
 */
#include "app/invite/InviteScreens.h"

#include "app/shell/SkinManager.h"
#include "app/invite/ContactsViewController.h"
#include "app/invite/GroupManageViewController.h"
#include "app/invite/GroupViewController.h"
#include "app/invite/InvitePlaceholders.h"
#include "app/invite/NewContactViewController.h"
#include "app/invite/NewGroupViewController.h"
#include "app/invite/SegmentedViewController.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/RootViewController.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TextField.h"

void registerInviteScreens()
{
    ui::ScreenRegistry::registerClass<NewContactViewController>("NewContactViewController");
    // A factory rather than registerClass, because this screen needs its title set when it is
    // created by name.
    ui::ScreenRegistry::registerFactory("ContactsViewController", [] {
        auto screen = std::make_shared<ContactsViewController>();
        screen->setTitle("联系人");
        return screen;
    });
    ui::ScreenRegistry::registerClass<SegmentedViewController>("SegmentedViewController");
    ui::ScreenRegistry::registerClass<NewGroupViewController>("NewGroupViewController");
    ui::ScreenRegistry::registerClass<InviteViewController>("InviteViewController");
    ui::ScreenRegistry::registerClass<InvitedArrangeViewController>("InvitedArrangeViewController");
    GroupViewController::setGroupManageFactory([](int groupId, const std::string& name) {
        return GroupManageViewController::initWithGroupIDGroupName(groupId, name);
    });
}

void showInviteToast(const std::string& text)
{
    Utility::showToast({ text, Utility::Toast::Edge::Top, 70, 1.5 });
}

bool inviteNetworkIsOK()
{
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    // Without a delegate there is nothing to ask, so the call counts as online. When the check
    // fails the delegate shows the tip itself, so callers need no second message.
    return !hooks || hooks->checkNetworkIsOKAndShowTipsAtTop();
}

bool inviteAnswerHasError(const platform::Dictionary& info)
{
    return Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "errorMessage"));
}

std::shared_ptr<ui::Button> inviteCancelButton()
{
    auto cancel = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 5, 7, 60, 32 });
    cancel->setTitle(platform::Bundle::localizedString("CVCancel"));
    cancel->titleLabel().setFont(ui::Font::boldSystem(14));
    cancel->setTitleColor(ui::Color::fromRGB255(85, 84, 84));
    // The bundle's own button plates, at its top level.
    if (auto image = ui::Image::named("button_background1.png"); image && !image->isEmpty())
        cancel->setBackgroundImage(image->stretchable(5, 5), ui::Normal);
    if (auto image = ui::Image::named("button_background1_press.png"); image && !image->isEmpty())
        cancel->setBackgroundImage(image->stretchable(5, 5), ui::Highlighted);
    return cancel;
}

// Needs the screen's navigationView and navigationRightButton to exist already, as both are
// dereferenced here. Call it once per screen, because a further call adds another cancel button.
// Both handlers must be non-empty, since calling an empty std::function throws.
void setUpInviteBar(RootViewController& screen, std::function<void()> cancel, std::function<void()> done)
{
    auto button = inviteCancelButton();
    button->addTarget(&screen, ui::TouchUpInside, [cancel = std::move(cancel)](ui::Control&, ui::ControlEvent) { cancel(); });
    screen.navigationView->addSubview(button);
    ui::Button& right = *screen.navigationRightButton;
    right.setHidden(false);
    // Titled for both states so that the text stays the same if the button becomes selected.
    right.setTitle(platform::Bundle::localizedString("CVDone"), ui::Normal);
    right.setTitle(platform::Bundle::localizedString("CVDone"), ui::Selected);
    right.addTarget(&screen, ui::TouchUpInside, [done = std::move(done)](ui::Control&, ui::ControlEvent) { done(); });
}

std::shared_ptr<ui::View> groupNameBar(const std::shared_ptr<ui::TextField>& field, double fieldWidth)
{
    const double width = ui::Screen::main().bounds().size.width;
    auto bar = std::make_shared<ui::View>(ui::Rect { 0, 0, width, 44 });
    bar->setBackgroundColor(ui::Color::clear());
    auto picture = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, width, 44 });
    picture->setImage(SkinManager::getImageWithName("Invitation_Contact_search_bg1.png"));
    // Added first so that the picture lies behind the label and the field, whose clear backgrounds
    // let it show through.
    bar->addSubview(picture);
    auto label = std::make_shared<ui::Label>(ui::Rect { 6, 8, 75, 30 });
    label->setText("群组名称:");
    label->setBackgroundColor(ui::Color::clear());
    bar->addSubview(label);
    // Replaces any frame the caller gave the field. With a fieldWidth of 200 it spans x 85 to 285,
    // and the two 10-point side views leave 95 to 275 for the text. The width is not checked
    // against the screen, so the caller picks one that fits.
    field->setFrame({ 85, 5, fieldWidth, 33 });
    field->setBackgroundColor(ui::Color::clear());
    field->setBorderStyle(ui::TextBorderStyle::None);
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    // Empty views serve as the margins; the mode Always keeps them in place whether or not the
    // field is being edited.
    field->setLeftView(std::make_shared<ui::View>(ui::Rect { 0, 0, 10, 33 }));
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    field->setRightView(std::make_shared<ui::View>(ui::Rect { 0, 0, 10, 33 }));
    field->setRightViewMode(ui::TextFieldViewMode::Always);
    bar->addSubview(field);
    return bar;
}
