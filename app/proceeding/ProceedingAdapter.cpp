/*
 * Sends event requests through the IProceeding module and handles the answers, which come back to
 * the same object. New and restored events both end in storeEvent(), which writes the event, its
 * members and a calendar entry, and a notification then tells the screens. A restore runs as a
 * chain in which an answer may send the request for the next page; m_lastSinceId, restoredCount
 * and restoreFinished carry its state from one answer to the next.
 */
#include "app/proceeding/ProceedingAdapter.h"

#include "app/proceeding/ProceedingDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "logic/command/ManagerModule.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"

#include <algorithm>
#include <cstdlib>

ProceedingAdapter* ProceedingAdapter::s_pProceedingAdapter = nullptr;

// The module pointer is taken once, at the first call. When the module manager is reset, this
// adapter has to be dropped too, or it would go on using the old pointer.
ProceedingAdapter* ProceedingAdapter::sharedProceedingAdapter()
{
    if (!s_pProceedingAdapter)
        s_pProceedingAdapter = new ProceedingAdapter(ManagerModule::sharedManagerModule()->getIProceedingInstance());
    return s_pProceedingAdapter;
}

void ProceedingAdapter::resetForTesting()
{
    delete s_pProceedingAdapter;
    s_pProceedingAdapter = nullptr;
}

ProceedingAdapter::ProceedingAdapter(IProceeding* module)
    : module(module)
{
}

// Keeps the id before sending, because the answer is judged against it: a page with no higher id
// ends the restore. Without a module nothing is sent and the result is null.
ICommand* ProceedingAdapter::eventRestore(const IProceeding::EvnetRestoreRequestStruct& request)
{
    m_lastSinceId = request.since_id;
    return module ? module->eventRestore(this, request) : nullptr;
}

ICommand* ProceedingAdapter::evnetSureRead(const IProceeding::EvnetSureReadRequestStruct& request)
{
    return module ? module->evnetSureRead(this, request) : nullptr;
}

ICommand* ProceedingAdapter::appDownloadApp(const IProceeding::AppDownloadAppRequestStruct& request)
{
    return module ? module->appDownloadApp(this, request) : nullptr;
}

IProceeding::EvnetRestoreRequestStruct ProceedingAdapter::restoreRequest(int sinceId)
{
    IProceeding::EvnetRestoreRequestStruct request;
    request.from_time = Utility::getDayAgo(kRestoreDays);
    request.to_time = Utility::stringFromDate(platform::Clock::now());
    request.count = kRestorePageSize;
    request.since_id = sinceId;
    return request;
}

void ProceedingAdapter::storeEvent(const EventReadResponseStruct& event, bool fromRestore)
{
    const int eventId = static_cast<int>(storedInteger(event.event_id));
    // A known id ends the work here, so an event received twice gets no second row, no second set
    // of members and no second calendar entry.
    if (ProceedingDataHandle::isExistProceedingWithEvent_id(eventId))
        return;

    const std::string position = event.position.empty() ? "无" : event.position;
    const std::string start = Utility::stringFromUTCString(event.start_time);
    const std::string end = Utility::stringFromUTCString(event.end_time);
    const std::string lastRead = Utility::stringFromUTCString(event.last_read_time);
    const std::string lastModify = Utility::stringFromUTCString(event.last_modify_time);

    const auto startDate = Utility::dateFromSelfString(start);
    const auto endDate = Utility::dateFromSelfString(end);
    // An event from 10:00 to 11:00 that arrives at 10:30 is done if it comes as a new one, since
    // its start has passed, but open if it is restored, since its end has not. A time that does
    // not parse leaves it open.
    const auto& judged = fromRestore ? endDate : startDate;
    const short doned = judged && *judged < platform::Clock::now() ? 1 : 0;

    // A time that does not parse gives no calendar event.
    std::string identifier;
    // The calendar entry comes before the row because the row stores its identifier, by which the
    // entry can be deleted later. Without an entry the identifier stays empty and the row is still
    // written.
    if (startDate && endDate)
        identifier = ShortcutHandle::shareShortcutHandle()
                         ->addEventMyLocationSetStartDateSetEndDateSetAllDaySetNotesSetRepeatSetDaysOfWeekSetTime(
                             event.title, position, *startDate, *endDate, false, event.desc_text, event.repeat, {},
                             "1");

    ProceedingDataHandle::insertWithID(eventId, event.event_uuid, event.title, position, event.type, event.repeat,
                                       static_cast<short>(event.repeate_count),
                                       static_cast<int>(storedInteger(event.remind)), start, end, event.desc_text,
                                       lastRead, lastModify, static_cast<int>(storedInteger(event.c_event_id)),
                                       event.client_mess_id, static_cast<short>(event.is_read), doned,
                                       static_cast<short>(storedInteger(event.status)), identifier);

    const auto& persons = event.multi_persons;
    // The sponsor is stored with type 0 and the members with type 1;
    // ProceedingDataHandle::getProcedind() finds the sponsor by that 0. The user's own number is
    // skipped among the members but kept as sponsor.
    ProceedingDataHandle::insertMemberWithID(eventId, 0, 0, persons.sponsor.number, persons.sponsor.display_name,
                                             event.client_mess_id);
    const std::string self = Utility::getSelfPhoneNo();
    for (const auto& member : persons.members)
        if (member.number != self)
            ProceedingDataHandle::insertMemberWithID(eventId, 0, 1, member.number, member.display_name,
                                                     event.client_mess_id);
}

