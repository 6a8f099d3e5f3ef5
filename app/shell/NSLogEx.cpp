/*
 * Builds one text line from a printf-style call and sends it to standard output and to
 * ConsoleBuffer. Formatting, cutting and writing run on the calling thread; only the buffer append
 * may be posted to the main loop. Lines from other threads can therefore stand in another order in
 * the buffer than on standard output.
 */
#include "app/shell/NSLogEx.h"

#include "app/shell/ConsoleBuffer.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/text/DateFormatter.h"
#include "platform/text/Utf8.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string formatMessage(const char* format, va_list args)
{
    if (!format)
        return {};
    va_list copy;
    // The measuring pass uses up its va_list, so it runs on a copy and leaves args for the real
    // write.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

void appendToConsole(std::string line)
{
    if (platform::RunLoop::isMainThread()) {
        ConsoleBuffer::shareSingleton().appendMsg(line);
        return;
    }
    // The closure owns the line, since the logging call may have returned before the main loop
    // runs it.
    platform::RunLoop::main().post(
        [line = std::move(line)] { ConsoleBuffer::shareSingleton().appendMsg(line); });
}

constexpr std::size_t kMaxMessageUnits = 1000;

std::string_view fileNameOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string cutMessage(std::string_view message)
{
    // A message of exactly 1000 units stays whole; one of 1001 becomes 1000 plus the dots.
    if (platform::text::utf16Length(message) <= kMaxMessageUnits)
        return std::string(message);
    return platform::text::cutToUtf16Units(message, kMaxMessageUnits) + "...";
}

std::string formatLine(std::string_view time, std::string_view path, int line, std::string_view function,
                       std::string_view message)
{
    std::string text;
    // The 24 covers 7 fixed characters, up to 11 for the line number and 3 for the dots.
    text.reserve(time.size() + path.size() + function.size() + message.size() + 24);
    text.append(time).append(" [").append(fileNameOf(path)).append(":").append(std::to_string(line));
    text.append(" ").append(function).append("] ").append(cutMessage(message)).append("\n");
    return text;
}

} // namespace

std::string getDataTime()
{
    // Making an ICU formatter costs more than a whole log line, so each thread
    // keeps one and makes it again only when TZ changes, so that a change of
    // the time zone still shows at once.
    thread_local std::optional<std::string> zone;
    thread_local std::optional<platform::text::DateFormatter> formatter;
    const char* tz = std::getenv("TZ");
    std::optional<std::string> now = tz ? std::optional<std::string>(tz) : std::nullopt;
    // With TZ unset, now equals the initial zone, so the first call needs the formatter test.
    if (!formatter || now != zone) {
        formatter.emplace("yyyy-MM-dd HH:mm:SS");
        zone = std::move(now);
    }
    return formatter->format(platform::Clock::now());
}

void NSLogEx(const char* file, const char* function, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = formatMessage(format, args);
    va_end(args);

    std::string text = formatLine(getDataTime(), file ? file : "", line, function ? function : "", message);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    // Moves the text away, so it must come after the write.
    appendToConsole(std::move(text));
}
