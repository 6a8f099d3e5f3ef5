/*
 * Turns the answers to three kinds of notice requests into notifications. Contacts and commit
 * requests pass through track, which files the sent bytes under the command's key, and their
 * callbacks first offer the answer to repeatAfterNetworkError, which may send those bytes again
 * and end the callback there. An answer that gets further has its entry deleted, then meets the
 * expiry check, and is posted last. Broadcast requests skip the table, and their callback writes
 * to the announcement store before posting.
 */
#include "app/notify/AnnouncementAdapter.h"

#include "app/shell/UserInfo.h"
#include "app/notify/AnnouncementsDataHandle.h"
#include "app/notify/BroadcastModel.h"
#include "app/shell/AppDelegateHooks.h"
#include "logic/command/ManagerModule.h"
#include "platform/storage/UserDefaults.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <type_traits>

AnnouncementAdapter* AnnouncementAdapter::s_pAnnouncementAdapter = nullptr;

namespace {

// Contacts and commit answers carry their result code as text; the broadcast answer has a number
// and is compared with 2 directly.
constexpr const char* kExpiredResult = "2";

// The read flag of a read-status text: after white space, an optional sign
// and zeros, it starts with Y, y, T, t or a digit 1-9.
bool readFlagOf(const std::string& status)
{
    // For example, " +01" skips the space, the sign and the zero and is true at '1', while "00"
    // runs to the end and is false, as is "N". The cast to unsigned char is needed because isspace
    // is undefined for negative values.
    std::size_t at = 0;
    while (at < status.size() && std::isspace(static_cast<unsigned char>(status[at])))
        ++at;
    if (at < status.size() && (status[at] == '+' || status[at] == '-'))
        ++at;
    while (at < status.size() && status[at] == '0')
        ++at;
    if (at == status.size())
        return false;
    const char c = status[at];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Builds the five entries that the broadcast and contacts notifications share; each callback then
// adds its own. The commit notification uses other key names and does not come through here.
platform::Dictionary resultInfo(int code, const std::string& message, std::string_view resultCode,
                                const std::string& description, const std::string& userId)
{
    platform::Dictionary info;
    setUserInfoNumber(info, "errorCode", code);
    setUserInfoText(info, "strErrorMsg", message);
    setUserInfoText(info, "result_code", resultCode);
    setUserInfoText(info, "desc", description);
    setUserInfoText(info, "userid", userId);
    return info;
}

} // namespace

AnnouncementAdapter* AnnouncementAdapter::sharedAnnouncementAdapter()
{
    // INotify is fetched only when the adapter is made, so a changed module manager is not noticed
    // until resetForTesting drops the adapter.
    if (!s_pAnnouncementAdapter)
        s_pAnnouncementAdapter = new AnnouncementAdapter(ManagerModule::sharedManagerModule()->getINotifyInstance());
    return s_pAnnouncementAdapter;
}

void AnnouncementAdapter::resetForTesting()
{
    // Requests are sent with the adapter as their callback, so none may be waiting for an answer,
    // and pointers handed out earlier are no longer valid.
    delete s_pAnnouncementAdapter;
    s_pAnnouncementAdapter = nullptr;
}

AnnouncementAdapter::AnnouncementAdapter(INotify* notify)
    : notify(notify)
{
}

template <class Request>
void AnnouncementAdapter::track(ICommand* command, const Request& request, const ICommand* previous)
{
    // Request bytes are copied with memcpy, which would break a member such as std::string that
    // owns memory. A pointer in a request is copied as a pointer, so what it points to must last
    // until the final answer.
    static_assert(std::is_trivially_copyable_v<Request>, "the table keeps a byte copy");
    if (!command)
        return;
    // A repeat must not go through addCommand, which would give it a fresh kAttempts and let a
    // lasting network error repeat the request again and again.
    if (previous)
        FixedCommand(previous, command);
    else
        addCommand(command, &request, sizeof request, kAttempts);
}

// Request cannot be deduced and is named by the caller; it must be the type that track stored for
// this command, since the bytes are read back as that type. False means the caller has to finish
// the answer itself.
template <class Request, class Send>
bool AnnouncementAdapter::repeatAfterNetworkError(int code, const ICommand* command, Send send)
{
    if (!IsNetworkError(code) || !ValidCommandContinue(command))
        return false;
    const void* saved = getCommandParam(command);
    // Without stored bytes there is nothing to send, so the error is reported as final.
    if (!saved) {
        deleteCommand(command);
        return false;
    }
    // A local copy is needed because `saved` points at the table's bytes, and sending calls track,
    // which changes the table.
    Request copy;
    std::memcpy(static_cast<void*>(&copy), saved, sizeof copy);
    send(copy, command);
    // Comes after the send, whose track call needs the old command's entry to move it to the new
    // key.
    deleteCommand(command);
    return true;
}

ICommand* AnnouncementAdapter::getBroadcast(const INotify::GetBroadcastRequestStruct& request, const ICommand*)
{
    // Announcements are never repeated, so nothing is listed.
    return notify->getBroadcast(this, request);
}

ICommand* AnnouncementAdapter::getPublicContacts(const INotify::GetPublicContractsRequestStruct& request,
                                                 const ICommand* previous)
{
    ICommand* command = notify->getPublicContractList(this, request);
    // The command is the table key and is known only once INotify returns it, so the entry is made
    // after sending.
    track(command, request, previous);
    return command;
}

ICommand* AnnouncementAdapter::commitPublicRes(const INotify::CommitPublicResRequestStruct& request,
                                               const ICommand* previous)
{
    ICommand* command = notify->commitPublicRes(this, request);
    track(command, request, previous);
    return command;
}

void AnnouncementAdapter::getBroadcastCallback(const int& code, const std::string& message,
                                               const GetBroadcastResponseStruct& response, const ICommand*)
{
    if (response.resultCode == 2) {
        AppDelegateHooks::signInExpired();
        return;
    }
    platform::Dictionary info = resultInfo(code, message, std::to_string(response.resultCode), response.description,
                                           response.userId);
    // One text serves the notification and every model in the list, so they carry the same
    // timestamp.
    const std::string timestamp = std::to_string(response.timestamp);
    setUserInfoText(info, "timestamp", timestamp);

    platform::Array list;
    for (const auto& broadcast : response.broadcasts) {
        auto model = std::make_shared<BroadcastModel>();
        model->strBroadDate = broadcast.date;
        model->strBroadDesc = broadcast.description;
        model->strBroadFrom = broadcast.from;
        model->strBroadHref = broadcast.link;
        model->strBroadID = broadcast.id;
        model->strBroadKind = broadcast.kind;
        model->strBroadTitle = broadcast.title;
        model->strBroadReadStatus = broadcast.readStatus;
        model->strTimeaspn = timestamp;
        const bool readFlag = readFlagOf(broadcast.readStatus);
        list.push_back(model);

        // A new one is stored unread, then takes the server's read state like a known one.
        if (!AnnouncementsDataHandle::isExistAnnouncements(model->strBroadID))
            AnnouncementsDataHandle::insertAnnouncements(*model);
        // Asked again instead of assumed, so an announcement whose insert did not take is not
        // updated.
        if (AnnouncementsDataHandle::isExistAnnouncements(model->strBroadID))
            AnnouncementsDataHandle::updateAnnouncementReadFlagReadFlag(model->strBroadID, readFlag);
    }
    // Set even when the answer has no broadcasts, so observers find an empty list, not a missing
    // key.
    info["broadcastList"] = std::move(list);
    postUserInfo(kAnnouncementNotification, std::move(info));
}

void AnnouncementAdapter::getPublicContactsCallback(const int& code, const std::string& message,
                                                    const GetPublicContactsResponseStruct& response,
                                                    const ICommand* command)
{
    // Passes the failed command as `previous`, which makes track move the entry instead of listing
    // a new one.
    const auto resend = [this](const INotify::GetPublicContractsRequestStruct& copy, const ICommand* failed) {
        getPublicContacts(copy, failed);
    };
    if (repeatAfterNetworkError<INotify::GetPublicContractsRequestStruct>(code, command, resend))
        return;
    // Comes before the expiry check, so that the early return there does not leave an entry
    // behind.
    deleteCommand(command);
    if (response.resultCode == kExpiredResult) {
        AppDelegateHooks::signInExpired();
        return;
    }

    platform::Dictionary info = resultInfo(code, message, response.resultCode, response.description, response.userId);
    setUserInfoText(info, "timeaspn", response.timestamp);
    // An empty timestamp does not overwrite the one stored by an earlier answer.
    if (!response.timestamp.empty()) {
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(response.timestamp, kResourcesTimestampKey);
        defaults.synchronize();
    }

    platform::Array contacts;
    for (const auto& contact : response.contacts) {
        platform::Dictionary entry;
        setUserInfoText(entry, "title", contact.title);
        setUserInfoText(entry, "desc", contact.desc);
        setUserInfoText(entry, "phone_number", contact.phoneNumber);
        setUserInfoText(entry, "phone_number1", contact.phoneNumber1);
        setUserInfoText(entry, "phone_number2", contact.phoneNumber2);
        setUserInfoText(entry, "phone_number3", contact.phoneNumber3);
        setUserInfoText(entry, "phone_number4", contact.phoneNumber4);
        setUserInfoText(entry, "mail", contact.mail);
        contacts.push_back(std::move(entry));
    }
    info["contacts"] = std::move(contacts);
    postUserInfo(kPublicContactsNotification, std::move(info));
}

void AnnouncementAdapter::commitPublicResCallback(const int& code, const std::string& message,
                                                  const CommitPublicResResponseStruct& response,
                                                  const ICommand* command)
{
    const auto resend = [this](const INotify::CommitPublicResRequestStruct& copy, const ICommand* failed) {
        commitPublicRes(copy, failed);
    };
    if (repeatAfterNetworkError<INotify::CommitPublicResRequestStruct>(code, command, resend))
        return;
    deleteCommand(command);
    if (response.resultCode == kExpiredResult) {
        AppDelegateHooks::signInExpired();
        return;
    }
    // Observers go by iErrorCode alone, so a resource the server refused
    // (or answered without a result code) must not read as a success there:
    // its result code stands in for the exchange's 0 (-1 when it has none).
    int errorCode = code;
    if (errorCode == 0 && response.resultCode != "0") {
        // Stays -1 unless the whole code reads as a nonzero number: "5" gives 5, while an empty
        // text, "5x", "00" or a number too large for int gives -1. An exchange error that is
        // already nonzero is never replaced.
        errorCode = -1;
        int parsed = 0;
        const char* end = response.resultCode.data() + response.resultCode.size();
        // from_chars stops at the first character that does not fit, so at == end is what rejects
        // a text with a tail.
        if (const auto [at, error] = std::from_chars(response.resultCode.data(), end, parsed);
            error == std::errc() && at == end && parsed != 0)
            errorCode = parsed;
    }
    platform::Dictionary info;
    setUserInfoNumber(info, "iErrorCode", errorCode);
    setUserInfoText(info, "StrErrorMsg", message);
    postUserInfo(kCommitNotification, std::move(info));
}
