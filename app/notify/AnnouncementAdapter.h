#pragma once
// The process-wide adapter of the notice service. It sends announcements,
// public-contacts requests and resource commits through INotify, stores new
// announcements and their read flags, repeats a public-contacts request or a
// commit once after a network error (its ACKBase table holds a byte copy of
// the request from the first attempt until the final answer), and posts each
// final result on the default centre. Result code 2 (expired sign-in) posts
// nothing and calls the application delegate's tipsRegistration. Main thread
// only.
//
// Notifications:
//   "annoucement_notification"        errorCode, strErrorMsg, result_code, desc,
//                                     userid, timestamp, broadcastList (BroadcastModel)
//   "GETPUBLICCONTACTS_NOTIFICATION"  errorCode, strErrorMsg, result_code, desc,
//                                     userid, timeaspn, contacts (dictionaries of
//                                     title, desc, phone_number, phone_number1..4, mail)
//   "commitPublicRes_NOTIFICATION"    iErrorCode, StrErrorMsg

#include "logic/command/ACKBase.h"
#include "logic/notify/INotify.h"
#include "logic/notify/INotifyCallback.h"

class AnnouncementAdapter : public INotifyCallback, public ACKBase {
public:
    static constexpr const char* kAnnouncementNotification = "annoucement_notification";
    static constexpr const char* kPublicContactsNotification = "GETPUBLICCONTACTS_NOTIFICATION";
    static constexpr const char* kCommitNotification = "commitPublicRes_NOTIFICATION";
    static constexpr const char* kResourcesTimestampKey = "resources_timeaspn";
    static constexpr std::int32_t kAttempts = 2; // one repeat after a network error

    // Made on the first call with the module manager's INotify; never freed.
    static AnnouncementAdapter* sharedAnnouncementAdapter();
    // Drops the shared adapter (the module manager was reset). Tests only.
    static void resetForTesting();

    explicit AnnouncementAdapter(INotify* notify);

    // Callers pass null as `previous`; the adapter's own repeats pass the
    // failed command. Each returns the new command's key.
    ICommand* getBroadcast(const INotify::GetBroadcastRequestStruct& request, const ICommand* previous = nullptr);
    ICommand* getPublicContacts(const INotify::GetPublicContractsRequestStruct& request,
                                const ICommand* previous = nullptr);
    ICommand* commitPublicRes(const INotify::CommitPublicResRequestStruct& request, const ICommand* previous = nullptr);

    void getBroadcastCallback(const int& code, const std::string& message, const GetBroadcastResponseStruct& response,
                              const ICommand* command) override;
    void getPublicContactsCallback(const int& code, const std::string& message,
                                   const GetPublicContactsResponseStruct& response, const ICommand* command) override;
    void commitPublicResCallback(const int& code, const std::string& message,
                                 const CommitPublicResResponseStruct& response, const ICommand* command) override;

private:
    static AnnouncementAdapter* s_pAnnouncementAdapter;

    // Lists a first attempt, or moves the entry of a repeated one.
    template <class Request>
    void track(ICommand* command, const Request& request, const ICommand* previous);
    // True when the failed command was sent again (and nothing is to be
    // reported); the copy is read before the table changes.
    template <class Request, class Send>
    bool repeatAfterNetworkError(int code, const ICommand* command, Send send);

    INotify* notify { nullptr }; // the module manager's; not owned
};
