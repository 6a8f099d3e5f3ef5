/*
 * Looks up skin pictures by name and dresses a button in the shared orange plates, one for the
 * normal and one for the highlighted state.
 */
#include "app/more/helpers/HelperPictures.h"

#include "app/shell/SkinManager.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"

namespace helperpictures {

std::shared_ptr<gfx::Image> skinImage(std::string_view name)
{
    return SkinManager::getImageWithName(name);
}

void setOrangeButtonImages(ui::Button& button)
{
    // The plates are small and keep their rounded ends when stretched.
    for (auto [name, state] : { std::pair { kOrangeButton, ui::Normal },
                                std::pair { kOrangeButtonPressed, ui::Highlighted } }) {
        // A missing picture only leaves that state's background alone; the title is styled below
        // either way.
        if (auto image = gfx::Image::named(name))
            button.setBackgroundImage(image->stretchable(5, 5), state);
    }
    button.setTitleColor(ui::Color::white(), ui::Normal);
    button.titleLabel().setFont(ui::Font::boldSystem(18));
}

} // namespace helperpictures
