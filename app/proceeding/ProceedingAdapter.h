#pragma once
// The screens' way into the event service and the receiver of its answers:
// it forwards the restore, the read receipt and the download information,
// stores received events with their members in the event tables, mirrors
// each new event into the phone's calendar and posts notifications. Main
// thread only.
//
// Notifications (user-info values are texts, integers in decimal):
//   "EVENT_READ_NOTIFICATION"          iErrorCode, strErrorMsg
//   "EVENT_RESTORE_NOTIFICATION_PLUG"  iErrorCode, strErrorMsg, result_code,
//       EventRestoreResponseCurrentCount (records of this page),
//       EventRestoreResponseCount (the server's total), EventRestoreCount
//   "APPDOWNLOADAPP_NOTIFICATION"      iErrorCode, strErrorMsg, return_code,
//       timeaspn, uid, downloadversion, desc, downloadimg, downloadurl,
//       downloadphone, downloademail
//
// A restore is started by its caller: restoreFinished = false,
// initRestoreCount(), then eventRestore with the 90-day window, count 20 and
// since_id -1. Each answer stores its page and asks for the next one until
// the total is reached, an error or result code ends it, or a page brings
// nothing new (no records, or no id above the since_id just asked with).

#include "logic/proceeding/IProceeding.h"

class ProceedingAdapter : public IProceedingCallback {
public:
    static constexpr const char* kReadNotification = "EVENT_READ_NOTIFICATION";
    static constexpr const char* kRestoreNotification = "EVENT_RESTORE_NOTIFICATION_PLUG";
    static constexpr const char* kDownloadNotification = "APPDOWNLOADAPP_NOTIFICATION";
    static constexpr int kRestorePageSize = 20;
    static constexpr int kRestoreDays = 90;

    // Made on the first call with the module manager's IProceeding; never freed.
    static ProceedingAdapter* sharedProceedingAdapter();
    // Drops the shared adapter (the module manager was reset). Tests only.
    static void resetForTesting();

    explicit ProceedingAdapter(IProceeding* module);

    // Each sends through the module with this adapter as callback.
    ICommand* eventRestore(const IProceeding::EvnetRestoreRequestStruct& request);
    ICommand* evnetSureRead(const IProceeding::EvnetSureReadRequestStruct& request);
    ICommand* appDownloadApp(const IProceeding::AppDownloadAppRequestStruct& request);

    void initRestoreCount() { restoredCount = 0; }
    // The request of a restore page: the 90 days up to today.
    static IProceeding::EvnetRestoreRequestStruct restoreRequest(int sinceId);

    void eventAddCallback(const int&, const std::string&, const EventsResponseStruct&) override {}
    void eventUpdateCallback(const int&, const std::string&, const EventsResponseStruct&) override {}
    void eventDeleteCallback(const int&, const std::string&, const EventDeleteResponseStruct&) override {}
    void getDetailByUmidCallback(const int&, const std::string&, const GetDetailByUmidResponseStruct&) override {}
    void eventReadCallback(const int& code, const std::string& msg,
                           const std::list<EventReadResponseStruct>& events) override;
    void eventBackupCallback(const int&, const std::string&, const EventBackupResponseStruct&) override {}
    void eventRestoreCallback(const int& code, const std::string& msg,
                              const EventRestoreResponseStruct& response) override;
    void evnetSureReadCallback(const int&, const std::string&, const EvnetSureReadResponseStruct&) override {}
    void confirmAcceptCallback(const int&, const std::string&, const EventConfirmAcceptResponseStruct&) override {}
    void appDownloadAppCallback(const int& code, const std::string& msg,
                                const AppDownloadAppResponseStruct& response) override;

    // Stores one event with its members and its calendar event unless a row
    // with its id exists. `fromRestore`: done is judged by the end, else by
    // the start.
    static void storeEvent(const EventReadResponseStruct& event, bool fromRestore);

    int restoredCount { 0 };
    int restoreTotal { 0 };
    bool restoreFinished { true };

private:
    static ProceedingAdapter* s_pProceedingAdapter;

    IProceeding* module { nullptr }; // the module manager's; not owned
    int m_lastSinceId { -1 }; // of the last restore request sent
};
