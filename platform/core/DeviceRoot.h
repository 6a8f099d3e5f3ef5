#pragma once
// The device root: one directory that holds every folder and file of the
// simulated phone (home, documents, data folder, library, jailbreak markers,
// the device identifier), so that nothing touches the host's real "/" or the
// user's home. Chosen once at start (option, environment, default); tests
// point it at a temporary folder. Any thread may read it.

#include <string>
#include <string_view>

namespace platform {

// True for one plain path component: not empty, not "." or "..", and no
// "/", "\" or NUL. A name from outside that fails this counts as missing.
bool isPlainFileComponent(std::string_view name);

class DeviceRoot {
public:
    static constexpr const char* kEnvironmentVariable = "CORVELA_DEVICE_ROOT";
    static constexpr const char* kOption = "--device-root";

    // Chooses the root: `option` when not empty, else $CORVELA_DEVICE_ROOT,
    // else "$XDG_DATA_HOME/corvela/device" (~/.local/share when unset).
    // The folder is created (0700). Returns false when it cannot be.
    static bool configure(std::string_view option = {});
    // The value of "--device-root DIR" or "--device-root=DIR", or "".
    static std::string optionFromArguments(int argc, const char* const* argv);

    // The root; chosen by configure() with no option on first use.
    static std::string path();

    static std::string homeDirectory();      // <root>/home
    static std::string documentsDirectory(); // <root>/home/Documents
    // <root>/home/tmp: files the platform may remove at any time (pushed
    // pictures). Made 0700 on first use.
    static std::string temporaryDirectory();
    // The application's data folder: the documents folder, or on a
    // jailbroken device "<home>/Document" (created when missing). Without a
    // trailing "/". Decided once and kept: again after configure(), and
    // after isJailbroken() finds that the markers changed.
    static std::string dataDirectory();
    // <root>/Library: user defaults and keychain, outside the folders that
    // clearing the application data empties.
    static std::string libraryDirectory();

    // The application bundle (the repository's resources/ unless set).
    static std::string bundleDirectory();
    static void setBundleDirectory(std::string directory);

    // Maps an absolute path of the phone ("/Applications/Cydia.app") into the
    // root. Returns "" for a path that is not absolute or contains "..".
    static std::string resolve(std::string_view devicePath);
    // The package-manager folders whose presence marks a jailbroken phone.
    static constexpr const char* kJailbreakMarker = "/Applications/Cydia.app";
    static constexpr const char* kAptMarker = "/private/var/lib/apt/";
    // Either marker exists in the root; looked at on every call.
    static bool isJailbroken();

    // Made once per root (an upper-case UUID) and kept in the root.
    static std::string uniqueIdentifier();
    static bool setUniqueIdentifier(const std::string& identifier);

    DeviceRoot() = delete;
};

} // namespace platform
