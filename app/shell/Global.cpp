/*
 * Hands out one lazily made helper object for page text, dates and bar heights. The date calls go
 * straight to Utility, except stringDateFromString, which only cuts and rejoins text. The heights
 * are read from the user interface at each call, so nothing here goes stale.
 */
#include "app/shell/Global.h"

#include "app/shell/SharedSingleton.h"
#include "app/shell/Utility.h"
#include "platform/text/HtmlText.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <cstdio>

namespace {

SharedSingleton<Global>& globalInstance()
{
    static SharedSingleton<Global> instance;
    return instance;
}

} // namespace

std::shared_ptr<Global> Global::Instance()
{
    return globalInstance().get();
}

void Global::destroy()
{
    globalInstance().reset();
}

std::string Global::getHTMLStringWithGifURLWithPosition(const std::optional<std::string>& address,
                                                        gfx::Point point) const
{
    if (!address)
        return {};
    // "%f" writes six decimals, so x = 10 becomes "margin-left:10.000000px". snprintf stops at the
    // array's size, so very large coordinates shorten the style text instead of overrunning it.
    char margins[128];
    std::snprintf(margins, sizeof margins, "margin-left:%fpx;margin-top:%fpx", point.x, point.y);
    return std::string("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
                       "</head><body style=\"")
        + margins + "\"><img src=\"" + platform::text::escapedHtml(*address) + "\" /></body></html>";
}

std::optional<double> Global::dateFromString(std::string_view text)
{
    return Utility::dateFromString(text);
}

std::string Global::stringFromDate(double date)
{
    return Utility::stringFromDate(date);
}

std::optional<double> Global::dateFromStringFormat(std::string_view text, std::string_view pattern)
{
    return Utility::dateFromStringFormat(text, pattern);
}

std::string Global::stringFromDateFormat(double date, std::string_view pattern)
{
    return Utility::stringFromDateFormat(date, pattern);
}

std::string Global::stringDateFromString(std::string_view text)
{
    using platform::text::substringUtf16;
    const std::size_t length = platform::text::utf16Length(text);
    // Counted in UTF-16 units, and the digits are not checked. "20240105 12:30" gives "2024-01-05
    // 12:30": the unit at index 8 is dropped whatever it is, and a space takes its place.
    if (length < 9)
        return std::string(text);
    return substringUtf16(text, 0, 4) + "-" + substringUtf16(text, 4, 2) + "-" + substringUtf16(text, 6, 2) + " "
        + substringUtf16(text, 9, length - 9);
}

double Global::getStatuBarHeight() const
{
    return ui::Application::shared().statusBarFrame().height();
}

double Global::getViewHeight() const
{
    return ui::Screen::main().bounds().height() - getStatuBarHeight();
}

double Global::getNavigationBarHeight() const
{
    // The controller is a temporary that lives until the end of this statement, long enough for
    // its bar's height to be read.
    return std::make_shared<ui::NavigationController>()->navigationBar().frame().height();
}
