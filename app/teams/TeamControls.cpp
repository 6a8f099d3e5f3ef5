/*
 * Makes small controls for the team screens and keeps no state between calls. The button makers
 * return finished buttons without any action, while showDoneButton works on a button that already
 * exists and gives it one. For a box of members, memberChips must run first, since chipsHeight
 * reads the height from the chips it returns.
 */
#include "app/teams/TeamControls.h"

#include "app/shell/SkinManager.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/Utility.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Label.h"

namespace teamcontrols {

void topToast(const std::string& text, double seconds)
{
    Utility::showToast({ text, Utility::Toast::Edge::Top, 70, seconds });
}

void showDoneButton(ui::Button& button, const void* owner, std::function<void()> action)
{
    button.setHidden(false);
    button.setTitle(platform::Bundle::localizedString("CVDone"), ui::Normal);
    // Set for the selected state too, so the title stays the same when the button is selected.
    button.setTitle(platform::Bundle::localizedString("CVDone"), ui::Selected);
    button.addTarget(owner, ui::TouchUpInside, [action = std::move(action)](ui::Control&, ui::ControlEvent) { action(); });
}

std::shared_ptr<ui::Button> barTextButton(const ui::Rect& frame, const std::string& title)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    button->setTitle(title, ui::Normal);
    button->titleLabel().setFont(ui::Font::system(14));
    button->setTitleColor(ui::Color::white(), ui::Normal);
    // A state whose picture is missing is skipped, and the button keeps its title without that
    // background.
    for (auto [name, state] : { std::pair { "title_button.png", ui::Normal },
                                std::pair { "title_button_down.png", ui::Highlighted } })
        if (auto image = SkinManager::getImageWithName(name))
            button->setBackgroundImage(image->stretchable(5, 5), state);
    return button;
}

std::shared_ptr<ui::Button> pictureButton(const ui::Rect& frame, const char* normal, const char* pressed)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    button->setBackgroundImage(SkinManager::getImageWithName(normal), ui::Normal);
    button->setBackgroundImage(SkinManager::getImageWithName(pressed), ui::Highlighted);
    return button;
}

// The loop runs over the frames and uses the same index for the names, so getRect must not give
// more frames than there are names.
std::vector<MemberChip> memberChips(const std::vector<std::string>& names, const char* markImage)
{
    const std::vector<gfx::Rect> frames = ShortcutHandle::getRect(names);
    auto chipImage = SkinManager::getImageWithName("remind_personnel_button.png");
    // Below system 5.0 the chip picture is used as it is, without caps.
    if (chipImage && Utility::getDeviceSystemVersion() >= 5.0)
        chipImage = chipImage->resizable({ 20, 21, 20, 21 });
    const auto markPicture = SkinManager::getImageWithName(markImage);
    std::vector<MemberChip> chips;
    chips.reserve(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        auto chip = std::make_shared<ui::Button>(ui::ButtonType::Custom, frames[i]);
        chip->setTitle(names[i], ui::Normal);
        chip->titleLabel().setFont(ui::Font::system(14));
        chip->setBackgroundImage(chipImage, ui::Normal);
        // On a chip 80 wide the mark runs from x 62 to 87 and from y -8 to 17. It hangs over the
        // top right corner, so the chip must not clip its subviews.
        auto mark = std::make_shared<ui::Button>(ui::ButtonType::Custom,
                                                 ui::Rect { frames[i].width() - 18, -8, 25, 25 });
        mark->setBackgroundColor(ui::Color::clear());
        mark->setBackgroundImage(markPicture, ui::Normal);
        mark->setHidden(true);
        chip->addSubview(mark);
        chips.push_back({ std::move(chip), std::move(mark) });
    }
    return chips;
}

double chipsHeight(const std::vector<MemberChip>& chips)
{
    // Reading just the last chip works because the rows are filled from the top down, which leaves
    // no chip lower than it.
    return chips.empty() ? 0 : chips.back().chip->frame().maxY();
}

} // namespace teamcontrols
