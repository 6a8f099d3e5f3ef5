/*
 * Answers the screen layer's small questions by combining platform calls, mostly from the
 * arguments, the clock, the bundle and the user defaults. The state held here is the toast
 * presenter, guarded by its mutex; both network-error checks reach it through showToast. The date
 * helpers funnel into one parser and one formatter, and the square and grey images build on the
 * thumbnail helper. Clearing the application data is the part with a strict order: databases
 * locked and closed, folders emptied, settings wiped, then the log and the databases reopened.
 */
#include "app/shell/Utility.h"

#include "app/shell/NSLogEx.h"
#include "app/shell/SqlBlackListDabase.h"
#include "app/shell/SqlDabase.h"
#include "foundation/ravo_log.h"
#include "logic/core/MessageCacheCenter.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/device/DeviceFacts.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/net/Reachability.h"
#include "platform/net/UrlConnection.h"
#include "platform/security/Crypto.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/PropertyList.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/DateFormatter.h"
#include "platform/text/PercentEncoding.h"
#include "platform/text/Pinyin.h"
#include "platform/text/Regex.h"
#include "platform/text/Utf8.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using platform::text::Regex;

// A fixed 24 hours: tomorrow and getDayAgo shift the instant by it and leave the calendar to the
// formatter.
constexpr double kSecondsPerDay = 86400;
constexpr const char* kDayPattern = "yyyy-MM-dd";
constexpr const char* kNetErrorKey = "CVNET_ERROR_MESSAGE";

std::mutex gToastMutex;
Utility::ToastPresenter gToastPresenter; // guarded by gToastMutex

platform::UserDefaults& utilityDefaults()
{
    return platform::UserDefaults::standard();
}

// REQUIRES: a pattern known to compile.
Regex compiled(std::string_view pattern)
{
    // The result is dereferenced unchecked, so a pattern built from user input must not come
    // through here.
    return *Regex::compile(pattern);
}

std::string removeAll(std::string text, std::string_view what)
{
    // The search restarts at the front after each erase, so an occurrence formed by the joined
    // ends goes too: "+8+866" without "+86" becomes "+86" and then "". `what` must not be empty,
    // because an empty text is found at 0 for ever.
    for (std::size_t at; (at = text.find(what)) != std::string::npos;)
        text.erase(at, what.size());
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    // Empty pieces are kept, so n separators give n + 1 pieces: "a..b" gives "a", "" and "b", and
    // an empty text gives one empty piece. The pieces are views into `text` and must not outlive
    // its characters.
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string_view::npos; from = at + 1)
        pieces.push_back(text.substr(from, at - from));
    pieces.push_back(text.substr(from));
    return pieces;
}

// Every "."-separated piece is non-empty and holds only letters, marks and
// digits (in the Unicode sense), "_" and "-".
bool emailPartIsValid(std::string_view part)
{
    // Compiled once, on the first call. The "+" refuses an empty piece, which is how a leading,
    // trailing or doubled dot fails.
    static const Regex piece = compiled("[\\p{L}\\p{M}\\p{N}_-]+");
    const auto pieces = split(part, '.');
    return std::all_of(pieces.begin(), pieces.end(), [](std::string_view p) { return piece.fullMatch(p); });
}

