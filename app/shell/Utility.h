#pragma once
// Stateless helpers of the screen layer: user settings, device facts, the
// data folder, network-error toasts, validation, telephone numbers, pinyin,
// URL coding, dates, files, clearing the application data, small image
// operations and DES text encryption. Main thread unless a function says
// otherwise.
//
// Dates are seconds since 1970 in the process's time zone; patterns use the
// calendar year "yyyy". Fixed-position substring helpers answer their input
// unchanged when it is too short.

#include "platform/core/Value.h"
#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
class Image;
}

namespace ui {
class Button;
class ViewController;
class WebView;
enum class ViewTransition;
}

class Utility {
public:
    Utility() = delete;

    // A transient text of the toast view.
    struct Toast {
        enum class Edge { Top, Bottom };
        std::string text;
        Edge edge { Edge::Bottom };
        double offset { 60 };    // points from that edge
        double duration { 1.5 }; // seconds
    };
    using ToastPresenter = std::function<void(const Toast&)>;
    // Installed by the screen layer's toast view; without one, toasts are
    // dropped. An empty function uninstalls.
    static void setToastPresenter(ToastPresenter presenter);
    static void showToast(const Toast& toast);

    // The user defaults "kUserID", "kPhoneNo", "kName"; "" when absent.
    static std::string getUserID();
    static std::string getSelfPhoneNo();
    static std::string getSelfName();

    static std::string getDeviceUID();
    // "CFBundleVersion" of the bundle's Info.plist; "" when missing.
    static std::string getVersion();
    static bool isJailbroken();
    // The device facts: YES unless the hardware model names an iPad or an
    // iPod; the system version as a number ("6.1" is 6.1, unreadable 0).
    static bool isIphoneMachine();
    static double getDeviceSystemVersion();
    // The data folder (any thread): the documents folder, or on a
    // jailbroken device "Document" in the home directory.
    static std::string getDocumentsDirectory();

    // False for no code or "0". Otherwise toasts the message (the localized
    // "CVNET_ERROR_MESSAGE" for none or an empty one) 60 points above the
    // bottom for 1.5 s and answers true.
    static bool hasNetErrorCodeErrorMsg(const std::optional<std::string>& code,
                                        const std::optional<std::string>& message);

    // The value, or "" for a null value.
    static platform::Value nilToEmpty(const platform::Value& value);
    // A new random UUID, 36 characters.
    static std::string generateUuidString();
    // The text without U+2006 (six-per-em space); the input goes to the
    // console log.
    static std::string stringByTrimmingIllegalCharacter(std::string_view text);
    // Only spaces, or nothing at all.
    static bool AllSpaceString(std::string_view text);
    static bool validateEmail(std::string_view text);
    // 6 to 16 ASCII letters, digits or underscores.
    static bool isRightUserCode(std::string_view text);
    // Removes "+86", then "-", "(", ")" and " ".
    static std::string handelTelephoneNumber(std::string_view text);
    // The number part of a "tel:" or "tel://" address: "#" (a URL reader
    // takes what follows it for a fragment), "%" and every byte that cannot
    // stand in an address (space, control, non-ASCII) percent-encoded; the
    // rest, "*" and "+" among it, as it is.
    static std::string telAddressNumber(std::string_view number);

    // Upper-cased pinyin without separators ("张三" -> "ZHANGSAN").
    static std::string pinyinFromChiniseString(std::string_view text);
    static std::string getPinyinFirstLetter(std::string_view text);
    static std::string getPinyinAllFirstLetter(std::string_view text);

    // UTF-8 percent-encoding; only A-Z a-z 0-9 - . _ ~ stay as they are.
    static std::string URLEncodedString(std::string_view text);
    // Nothing for a malformed escape or bytes that are not UTF-8.
    static std::optional<std::string> URLDecodedString(std::string_view text);

