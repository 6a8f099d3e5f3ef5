#pragma once
// The phone's own call log, read on a jailbroken phone at every activation:
// the list of calls (newest first, every column as text), the missed calls
// counted since the call records tab was last opened, and the frequently
// called numbers of "FavoriteContacts". The log belongs to the phone: it is
// opened read-only inside the device root and never created or written.
// Main thread only, except the creation of the shared instance.

#include "app/contacts/CallHistoryModels.h"
#include "platform/graphics/Color.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One row of the phone's table "call": column name -> value as text.
using CallRecord = std::map<std::string, std::string>;
using CallRecordList = std::vector<CallRecord>;

class CallHistoryDelegate {
public:
    virtual ~CallHistoryDelegate() = default;
    // The frequently-called table may have changed.
    virtual void refreshFavoriteContacts() = 0;
};

class TalkRecordHandle {
public:
    static constexpr const char* kCallHistoryPath = "/var/wireless/Library/CallHistory/call_history.db";
    static constexpr const char* kTimestampKey = "CallHistoryTimestamp";
    static constexpr const char* kUnacceptCallNotification = "kNOTY_UPDATE_UNACCEPT_CALL_POP_NUM";

    // Made on first use under a lock; lives for the process.
    static std::shared_ptr<TalkRecordHandle> shareTalkRecordHandle();
    // Tests only: the next shareTalkRecordHandle makes a new reader.
    static void resetSharedForTesting();

    // The read flag starts as the jailbreak test of the device root.
    TalkRecordHandle();
    TalkRecordHandle(const TalkRecordHandle&) = delete;
    TalkRecordHandle& operator=(const TalkRecordHandle&) = delete;

    static bool isJailbroken();

    // Reads the log when the read flag is set.
    void reloadCallLogs();
    void readCallLogs();
    // Adds the calls newer than the stored timestamp to "FavoriteContacts"
    // (one transaction), then tells the delegate.
    void favoriteContacts();
    void setHaveReadUnaccept() { m_iUnreadCount = 0; }

    bool bCanReadTalkRecord() const { return m_bCanReadTalkRecord; }
    // The list itself; null before the first read.
    const std::shared_ptr<CallRecordList>& callRecords() const { return m_dataArray; }
    std::int32_t unreadCount() const { return m_iUnreadCount; }

    std::shared_ptr<CallHistoryDelegate> callHistoryDelegate() const { return m_callHistoryDelegate.lock(); }
    // Not owned: the favourites view goes when its screen goes.
    void setCallHistoryDelegate(std::weak_ptr<CallHistoryDelegate> delegate)
    {
        m_callHistoryDelegate = std::move(delegate);
    }

    // Walks the device root's "private" folder (links not followed) for a
    // readable call-history database; each one found sets the read flag and
    // reads the log.
    void checkReadTalkRecord();
    // "yyyy-MM-dd HH:mm", missing fields from now; nothing when unreadable.
    static std::optional<platform::Date> dateFromSelfString(std::string_view text);
    // The caller from the phone's address book; null when no contact has
    // exactly this number.
    static std::shared_ptr<callHistoryPersonInfor> handelLocalAdressBook(const std::string& number);

private:
    std::shared_ptr<CallRecordList> m_dataArray;
    std::int32_t m_iUnreadCount { 0 };
    bool m_bCanReadTalkRecord { false };
    std::weak_ptr<CallHistoryDelegate> m_callHistoryDelegate;
};

// The integer a call record's text stands for: a leading decimal integer
// after spaces, 0 for anything else.
std::int64_t callRecordInteger(std::string_view text);

// Seconds since 1970-01-01 UTC, from a text or a number.
platform::Date timestamp2NSDate(std::string_view seconds);
platform::Date timestamp2NSDate(double seconds);
// "MM-dd HH:mm" in the current time zone.
std::string timestamp2String(std::string_view seconds);
std::string timestamp2String(double seconds);
// The direction and outcome icon of a call: "incoming_icon.png",
// "missed_icon.png", "call_out_icon.png" or "" for an unknown kind.
std::string codeToStatusImageName(std::uint32_t flags, std::int32_t duration);
// Red for a missed call, black otherwise.
gfx::Color codeToColor(std::uint32_t flags, std::int32_t duration);
