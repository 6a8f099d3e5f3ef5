/*
 * Gathers the sections' picture entries into one list and turns an entry into a file. The list is
 * built on first use and then kept; an entry carries its drawing function, which runs when the
 * entry is rendered. Writing works out the path from the entry's destination and file name, makes
 * the folder, draws on a fresh bitmap and encodes the result as PNG or JPEG.
 */
#include "tools/art/Catalogue.h"

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <string_view>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Image.h"
#include "platform/core/Files.h"

namespace art {

std::string Picture::fileName() const
{
    if (naming == Naming::Plain || scale == 1)
        return name;
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    const std::string mark = "@" + std::to_string(static_cast<int>(std::lround(scale))) + "x";
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + mark;
    return name.substr(0, dot) + mark + name.substr(dot);
}

int Picture::pixelWidth() const
{
    return static_cast<int>(std::lround(size.width * scale));
}

int Picture::pixelHeight() const
{
    return static_cast<int>(std::lround(size.height * scale));
}

Picture doubledSkinPicture(const std::string& name, gfx::Size size, std::function<void(Canvas&)> draw)
{
    Picture picture;
    picture.name = "skin2/" + name;
    picture.size = size;
    picture.scale = 2;
    picture.naming = Naming::Suffixed;
    picture.draw = std::move(draw);
    return picture;
}

const std::vector<Picture>& catalogue()
{
    // Built once, on the first call; the order of the calls below is the order of the entries.
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> out;
        addSkinPictures(out);
        addScreenPictures(out);
        addInvitePictures(out);
        addMessageCellPictures(out);
        addBackupPictures(out);
        addReminderPictures(out);
        addMorePictures(out);
        addEventPictures(out);
        addDevServerPictures(out);
        addRingwardPictures(out);
        addTeamPictures(out);
        addAssistantPictures(out);
        addAboutPictures(out);
        addHelperPictures(out);
        addPublicNumberPictures(out);
        addDirectoryListPictures(out);
        addGiftPictures(out);
        addSearchBarPictures(out);
        addContactCardPictures(out);
        addAddressBookPictures(out);
        addContactPickerPictures(out);
        addDialPadPictures(out);
        return out;
    }();
    return pictures;
}

std::shared_ptr<gfx::Image> render(const Picture& picture)
{
    auto context = gfx::DrawingContext::createBitmap(picture.size, picture.scale, picture.format == Format::JPEG);
    Canvas canvas(*context);
    // A clip, transform or source the drawing function leaves set is undone before the image is
    // made.
    cairo_save(context->cairo());
    picture.draw(canvas);
    cairo_restore(context->cairo());
    return context->makeImage();
}

std::string outputPath(const Picture& picture, const Folders& folders)
{
    const std::string& root = picture.destination == Destination::Bundle ? folders.bundle
        : picture.destination == Destination::Seed                       ? folders.seed
                                                                         : folders.devServer;
    return root + "/" + picture.fileName();
}

bool writePicture(const Picture& picture, const Folders& folders)
{
    const std::string path = outputPath(picture, folders);
    std::error_code error;
    // A folder that already exists is no error, and this overload reports failure through `error`
    // instead of throwing.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error)
        return false;
    const auto image = render(picture);
    if (picture.format == Format::PNG)
        return image->writePNG(path);
    const std::vector<std::uint8_t> jpeg = image->jpegData(picture.quality);
    // Stopping on no data keeps an empty file from replacing an earlier picture.
    if (jpeg.empty())
        return false;
    return platform::Files::writeAtomically(
        path, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()), 0644);
}

} // namespace art
