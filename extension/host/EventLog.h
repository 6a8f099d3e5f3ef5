#pragma once
// The host's record of what happened, for tests and for a person: one JSON
// object per line in the events file (when one is given) and one readable
// line on standard output for the outcomes a person follows (blocked,
// delivered, card shown, invitation offered, invitation sent). Each event
// carries the clock's seconds since the host started ("t") and the thread it
// happened on ("main", "telephony" or "other"). Every text that holds the
// token shows "***" in its place. Any thread.

#include <json/value.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace homescreen {

class EventLog {
public:
    static EventLog& shared();

    // False when the file cannot be opened for writing.
    bool openFile(const std::string& path);
    void setEcho(bool echo) { m_echo = echo; }
    // Off: record() keeps and writes nothing (for measuring).
    void setRecording(bool recording) { m_recording = recording; }
    bool isRecording() const { return m_recording.load(); }
    void setStartTime(double seconds) { m_start = seconds; }
    // A secret that never appears in the log or on the console.
    void addSecret(const std::string& secret);

    // From now on each line of the system log is recorded as a "log" event,
    // ahead of the next event recorded after it was written.
    void followSystemLog();
    // Records the system-log lines written since the last event.
    void flushSystemLog();

    // `event` needs a member "event" naming its kind.
    void record(Json::Value event);
    // Every event recorded so far.
    std::vector<Json::Value> events() const;
    void clear();

    // Replaces every secret and every "token=<value>" in `text`.
    std::string mask(std::string text) const;

    // The calling thread counts as the telephony thread from now on.
    static void markTelephonyThread();
    static const char* threadName();

private:
    EventLog() = default;
    std::string readable(const Json::Value& event) const;
    void recordLocked(Json::Value event);
    void flushSystemLogLocked();

    mutable std::mutex m_mutex;
    std::FILE* m_file { nullptr };
    bool m_echo { false };
    std::atomic<bool> m_recording { true };
    double m_start { 0 };
    std::vector<std::string> m_secrets;
    std::vector<Json::Value> m_events;
    bool m_followLog { false };
    std::size_t m_logLines { 0 };
};

// The compact one-line JSON text of `value`, UTF-8 as it is.
std::string toJsonLine(const Json::Value& value);

} // namespace homescreen
