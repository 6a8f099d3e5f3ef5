#pragma once
// Demo data for `corvela --seed DIR`: every file of DIR is read and checked
// first, and only then loaded into the stand-ins of the device root, and
// only when that root is fresh (nothing stored in it yet), so that a second
// start never adds the people again. A file is known by its name:
//
//   address-book.json  {"people": [{"firstName", "lastName", "middleName",
//                      "nickname", "organization", "department", "jobTitle",
//                      "note" (texts, each optional), "phones", "emails",
//                      "urls" ([{"label", "value"}], label optional)}]}
//   device.json        {"jailbroken": true|false, "locale": text (optional)}:
//                      a jailbroken phone gets the marker
//                      "/Applications/Cydia.app" in the root; the locale
//                      ("zh_CN") is the phone's region, the user default
//                      "AppleLocale"
//   call-log.json      {"calls": [{"daysAgo" (0 to 29), "minutesAgo" (0 to
//                      1439), "address", "duration" (seconds), "flags"}]}:
//                      counted back from the moment of seeding, written to
//                      the phone's call history
//   blacklist.json     {"numbers": [text, ...]}: the blocked numbers, in the
//                      blacklist file of the data folder
//   location.json      {"position": {"latitude", "longitude"}, "placemarks":
//                      [{"latitude", "longitude", "administrativeArea",
//                      "locality", "subLocality" (texts, each optional)}]}:
//                      where the phone is and the place names its reverse
//                      geocoder knows
//   WeiBoShareImage.png the picture the conversation shares, placed under
//                      that name in the documents folder
//   photo-NAME.jpg     a photo of the phone, placed under that name in the
//                      photo folder that the image picker shows
//
// Main thread, before the application launches.

#include "platform/device/AddressBook.h"
#include "platform/device/CallHistory.h"
#include "platform/device/StoredLocation.h"

#include <optional>
#include <string>
#include <vector>

class DemoSeed {
public:
    // False, with a reason that names the file, when DIR cannot be read or
    // one of its files is unknown, not JSON or not of its form.
    bool read(const std::string& directory, std::string* error);

    // True when the current device root holds no file yet.
    static bool isFreshRoot();

    // Loads what read() took into the current device root. False, with a
    // reason, when a stand-in could not store it.
    bool apply(std::string* error) const;

    // apply() when the current root is fresh, else nothing; `loaded` tells
    // which.
    bool applyIfFresh(bool* loaded, std::string* error) const;

    // A call of call-log.json, before its date is known.
    struct Call {
        int daysAgo = 0;
        int minutesAgo = 0;
        platform::CallHistoryRecord record;  // date still 0
    };

    const std::vector<platform::AddressBookPerson>& people() const { return m_people; }
    bool jailbroken() const { return m_jailbroken; }
    const std::string& locale() const { return m_locale; }
    const std::vector<Call>& calls() const { return m_calls; }
    const std::vector<std::string>& blacklist() const { return m_blacklist; }
    // None when the folder has no location.json.
    const std::optional<platform::StoredLocation>& location() const { return m_location; }
    // The share picture's bytes; empty when the folder has none.
    const std::string& sharePicture() const { return m_sharePicture; }
    static constexpr const char* kSharePictureFile = "WeiBoShareImage.png";
    // The phone's photos (photo-*.jpg), by file name.
    struct Photo {
        std::string name;
        std::string bytes;
    };
    const std::vector<Photo>& photos() const { return m_photos; }

    // The user default holding the phone's region.
    static constexpr const char* kLocaleKey = "AppleLocale";

private:
    std::vector<platform::AddressBookPerson> m_people;
    bool m_jailbroken = false;
    std::string m_locale;
    std::vector<Call> m_calls;
    std::vector<std::string> m_blacklist;
    std::optional<platform::StoredLocation> m_location;
    std::string m_sharePicture;
    std::vector<Photo> m_photos;
};
