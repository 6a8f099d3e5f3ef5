/*
 * Lists and adds picture files in the current device root's photo folder, and keeps switches for
 * the picture sources on offer. The folder is read afresh for each listing, so files put there by
 * other means count too. writePicture() uses the same listing to choose the next number, writes
 * the file at once and posts only the answer to the main loop. The switches and the armed failure
 * are held in memory, while the pictures are on disk.
 */
#include "platform/device/PhotoLibrary.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// Compares in lower case, so "A.JPG" counts as a picture. The name must be longer than the ending,
// which rules out a file called just ".png".
bool isPictureName(const std::string& name)
{
    std::string lower = name;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* ending : { ".jpg", ".jpeg", ".png", ".gif" })
        if (lower.size() > std::string_view(ending).size() && lower.ends_with(ending))
            return true;
    return false;
}

// The extension becomes part of a file path, so only one to eight letters or digits pass: "jpg"
// does, while ".jpg" and "a/b" do not.
bool isPlainExtension(std::string_view extension)
{
    return !extension.empty() && extension.size() <= 8
        && std::all_of(extension.begin(), extension.end(), [](unsigned char c) { return std::isalnum(c); });
}

}  // namespace

struct PhotoLibrary::State {
    bool library { true };
    bool camera { false };
    bool album { true };
    bool failNext { false };
};

PhotoLibrary& PhotoLibrary::shared()
{
    static PhotoLibrary library;
    return library;
}

std::string PhotoLibrary::folder() { return DeviceRoot::path() + "/Media/DCIM"; }

std::vector<std::string> PhotoLibrary::pictures()
{
    std::vector<std::string> found;
    std::error_code error;
    // With an error code, opening a missing folder yields an end iterator instead of an exception,
    // so the loop is skipped and the result is empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder(), error)) {
        if (entry.is_regular_file(error) && isPictureName(entry.path().filename().string()))
            found.push_back(entry.path().string());
    }
    // Directory iteration has no specified order; sorting makes the listing repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

void PhotoLibrary::writePicture(std::string_view bytes, std::string_view extension, Completion completion)
{
    const auto state = m_states.get();
    bool written = false;
    // One call uses up the armed failure, whatever its arguments, and does not even make the
    // folder.
    if (state->failNext) {
        state->failNext = false;
    } else if (isPlainExtension(extension) && !bytes.empty() && Files::makeDirectories(folder())) {
        // The next number after the highest taken, so a deleted photo's name
        // is not given again while later ones exist.
        int highest = 0;
        for (const std::string& path : pictures()) {
            int number = 0;
            // Names that do not fit the pattern give no number and are passed over. With
            // IMG_0003.jpg and IMG_0007.png present, highest ends at 7 and the new file is number
            // 0008.
            if (std::sscanf(std::filesystem::path(path).filename().c_str(), "IMG_%d.", &number) == 1)
                highest = std::max(highest, number);
        }
        char name[32];
        // The width of four pads but does not cut: after 9999 comes IMG_10000.
        std::snprintf(name, sizeof name, "IMG_%04d.", highest + 1);
        written = Files::writeAtomically(folder() + "/" + name + std::string(extension), bytes, 0600);
    }
    // The task carries only the outcome. `bytes` is a view that the caller may have released by
    // the time it runs.
    RunLoop::main().post([completion = std::move(completion), written] {
        if (completion)
            completion(written);
    });
}

bool PhotoLibrary::isSourceAvailable(ImageSource source)
{
    const auto state = m_states.get();
    switch (source) {
    case ImageSource::PhotoLibrary:
        return state->library;
    case ImageSource::Camera:
        return state->camera;
    case ImageSource::SavedPhotosAlbum:
        return state->album;
    }
    return false;
}

void PhotoLibrary::setSourceAvailable(ImageSource source, bool available)
{
    const auto state = m_states.get();
    switch (source) {
    case ImageSource::PhotoLibrary:
        state->library = available;
        break;
    case ImageSource::Camera:
        state->camera = available;
        break;
    case ImageSource::SavedPhotosAlbum:
        state->album = available;
        break;
    }
}

void PhotoLibrary::failNextWrite() { m_states.get()->failNext = true; }

}  // namespace platform
