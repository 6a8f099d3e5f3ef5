/*
 * Turns events into masked JSON lines and sends them to memory, the events file and the console.
 * record() takes the mutex, first catches up with the system log, then adds thread and time, so
 * log lines stay ahead of the event that follows them. The methods ending in "Locked" expect the
 * caller to hold the mutex, which is not recursive. Masking happens before an event is stored or
 * written, so all three outputs show the same text.
 */
#include "extension/host/EventLog.h"

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SystemLog.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstdio>
#include <iostream>
#include <sstream>

namespace homescreen {

namespace {
// One flag per thread, false until that thread calls markTelephonyThread().
thread_local bool t_telephony = false;

void maskValue(std::string& text, std::size_t from)
{
    // "token=" up to the next separator of a form or URL.
    while ((from = text.find("token=", from)) != std::string::npos) {
        const std::size_t start = from + 6;
        std::size_t end = text.find_first_of("&\"' \n", start);
        if (end == std::string::npos)
            end = text.size();
        // In "token=abc&x=1" the value spans 6 to 9 and the text becomes "token=***&x=1"; the
        // search resumes at 9, after the stars.
        text.replace(start, end - start, "***");
        from = start + 3;
    }
}
} // namespace

std::string toJsonLine(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

EventLog& EventLog::shared()
{
    static EventLog* log = new EventLog; // lives as long as the process
    return *log;
}

bool EventLog::openFile(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
    m_file = std::fopen(path.c_str(), "w");
    return m_file != nullptr;
}

void EventLog::addSecret(const std::string& secret)
{
    // An empty secret would match at every position, and mask() would insert stars without end.
    if (secret.empty())
        return;
    std::lock_guard lock(m_mutex);
    m_secrets.push_back(secret);
}

std::string EventLog::mask(std::string text) const
{
    for (const std::string& secret : m_secrets) {
        std::size_t at = 0;
        while ((at = text.find(secret, at)) != std::string::npos) {
            text.replace(at, secret.size(), "***");
            // Steps over the stars just written, so a secret made of stars cannot match its own
            // replacement.
            at += 3;
        }
    }
    maskValue(text, 0);
    return text;
}

void EventLog::markTelephonyThread()
{
    t_telephony = true;
}

const char* EventLog::threadName()
{
    if (platform::RunLoop::isMainThread())
        return "main";
    return t_telephony ? "telephony" : "other";
}

void EventLog::followSystemLog()
{
    platform::SystemLog::beginCapture();
    std::lock_guard lock(m_mutex);
    m_followLog = true;
    m_logLines = 0;
}

void EventLog::flushSystemLog()
{
    std::lock_guard lock(m_mutex);
    flushSystemLogLocked();
}

void EventLog::flushSystemLogLocked()
{
    if (!m_followLog)
        return;
    const auto lines = platform::SystemLog::captured();
    // The captured list is read whole and m_logLines counts the lines already recorded: with 3
    // recorded out of 5, only indexes 3 and 4 are added. They carry the thread and time of this
    // flush.
    for (; m_logLines < lines.size(); ++m_logLines) {
        Json::Value event;
        event["event"] = "log";
        event["line"] = lines[m_logLines];
        recordLocked(event);
    }
}

void EventLog::record(Json::Value event)
{
    // While recording is off, system-log lines are not taken over either; they wait for the next
    // flush.
    if (!m_recording.load())
        return;
    std::lock_guard lock(m_mutex);
    flushSystemLogLocked();
    recordLocked(std::move(event));
}

void EventLog::recordLocked(Json::Value event)
{
    event["thread"] = threadName();
    event["t"] = platform::Clock::now() - m_start;
    const std::string line = mask(toJsonLine(event));
    Json::Value masked;
    {
        // Parsed back from the masked line, so that events() and the console never see the
        // unmasked values.
        Json::CharReaderBuilder reader;
        std::string errors;
        std::istringstream in(line);
        Json::parseFromStream(reader, in, &masked, &errors);
    }
    m_events.push_back(masked);
    if (m_file) {
        std::fputs(line.c_str(), m_file);
        std::fputc('\n', m_file);
        // Flushed after each line, so the file keeps it even if the process ends without closing
        // its streams.
        std::fflush(m_file);
    }
    if (m_echo) {
        const std::string text = readable(masked);
        if (!text.empty()) {
            std::cout << text << std::endl;
        }
    }
}

std::vector<Json::Value> EventLog::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

void EventLog::clear()
{
    std::lock_guard lock(m_mutex);
    // The file and the count of system-log lines stay as they are, so old log lines are not
    // recorded again.
    m_events.clear();
}

// Gives an empty text for kinds a person does not follow, and recordLocked() then prints nothing.
std::string EventLog::readable(const Json::Value& event) const
{
    const std::string kind = event["event"].asString();
    if (kind == "disconnect")
        return "blocked: " + (event["number"].isString() ? event["number"].asString() : "(withheld)");
    if (kind == "delivered") {
        std::string text = "delivered: " + event["name"].asString();
        const Json::Value& info = event["userInfo"];
        if (info.isMember("kCTCallStatus"))
            text += " status " + info["kCTCallStatus"].asString();
        if (info.isMember("number"))
            text += " " + info["number"].asString();
        return text;
    }
    if (kind == "view-added") {
        std::string text = "card shown:";
        for (const Json::Value& label : event["texts"])
            text += " \"" + label.asString() + "\"";
        return text;
    }
    if (kind == "alert-shown") {
        if (event["homeScreensOwn"].asBool())
            return "home-screen alert: " + event["message"].asString();
        return "invitation offered: " + event["message"].asString();
    }
    if (kind == "log" && event["line"].asString().find("发送成功") != std::string::npos)
        return "invitation sent";
    if (kind == "launched")
        return "launched";
    if (kind == "expect-failed")
        return "expect failed (line " + event["line"].asString() + "): " + event["text"].asString();
    return {};
}

} // namespace homescreen