void ProceedingAdapter::eventReadCallback(const int& code, const std::string& msg,
                                          const std::list<EventReadResponseStruct>& events)
{
    for (const auto& event : events) {
        IProceeding::EvnetSureReadRequestStruct receipt;
        // The receipt goes out before the duplicate check in storeEvent(), so an event that is
        // already stored is confirmed as well.
        receipt.event_uuid = event.event_uuid;
        evnetSureRead(receipt);
        storeEvent(event, false);
    }
    postUserInfo(kReadNotification, errorUserInfo(code, msg));
}

void ProceedingAdapter::eventRestoreCallback(const int& code, const std::string& msg,
                                             const EventRestoreResponseStruct& response)
{
    // Starts at 0, which is above the first since_id of -1. An empty first page would therefore
    // look like progress, and the test for records == 0 below is what ends the restore.
    long long largest = 0;
    int records = 0;
    for (const auto& event : response.event) {
        RAVO_LOG_DEBUG_FILE_ONLY("/n/nevent_id:%s/n", event.event_id.c_str());
        for (const auto& member : event.multi_persons.members)
            RAVO_LOG_DEBUG_FILE_ONLY("name2:%s", member.display_name.c_str());
        largest = std::max(largest, storedInteger(event.event_id));
        storeEvent(event, true);
        ++records;
    }
    restoreTotal = response.count;
    restoredCount += records;

    // With a total of 45 and pages of 20, 20 and 5, restoredCount goes 20, 40, 45 and the third
    // answer finishes. Records that storeEvent() skipped count too, because the total is the
    // server's.
    if (code != 0 || response.result_code != 0 || restoredCount >= restoreTotal) {
        restoreFinished = true;
    } else if (records == 0 || largest <= m_lastSinceId) {
        // Nothing new: asking again would bring the same page.
        restoreFinished = true;
    } else {
        restoreFinished = false;
        eventRestore(restoreRequest(static_cast<int>(largest)));
    }

    // Posted for each page, also while more are due; restoreFinished tells a listener which case
    // it is.
    platform::Dictionary info = errorUserInfo(code, msg);
    setUserInfoNumber(info, "result_code", response.result_code);
    setUserInfoNumber(info, "EventRestoreResponseCurrentCount", records);
    setUserInfoNumber(info, "EventRestoreResponseCount", response.count);
    setUserInfoNumber(info, "EventRestoreCount", restoredCount);
    postUserInfo(kRestoreNotification, std::move(info));
}

void ProceedingAdapter::appDownloadAppCallback(const int& code, const std::string& msg,
                                               const AppDownloadAppResponseStruct& response)
{
    platform::Dictionary info = errorUserInfo(code, msg);
    // The response's result_code travels under the key return_code here, unlike in the restore
    // notification.
    setUserInfoNumber(info, "return_code", response.result_code);
    setUserInfoNumber(info, "timeaspn", response.timeaspn);
    setUserInfoNumber(info, "uid", response.uid);
    setUserInfoText(info, "downloadversion", response.downloadversion);
    setUserInfoText(info, "desc", response.desc);
    setUserInfoText(info, "downloadimg", response.downloadimg);
    setUserInfoText(info, "downloadurl", response.downloadurl);
    setUserInfoText(info, "downloadphone", response.downloadphone);
    setUserInfoText(info, "downloademail", response.downloademail);
    postUserInfo(kDownloadNotification, std::move(info));
}