    // Milliseconds since 1970 as digits: 1.5 -> "1500".
    static std::string getIntervalDate(double date);
    // "yyyy-MM-dd HH:mm:ss" -> "MM-dd HH:mm" in the current year, else
    // "yyyy-MM-dd".
    static std::string formatDateString(std::string_view text);
    // "yyyy-MM-dd HH:mm:ss" -> "HH:mm" today, else "yyyy-MM-dd".
    static std::string formatDateString2(std::string_view text);
    // Now and now + 1 day as "yyyy-MM-dd HH-mm".
    static std::string tody();
    static std::string tomorrow();
    // "yyyy-MM-ddTHH:mm..." -> "yyyy-MM-dd HH:mm".
    static std::string stringFromUTCString(std::string_view text);
    // The same, or nothing for a text too short to be such a time.
    static std::optional<std::string> dateFromUTCString(std::string_view text);
    static std::optional<double> dateFromString(std::string_view text); // "yyyy-MM-dd"
    static std::string stringFromDate(double date);
    static std::optional<double> dateFromStringFormat(std::string_view text, std::string_view pattern);
    static std::string stringFromDateFormat(double date, std::string_view pattern);
    // "yyyy-MM-dd HH:mm"; nothing when it does not parse.
    static std::optional<double> dateFromSelfString(std::string_view text);
    // "yyyy-MM-dd" of `days` days before now.
    static std::string getDayAgo(int days);
    // "2013-3-5" -> 20130305; 0 for a text that is not three numbers.
    static int changeDateStrToInt(std::string_view text);

    // The bundle folder joined with the name (not checked for existence).
    static std::string pathForResource(std::string_view name);
    static std::string pathForBackgroundImage(std::string_view name);
    static bool isFileExistAtPath(const std::string& path);
    // Full paths of the folder's entries, sorted.
    static std::vector<std::string> getFilenamelistOfPath(const std::string& folder);
    // Names of the folder's entries whose extension is `type` ("jpg"), sorted.
    static std::vector<std::string> getFilenamelistOfTypeFromDirPath(std::string_view type,
                                                                     const std::string& folder);
    // Removes everything inside the folder; the folder stays. Errors are
    // ignored.
    static void removeFills(const std::string& folder);
    // Empties the documents folder (and the data folder on a jailbroken
    // device) and the user defaults. The keychain is not touched; the
    // databases and the log that were open are open again afterwards, on
    // new empty files.
    static void clearAppData();

    // Dials the number that the button shows as its title: loads "tel://"
    // and the number into the web view when the phone can dial, else shows
    // the no-SIM alert. An empty title, or no button or web view, does
    // nothing.
    static void telephoneSomeWithWebView(ui::Button* button, ui::WebView* webView);
    // The alert that says the phone cannot dial: no SIM card found.
    static void showNoSimAlert();

    // Pushes `controller` onto the navigation stack of `from`, or pops the
    // top screen of the stack that `controller` is on, without the stack's
    // own slide: one view animation "View Flip" with the transition and the
    // duration, ease in and out. Nothing when there is no such stack.
    static void pushControllerFromControllerAnimationTransitionDuration(
        std::shared_ptr<ui::ViewController> controller, ui::ViewController& from, ui::ViewTransition transition,
        double duration);
    static void popControllerAnimationTransitionDuration(ui::ViewController& controller,
                                                         ui::ViewTransition transition, double duration);

    // Images; none for no image.
    static std::shared_ptr<gfx::Image> scaleImageToScale(const std::shared_ptr<gfx::Image>& image, double factor);
    static std::shared_ptr<gfx::Image> thumbnailWithImageSize(const std::shared_ptr<gfx::Image>& image, gfx::Size size);
    // The image redrawn into 100 x 100 points.
    static std::shared_ptr<gfx::Image> createRoundedRectImage(const std::shared_ptr<gfx::Image>& image);
    // createRoundedRectImage with its corners clipped round (radius 10 x
    // scale); `size` is not used.
    static std::shared_ptr<gfx::Image> createRoundedRectImageSizeWithScale(const std::shared_ptr<gfx::Image>& image,
                                                                           gfx::Size size, double scale);
    // A grey copy (0.3 R + 0.59 G + 0.11 B) redrawn at `size`.
    static std::shared_ptr<gfx::Image> convertToGrayscaleImage(gfx::Size size, const std::shared_ptr<gfx::Image>& image);
    // A plain image of one colour; components 0..1.
    static std::shared_ptr<gfx::Image> createImageWithRgbRGBA(gfx::Size size, double r, double g, double b, double a);

    // The initialisation vector of encryptUseDESKey.
    static constexpr std::string_view kDESInitialisationVector { "\x01\x02\x03\x04\x05\x06\x07\x08", 8 };
    // DES-CBC with PKCS#7 padding under the first 8 bytes of `key`, in
    // Base64. For the server's protocol only, never for stored data. Nothing
    // for a key shorter than 8 bytes.
    static std::optional<std::string> encryptUseDESKey(std::string_view text, std::string_view key);
};

// True when the network is reachable; otherwise toasts the localized
// "CVNET_ERROR_MESSAGE" for 1.5 s, 70 points below the top when `toastAtTop`,
// else 60 points above the bottom, and answers false.
bool checkNewWork(bool toastAtTop);