// The leading integer as a C "intValue" reads it: spaces, a sign, digits;
// clamped to int; 0 when there is none.
int leadingInt(std::string_view text)
{
    // strtoll needs a terminating null, which a view does not promise, hence the copy. It
    // saturates at the long long range and the clamp then narrows the value without wrapping:
    // "99999999999" gives INT_MAX.
    const std::string copy(text);
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Positions and lengths are UTF-16 units, the same measure as the utf16Length checks of the
// callers, so a length that passes a check covers the cut that follows.
std::string utf16Substring(std::string_view text, std::size_t start, std::size_t length)
{
    return platform::text::substringUtf16(text, start, length);
}

std::string fileExtension(const std::string& name)
{
    // The last dot decides: "a.tar.gz" gives "gz". A dot in front marks a hidden file, not an
    // extension, so ".profile" gives "", and so does "name." with nothing after the dot.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

std::vector<std::string> sortedEntries(const std::string& folder)
{
    std::vector<std::string> names;
    // The error_code forms keep a missing or unreadable folder from throwing; the list is then
    // empty, or holds what was read before the error. Directory order is unspecified, so the sort
    // is what makes the result repeatable.
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void Utility::setToastPresenter(ToastPresenter presenter)
{
    std::lock_guard lock(gToastMutex);
    gToastPresenter = std::move(presenter);
}

void Utility::showToast(const Toast& toast)
{
    // The presenter is copied under the lock and called after its release. Called inside, a
    // presenter that shows another toast or installs a successor would lock the same non-recursive
    // mutex again on its own thread.
    ToastPresenter presenter;
    {
        std::lock_guard lock(gToastMutex);
        presenter = gToastPresenter;
    }
    if (presenter)
        presenter(toast);
}

std::string Utility::getUserID()
{
    return utilityDefaults().stringForKey("kUserID");
}

std::string Utility::getSelfPhoneNo()
{
    return utilityDefaults().stringForKey("kPhoneNo");
}

std::string Utility::getSelfName()
{
    return utilityDefaults().stringForKey("kName");
}

std::string Utility::getDeviceUID()
{
    return platform::DeviceRoot::uniqueIdentifier();
}

std::string Utility::getVersion()
{
    const std::optional<platform::Value> info =
        platform::PropertyList::readFile(platform::Bundle::mainBundle().bundlePath() + "/Info.plist");
    return info ? (*info)["CFBundleVersion"].string() : std::string();
}

bool Utility::isJailbroken()
{
    return platform::DeviceRoot::isJailbroken();
}

bool Utility::isIphoneMachine()
{
    // A test by exclusion: a model name that is unknown or empty counts as a phone.
    const std::string model = platform::DeviceFacts::hardwareModel();
    return model.find("iPad") == std::string::npos && model.find("iPod") == std::string::npos;
}

double Utility::getDeviceSystemVersion()
{
    // strtod stops at the second dot, so "6.1.3" reads as 6.1.
    return std::strtod(platform::DeviceFacts::systemVersion().c_str(), nullptr);
}

std::string Utility::getDocumentsDirectory()
{
    // The same rule as the logic library's data folder: both live in DeviceRoot.
    const std::string folder = platform::DeviceRoot::dataDirectory();
    if (isJailbroken())
        NSLOGEX("fullpath is %s", folder.c_str());
    return folder;
}

bool Utility::hasNetErrorCodeErrorMsg(const std::optional<std::string>& code, const std::optional<std::string>& message)
{
    // The code is compared as text, so an empty code or "00" counts as an error and toasts.
    if (!code || *code == "0")
        return false;
    Toast toast;
    toast.text = message && !message->empty() ? *message : platform::Bundle::localizedString(kNetErrorKey);
    toast.edge = Toast::Edge::Bottom;
    toast.offset = 60;
    showToast(toast);
    return true;
}

platform::Value Utility::nilToEmpty(const platform::Value& value)
{
    return value.isNull() ? platform::Value(std::string()) : value;
}

std::string Utility::generateUuidString()
{
    return platform::Crypto::uuidString();
}

std::string Utility::stringByTrimmingIllegalCharacter(std::string_view text)
{
    // The copy gives the log a null-terminated text.
    const std::string input(text);
    NSLOGEX("%s", input.c_str());
    return removeAll(input, "\u2006");
}

bool Utility::AllSpaceString(std::string_view text)
{
    // Tabs and line breaks count as content here.
    return text.find_first_not_of(' ') == std::string_view::npos;
}

bool Utility::validateEmail(std::string_view text)
{
    if (text.find('@') == std::string_view::npos || text.find('.') == std::string_view::npos)
        return false;
    // The cut is at the first "@". A second one lands in the right-hand part, where the piece
    // pattern refuses it.
    const std::size_t at = text.find('@');
    return emailPartIsValid(text.substr(0, at)) && emailPartIsValid(text.substr(at + 1));
}

bool Utility::isRightUserCode(std::string_view text)
{
    // The two patterns work together: this one holds the text to ASCII, the next one sets the
    // length. A "|" gets past this one but is no \w character, so the next one stops it.
    static const Regex characters = compiled("^[A-Za-z0-9|_]+$");
    static const Regex length = compiled("\\w{6,16}");
    return characters.fullMatch(text) && length.fullMatch(text);
}

std::string Utility::telAddressNumber(std::string_view number)
{
    // "#" would end the address and "%" start an escape; spaces, controls
    // and non-ASCII bytes have no place in it either.
    return platform::text::percentEncode(number, [](unsigned char byte) {
        return byte > 0x20 && byte < 0x7F && byte != '#' && byte != '%';
    });
}

std::string Utility::handelTelephoneNumber(std::string_view text)
{
    std::string number(text);
    // Each pass works on the result of the one before: "+86 (10) 12-34" loses its prefix, then the
    // hyphen, the brackets and the spaces, and ends as "101234".
    for (const char* what : { "+86", "-", "(", ")", " " })
        number = removeAll(std::move(number), what);
    return number;
}

std::string Utility::pinyinFromChiniseString(std::string_view text)
{
    return platform::text::pinyin(text);
}

std::string Utility::getPinyinFirstLetter(std::string_view text)
{
    return platform::text::pinyinFirstLetter(text);
}

std::string Utility::getPinyinAllFirstLetter(std::string_view text)
{
    return platform::text::pinyinFirstLetters(text);
}

std::string Utility::URLEncodedString(std::string_view text)
{
    // The RFC 3986 reserved characters are escaped too, so only the
    // unreserved ones stay: the same rule as the shared encoder.
    return platform::text::percentEncode(text);
}

std::optional<std::string> Utility::URLDecodedString(std::string_view text)
{
    // "+" stays a plus because URLEncodedString writes a space as "%20" and a plus as "%2B". "a+b
    // c" becomes "a%2Bb%20c" and decodes back to the same text.
    return platform::text::percentDecode(text, platform::text::PlusMeans::Plus);
}

std::string Utility::getIntervalDate(double date)
{
    char text[64];
    // Printing three decimals rounds to the millisecond, and dropping the point then does the
    // multiplication by 1000: 1370000000.1234 prints as "1370000000.123" and becomes
    // "1370000000123".
    std::snprintf(text, sizeof text, "%.3f", date);
    return removeAll(text, ".");
}

std::string Utility::formatDateString(std::string_view text)
{
    // In 2024, "2024-03-05 14:07:09" gives the 11 units from position 5, "03-05 14:07"; in another
    // year it gives "2024-03-05". The cut ends at 5 + 11 = 16, hence that minimum; a shorter text
    // of the current year comes back whole.
    const std::size_t length = platform::text::utf16Length(text);
    if (length >= 4 && utf16Substring(text, 0, 4) == stringFromDateFormat(platform::Clock::now(), "yyyy"))
        return length >= 16 ? utf16Substring(text, 5, 11) : std::string(text);
    return length >= 10 ? utf16Substring(text, 0, 10) : std::string(text);
}

std::string Utility::formatDateString2(std::string_view text)
{
    const std::size_t length = platform::text::utf16Length(text);
    if (length < 10)
        return std::string(text);
    // The day is compared as text with today's in the same pattern. On that day "2024-03-05
    // 14:07:09" gives the 5 units from position 11, "14:07"; a text of today with 10 to 15 units
    // has no full time and comes back whole.
    const std::string day = utf16Substring(text, 0, 10);
    if (day == stringFromDate(platform::Clock::now()))
        return length >= 16 ? utf16Substring(text, 11, 5) : std::string(text);
    return day;
}

std::string Utility::tody()
{
    return stringFromDateFormat(platform::Clock::now(), "yyyy-MM-dd HH-mm");
}

std::string Utility::tomorrow()
{
    return stringFromDateFormat(platform::Clock::now() + kSecondsPerDay, "yyyy-MM-dd HH-mm");
}

std::string Utility::stringFromUTCString(std::string_view text)
{
    return dateFromUTCString(text).value_or(std::string(text));
}

std::optional<std::string> Utility::dateFromUTCString(std::string_view text)
{
    // Ten units of date, one separator and five of time make the 16. The separator is replaced by
    // a space whatever it is, and the digits are kept as written, without a shift to the local
    // zone: "2024-03-05T14:07:09Z" gives "2024-03-05 14:07".
    if (platform::text::utf16Length(text) < 16)
        return std::nullopt;
    return utf16Substring(text, 0, 10) + " " + utf16Substring(text, 11, 5);
}

std::optional<double> Utility::dateFromString(std::string_view text)
{
    return dateFromStringFormat(text, kDayPattern);
}

std::string Utility::stringFromDate(double date)
{
    return stringFromDateFormat(date, kDayPattern);
}

std::optional<double> Utility::dateFromStringFormat(std::string_view text, std::string_view pattern)
{
    return platform::text::parseDate(text, pattern);
}

std::string Utility::stringFromDateFormat(double date, std::string_view pattern)
{
    return platform::text::formatDate(date, pattern);
}

std::optional<double> Utility::dateFromSelfString(std::string_view text)
{
    // The pattern names every field down to the minute: seconds are 0.
    return dateFromStringFormat(text, "yyyy-MM-dd HH:mm");
}

std::string Utility::getDayAgo(int days)
{
    // The product is a double, so a large `days` does not overflow an int. A negative count gives
    // a later day.
    return stringFromDate(platform::Clock::now() - days * kSecondsPerDay);
}

int Utility::changeDateStrToInt(std::string_view text)
{
    // Pieces after the third are ignored, and leadingInt drops what follows a number, so a time
    // after the day does no harm: "2013-3-5 10:30" still ends in day 5.
    const auto parts = split(text, '-');
    if (text.empty() || parts.size() < 3)
        return 0;
    char joined[64];
    // "%.2d" pads month and day to two digits, which makes the numbers sort as the dates do: 2013,
    // 3 and 5 join as "20130305". Unpadded they would give 201335. The buffer has room for three
    // ints of any size.
    std::snprintf(joined, sizeof joined, "%d%.2d%.2d", leadingInt(parts[0]), leadingInt(parts[1]),
                  leadingInt(parts[2]));
    return leadingInt(joined);
}

std::string Utility::pathForResource(std::string_view name)
{
    return platform::Bundle::mainBundle().bundlePath() + "/" + std::string(name);
}

std::string Utility::pathForBackgroundImage(std::string_view name)
{
    return platform::Bundle::mainBundle().bundlePath() + "/skin1/" + std::string(name);
}

bool Utility::isFileExistAtPath(const std::string& path)
{
    // With the error_code form, a path that cannot be examined answers false instead of throwing.
    std::error_code error;
    return fs::exists(path, error);
}

std::vector<std::string> Utility::getFilenamelistOfPath(const std::string& folder)
{
    std::vector<std::string> paths = sortedEntries(folder);
    for (std::string& name : paths)
        name = folder + "/" + name;
    return paths;
}

std::vector<std::string> Utility::getFilenamelistOfTypeFromDirPath(std::string_view type, const std::string& folder)
{
    std::vector<std::string> names = sortedEntries(folder);
    // The comparison is exact and without the dot: "jpg" does not keep "A.JPG", and an empty type
    // keeps the names that have no extension.
    std::erase_if(names, [type](const std::string& name) { return fileExtension(name) != type; });
    return names;
}

void Utility::removeFills(const std::string& folder)
{
    // Listed first, removed after: the folder does not change under the listing.
    for (const std::string& name : sortedEntries(folder)) {
        // The error is per entry, so one that cannot be removed does not stop the rest.
        std::error_code error;
        fs::remove_all(fs::path(folder) / name, error);
    }
}

void Utility::clearAppData()
{
    // The open databases lose their files here: hold them closed (and every
    // other thread out) while the folders are emptied, then open new files.
    struct Suspended {
        // Declared before the guard on purpose: members are destroyed in reverse order, so the
        // lock is released while the wrapper it came from is still held alive.
        std::shared_ptr<SqlDabase> db;
        std::unique_lock<std::recursive_mutex> guard;
        bool wasOpen { false };
    };
    std::vector<Suspended> suspended;
    // The locks are taken in this order, main database first, and held together. Code elsewhere
    // that needs both must take them in the same order, or the two threads can block each other.
    for (std::shared_ptr<SqlDabase> db : { SqlDabase::ExistingInstance(),
                                           std::shared_ptr<SqlDabase>(SqlBlackListDabase::ExistingInstance()) }) {
        if (!db)
            continue;
        // Braces evaluate from left to right, so the lock is held before isOpen is asked and the
        // answer cannot go stale. The mutex is recursive, so calls on the wrapper from this thread
        // can take it again.
        Suspended entry { db, db->lock(), db->isOpen() };
        if (entry.wasOpen)
            db->closeDataBase();
        // The move carries the held lock into the list, where it stays until the function ends. A
        // wrapper that was closed is kept as well, so that no other thread opens its file while
        // the folders are emptied.
        suspended.push_back(std::move(entry));
    }

    // The response cache opens a new file on its next use.
    MCC_close();
    removeFills(platform::DeviceRoot::documentsDirectory());
    // On such a device the data folder is a separate one, which the line above has not emptied.
    if (isJailbroken())
        removeFills(getDocumentsDirectory());
    utilityDefaults().removeAll();
    utilityDefaults().synchronize();

    ravo_open_log_file(); // its live file may have been in the emptied folder
    // Reopening happens with the locks still held, so a waiting thread gets in after the new file
    // is open. A database that was closed before stays closed.
    for (Suspended& entry : suspended) {
        if (entry.wasOpen)
            entry.db->openDataBase();
    }
}

void Utility::telephoneSomeWithWebView(ui::Button* button, ui::WebView* webView)
{
    if (!button || !webView)
        return;
    const std::string number = button->currentTitle();
    if (number.empty())
        return;
    // The question is asked with the bare scheme, so the answer depends on the device and not on
    // the number.
    if (ui::Application::shared().canOpenURL("tel://")) {
        // The title is shown text, not a URL: whatever it holds stays inside
        // the number.
        platform::UrlRequest request;
        request.url = "tel://" + platform::text::percentEncode(number);
        webView->loadRequest(request);
        return;
    }
    showNoSimAlert();
}

void Utility::showNoSimAlert()
{
    ui::AlertView::initWithTitle(platform::Bundle::localizedString("CVNote"),
        platform::Bundle::localizedString("CVNotFindSIMCard"), nullptr, platform::Bundle::localizedString("CVOK"))
        ->show();
}

namespace {

void flipNavigation(ui::NavigationController& navigation, ui::ViewTransition transition, double duration,
    const std::function<void()>& change)
{
    // The settings come before the change because they apply to what is altered between begin and
    // commit. `change` runs once, before this function returns: that lets the push below capture
    // by reference and move its controller out.
    ui::Animation::begin("View Flip");
    ui::Animation::setCurve(ui::AnimationCurve::EaseInOut);
    ui::Animation::setDuration(duration);
    ui::Animation::setTransition(transition, *navigation.view());
    change();
    ui::Animation::commit();
}

} // namespace

void Utility::pushControllerFromControllerAnimationTransitionDuration(std::shared_ptr<ui::ViewController> controller,
    ui::ViewController& from, ui::ViewTransition transition, double duration)
{
    ui::NavigationController* navigation = from.navigationController();
    if (!controller || !navigation)
        return;
    flipNavigation(*navigation, transition, duration,
        [&] { navigation->pushViewController(std::move(controller), false); });
}

void Utility::popControllerAnimationTransitionDuration(ui::ViewController& controller, ui::ViewTransition transition,
    double duration)
{
    // Null for a screen that is on no stack; there is then nothing to pop and no animation is
    // begun.
    ui::NavigationController* navigation = controller.navigationController();
    if (!navigation)
        return;
    flipNavigation(*navigation, transition, duration, [navigation] { navigation->popViewControllerAnimated(false); });
}

std::shared_ptr<gfx::Image> Utility::scaleImageToScale(const std::shared_ptr<gfx::Image>& image, double factor)
{
    if (!image)
        return nullptr;
    // One factor for both sides keeps the proportions.
    const gfx::Size size = image->size();
    return image->scaledTo({ size.width * factor, size.height * factor });
}

std::shared_ptr<gfx::Image> Utility::thumbnailWithImageSize(const std::shared_ptr<gfx::Image>& image, gfx::Size size)
{
    return image ? image->scaledTo(size) : nullptr;
}

std::shared_ptr<gfx::Image> Utility::createRoundedRectImage(const std::shared_ptr<gfx::Image>& image)
{
    return thumbnailWithImageSize(image, { 100, 100 });
}

std::shared_ptr<gfx::Image> Utility::createRoundedRectImageSizeWithScale(const std::shared_ptr<gfx::Image>& image,
                                                                         gfx::Size, double scale)
{
    // Clipping comes after the redraw, so the radius relates to the 100-point square and not to
    // the source: a scale of 2 rounds by 20 points however large the original was.
    const std::shared_ptr<gfx::Image> square = createRoundedRectImage(image);
    return square ? square->roundedClip(10 * scale) : nullptr;
}

std::shared_ptr<gfx::Image> Utility::convertToGrayscaleImage(gfx::Size size, const std::shared_ptr<gfx::Image>& image)
{
    // Redrawing first means the grey conversion works on the target size. A missing image passes
    // through as null and is caught by the test below.
    const std::shared_ptr<gfx::Image> redrawn = thumbnailWithImageSize(image, size);
    return redrawn ? redrawn->grayscale() : nullptr;
}

std::shared_ptr<gfx::Image> Utility::createImageWithRgbRGBA(gfx::Size size, double r, double g, double b, double a)
{
    // Handled apart, so that filled is asked only for sizes with an area.
    if (size.isEmpty())
        return gfx::Image::empty();
    return gfx::Image::filled(gfx::Color(r, g, b, a), size);
}

std::optional<std::string> Utility::encryptUseDESKey(std::string_view text, std::string_view key)
{
    // DES takes exactly 8 key bytes, and substr on a shorter key would hand over fewer. Bytes past
    // the eighth have no influence: "abcdefgh" and "abcdefghij" give the same result.
    if (key.size() < 8)
        return std::nullopt;
    const std::optional<std::string> cipher =
        platform::Crypto::desCbcEncrypt(key.substr(0, 8), kDESInitialisationVector, text);
    if (!cipher)
        return std::nullopt;
    // Padding adds 1 to 8 bytes, so a text of 8 bytes becomes 16 bytes of cipher and 24 Base64
    // characters.
    return platform::Crypto::base64Encode(*cipher);
}

bool checkNewWork(bool toastAtTop)
{
    // A missing reachability object counts as no network. The answer concerns the device's
    // connection and does not show that a particular server responds. The toast is already shown
    // when this returns false, so a caller can simply stop.
    const auto reachability = platform::Reachability::reachabilityForInternetConnection();
    if (reachability && reachability->currentReachabilityStatus() != platform::NetworkStatus::NotReachable)
        return true;
    Utility::Toast toast;
    toast.text = platform::Bundle::localizedString(kNetErrorKey);
    toast.edge = toastAtTop ? Utility::Toast::Edge::Top : Utility::Toast::Edge::Bottom;
    toast.offset = toastAtTop ? 70 : 60;
    Utility::showToast(toast);
    return false;
}
