#include "app/invite/InviteScreens.h"

#include "app/invite/ContactsViewController.h"
#include "app/invite/InvitePlaceholders.h"
#include "app/invite/NewContactViewController.h"
#include "app/invite/SegmentedViewController.h"
#include "app/shell/Utility.h"
#include "platform/ui/ScreenRegistry.h"

void registerInviteScreens()
{
    ui::ScreenRegistry::registerClass<NewContactViewController>("NewContactViewController");
    ui::ScreenRegistry::registerFactory("ContactsViewController", [] {
        auto screen = std::make_shared<ContactsViewController>();
        screen->setTitle("联系人");
        return screen;
    });
    ui::ScreenRegistry::registerClass<SegmentedViewController>("SegmentedViewController");
    ui::ScreenRegistry::registerClass<InviteViewController>("InviteViewController");
    ui::ScreenRegistry::registerClass<InvitedArrangeViewController>("InvitedArrangeViewController");
}

void showInviteToast(const std::string& text)
{
    Utility::showToast({ text, Utility::Toast::Edge::Top, 70, 1.5 });
}
