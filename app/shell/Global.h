#pragma once
// Page and date helpers of the screen layer behind one lazily made object
// (Instance, dropped by destroy). The object has no state. Main thread.

#include "platform/graphics/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Global {
public:
    static std::shared_ptr<Global> Instance();
    static void destroy();

    // The status bar's height (0 while hidden), the screen's height below
    // it, and the height of a fresh navigation stack's bar.
    double getStatuBarHeight() const;
    double getViewHeight() const;
    double getNavigationBarHeight() const;

    // An XHTML 1.0 Transitional page whose body, offset by the point
    // ("margin-left:%fpx;margin-top:%fpx"), holds one image with that
    // address; "" for no address. The address is escaped for the attribute.
    std::string getHTMLStringWithGifURLWithPosition(const std::optional<std::string>& address, gfx::Point point) const;

    // As Utility's, pattern "yyyy-MM-dd".
    static std::optional<double> dateFromString(std::string_view text);
    static std::string stringFromDate(double date);
    static std::optional<double> dateFromStringFormat(std::string_view text, std::string_view pattern);
    static std::string stringFromDateFormat(double date, std::string_view pattern);
    // "yyyyMMdd" + one separator + rest -> "yyyy-MM-dd rest"; a text shorter
    // than 9 characters comes back unchanged.
    static std::string stringDateFromString(std::string_view text);
};
