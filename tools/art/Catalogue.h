#pragma once
// The catalogue of every picture the generator draws: the application
// bundle's (resources/) and the development server's (the folder it serves).
//
// A picture is one entry: where it goes, its name as the reader asks for it,
// its size in points, its pixels per point, whether its file name carries the
// "@2x" mark, its format and the function that draws it. A new screen adds
// its pictures by adding entries to the section of its kind (the skin,
// screens, development server sections, each in its own file) and running
// `make art`, which rewrites the committed files.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "tools/art/Canvas.h"

namespace gfx {
class Image;
}

namespace art {

// Seed: the demo phone's seed folder (app/run/seed).
enum class Destination { Bundle, DevServer, Seed };
enum class Format { PNG, JPEG };
// `Suffixed` files are "name@2x.png" at two pixels per point, which the image
// loader prefers and reads at scale 2; `Plain` ones keep the name as read.
enum class Naming { Suffixed, Plain };

struct Picture {
    Destination destination { Destination::Bundle };
    std::string name; // relative to its destination folder, e.g. "skin2/title_bar.png"
    gfx::Size size; // points
    double scale { 1 }; // pixels per point
    Naming naming { Naming::Plain };
    Format format { Format::PNG };
    double quality { 0.82 }; // JPEG only, 0..1
    std::function<void(Canvas&)> draw;

    // The file written, relative to the destination folder.
    std::string fileName() const;
    int pixelWidth() const;
    int pixelHeight() const;
};

// A bundle skin picture ("skin2/<name>") at two pixels per point, named "@2x".
Picture doubledSkinPicture(const std::string& name, gfx::Size size, std::function<void(Canvas&)> draw);

// Every picture, in a fixed order.
const std::vector<Picture>& catalogue();

// The sections catalogue() gathers.
void addSkinPictures(std::vector<Picture>& out);
void addScreenPictures(std::vector<Picture>& out);
void addInvitePictures(std::vector<Picture>& out);
void addMessageCellPictures(std::vector<Picture>& out);
void addBackupPictures(std::vector<Picture>& out);
void addReminderPictures(std::vector<Picture>& out);
void addMorePictures(std::vector<Picture>& out);
void addEventPictures(std::vector<Picture>& out);
void addDevServerPictures(std::vector<Picture>& out);
void addRingwardPictures(std::vector<Picture>& out);
void addTeamPictures(std::vector<Picture>& out);
void addAssistantPictures(std::vector<Picture>& out);
void addAboutPictures(std::vector<Picture>& out);
void addHelperPictures(std::vector<Picture>& out);
void addPublicNumberPictures(std::vector<Picture>& out);
void addDirectoryListPictures(std::vector<Picture>& out);
void addGiftPictures(std::vector<Picture>& out);
void addSearchBarPictures(std::vector<Picture>& out);
void addAddressBookPictures(std::vector<Picture>& out);
void addContactCardPictures(std::vector<Picture>& out);
void addContactPickerPictures(std::vector<Picture>& out);
void addDialPadPictures(std::vector<Picture>& out);

// Draws the picture at its scale.
std::shared_ptr<gfx::Image> render(const Picture& picture);

struct Folders {
    std::string bundle; // resources/
    std::string devServer; // the development server's picture folder
    std::string seed; // the demo phone's seed folder; empty: its pictures are not drawn
};

// Draws the picture and writes it, making missing folders; false when the
// file could not be written.
bool writePicture(const Picture& picture, const Folders& folders);
// The full path `picture` is written to.
std::string outputPath(const Picture& picture, const Folders& folders);

} // namespace art
