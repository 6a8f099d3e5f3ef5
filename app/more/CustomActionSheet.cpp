/*
 * Covers the platform's sheet of blank buttons with a toolbar and a content view. The constructor
 * builds both and adds the blank buttons; layoutBox then lifts the two above those buttons after
 * each platform layout. Both bar buttons end in the same dismissal and only the OK path adds a
 * notification, so the owner learns of a confirmed choice from the notification centre.
 */
#include "app/more/CustomActionSheet.h"

#include "app/shell/SkinManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toolbar.h"

namespace {

std::shared_ptr<ui::Button> barButton(const char* titleKey)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 0, 0, 68, 36 });
    button->setTitle(platform::Bundle::localizedString(titleKey));
    button->setTitleColor(ui::Color::black());
    button->setBackgroundImage(SkinManager::getImageWithName("remind_Already_Date_button1.png"));
    return button;
}

} // namespace

CustomActionSheet::CustomActionSheet(double height, const std::string& title)
    : ui::ActionSheet(title)
    , m_height(height)
{
    toolBar = std::make_shared<ui::Toolbar>(ui::Rect { 0, 0, kWidth, kBarHeight });
    toolBar->setBarStyle(ui::BarStyle::Default);
    toolBar->setTintColor(ui::Color(0.852, 0.85, 0.85, 1));

    m_cancelButton = barButton("CVCancel");
    // The handler takes a plain pointer because the sheet owns the button: a strong reference here
    // would make a cycle and keep both alive.
    m_cancelButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { docancel(); });
    m_okButton = barButton("CVOK");
    m_okButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { done(); });

    titleLabel = std::make_shared<ui::Label>(ui::Rect { 0, 0, 150, 24 });
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
    titleLabel->setFont(ui::Font::system(16));
    titleLabel->setTextColor(ui::Color::black());
    titleLabel->setBackgroundColor(ui::Color::clear());

    auto titleItem = std::make_shared<ui::BarButtonItem>(titleLabel);
    titleItem->setEnabled(false);
    auto leftSpace = ui::BarButtonItem::flexibleSpace();
    leftSpace->setEnabled(false);
    auto rightSpace = ui::BarButtonItem::flexibleSpace();
    rightSpace->setEnabled(false);
    // The two flexible spaces share the leftover width, which centres the title between two
    // buttons of the same 68-point width.
    toolBar->setItems({ std::make_shared<ui::BarButtonItem>(m_cancelButton), leftSpace, titleItem, rightSpace,
                        std::make_shared<ui::BarButtonItem>(m_okButton) });

    // The height asked for includes the bar: 260 leaves 216 points of content, and the loop below
    // adds (260 - 40) / 50 = 4 blank buttons, the fraction dropped. A height under 90 adds none.
    view = std::make_shared<ui::View>(ui::Rect { 0, kBarHeight, kWidth, height - kBarHeight });
    view->setBackgroundColor(ui::Color::red());

    box().addSubview(toolBar);
    box().addSubview(view);
    // The blank buttons only give the sheet its height.
    for (int i = 0; i < (int(height) - 40) / 50; ++i)
        addButtonWithTitle(" ");
}

std::shared_ptr<CustomActionSheet> CustomActionSheet::initWithHeightWithSheetTitle(double height,
                                                                                  const std::string& title)
{
    return std::make_shared<CustomActionSheet>(height, title);
}

void CustomActionSheet::done()
{
    // The owner reads the title after the sheet has left the screen.
    auto self = shared_from_this();
    // Dismissing may drop the last owner, so the local reference keeps this object alive until the
    // post is done. The sheet must therefore be held by a shared_ptr, as the factory makes it.
    dismissWithClickedButtonIndex(0, true);
    platform::NotificationCenter::defaultCenter().post(kDoneNotification);
}

void CustomActionSheet::docancel()
{
    // The index is the same as for OK and tells nothing about the choice; a cancel is known by the
    // absence of the notification.
    dismissWithClickedButtonIndex(0, true);
}

void CustomActionSheet::layoutBox(ui::Size size)
{
    // As tall as the platform makes a sheet of the blank buttons, as the
    // phone does: the content area may reach below the screen's edge.
    ui::ActionSheet::layoutBox(size);
    // The bar and the content lie over the blank buttons.
    box().bringSubviewToFront(view.get());
    // The bar is raised last, so it ends up in front of the content view as well.
    box().bringSubviewToFront(toolBar.get());
}
