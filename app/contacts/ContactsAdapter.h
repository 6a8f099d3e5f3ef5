#pragma once
// The screens' one entry to the directory service. Forwarders hand each
// request to the contacts module with the adapter as the callback; each
// answer becomes directory entities and one notification on the default
// centre (main thread). The my-department answer fills the enterprise
// store, a key answer stores the caller-data keys (never logged), a
// downloaded package replaces the caller database. Result code 2 (sign-in
// expired) raises the delegate's alert instead of a notification for the
// structure, search, person-detail, report, status and package-address
// answers; the my-department answer then ends silently. Holds nothing
// between requests. Main thread only.
//
// Notifications (codes and counts as decimal texts):
//   "GET_CONTACTSSTRUCTURE_NOTIFICATION"   dataDetail (ContactDepartmentEntity), RequstResultCode,
//                                          RequstResultDesc, strErrorMsg, iErrorCode, requestID
//   "GET_CONTACTSMYDEPARTMENT_NOTIFICATION" requestID
//   "GET_CONTACTSSEARCH_NOTIFICATION"      dataList (ContactEntityData), RequstResultCode, RequstResultDesc,
//                                          strErrorMsg, iErrorCode, total_count, total_pages, cur_page,
//                                          requestID
//   "GET_CONTACTSPERSONDETAIL_NOTIFICATION" dataDetail (ContactPersonEntity), PersonDetailErrorCode,
//                                          RequstResultCode, RequstResultDesc, strErrorMsg, iErrorCode,
//                                          requestID
// "requestID" is the id the request was sent with; none when it was sent
// without one. "RequstResultCode" is left out when the answer had no
// numeric code, so that a server's -1 is told from none.
//   "GET_CONTACT_KEY_NOTIFICATION"         errorCode, strErrorMsg, result_code, desc
//   "GET_CONTACT_RES_NOTIFICATION"         errorCode, strErrorMsg, result_code, desc, accessiable_db (bool)
//   "CONTACT_ACCUSATION_NOTIFICATION"      errorCode, strErrorMsg, result_code
//   "GET_CONTACT_STATUS_NOTIFICATION"      errorCode, strErrorMsg, RequstResultCode, last_update_time,
//                                          latest_data_version
//   "GET_CONTACTS_NOTIFICATION"            errorCode, strErrorMsg, result_code, file_url, file_size
//   "DOWNLOAD_CONTACTS_NOTIFICATION"       errorCode, strErrorMsg, result_code, iErrorCode ("0" only
//                                          when the database was written)

#include "app/shell/AnsweredRequests.h"
#include "logic/contacts/IContacts.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class ContactsAdapter : public IContactsCallback {
public:
    static constexpr const char* kStructureNotification = "GET_CONTACTSSTRUCTURE_NOTIFICATION";
    static constexpr const char* kMyDepartmentNotification = "GET_CONTACTSMYDEPARTMENT_NOTIFICATION";
    static constexpr const char* kSearchNotification = "GET_CONTACTSSEARCH_NOTIFICATION";
    static constexpr const char* kPersonDetailNotification = "GET_CONTACTSPERSONDETAIL_NOTIFICATION";
    static constexpr const char* kKeyNotification = "GET_CONTACT_KEY_NOTIFICATION";
    static constexpr const char* kResourcesNotification = "GET_CONTACT_RES_NOTIFICATION";
    static constexpr const char* kAccusationNotification = "CONTACT_ACCUSATION_NOTIFICATION";
    static constexpr const char* kStatusNotification = "GET_CONTACT_STATUS_NOTIFICATION";
    static constexpr const char* kPackageAddressNotification = "GET_CONTACTS_NOTIFICATION";
    static constexpr const char* kDownloadNotification = "DOWNLOAD_CONTACTS_NOTIFICATION";
    static constexpr const char* kDownloadSucceededMessage = "来电数据下载成功";
    static constexpr const char* kDataErrorMessage = "数据错误,请重试";
    static constexpr const char* kRequestIdKey = answeredrequests::kRequestIdKey;

    // Tells answers apart: every screen observes the one notification of
    // each kind. Never 0.
    using RequestId = answeredrequests::RequestId;
    // A new id for a request; taken before it, since a cached answer is
    // posted during the call.
    static RequestId newRequestId();
    // The id under "requestID"; 0 when there is none.
    static RequestId answeredRequest(const platform::Dictionary& info);

    // Made on the first call with the module manager's IContacts; never freed.
    static ContactsAdapter* sharedContactsAdapter();
    // Drops the shared adapter (the module manager was reset). Tests only.
    static void resetForTesting();
    // Makes the shared adapter over `contacts` (not owned). Tests only.
    static void setSharedForTesting(IContacts* contacts);

    explicit ContactsAdapter(IContacts* contacts);
    ~ContactsAdapter() override;

    // Each sends the request with this adapter as callback; the record may
    // be dropped on return. An `asked` id other than 0 comes back with the
    // answer's notification (see newRequestId).
    void contactsStructure(const IContacts::ContactsStructureRequestStruct& request);
    void contactsMyDepartment(RequestId asked = 0);
    void contactsSearch(const IContacts::ContactsSearchRequestStruct& request, RequestId asked = 0);
    void contactsPersonDetail(const IContacts::ContactsPersonDetailRequestStruct& request, RequestId asked = 0);
    void contactsGetKey();
    void contactsGetAccessiableResourcesy();
    void contactsDepartDetail(const IContacts::ContactsDepartDetailRequestStruct& request, RequestId asked);
    void contactsAccusation(const IContacts::ContactsAccusationRequestStruct& request);
    void contactsGetStatus();
    void contactsGetMyContacts();
    void contactsDownloadMyContacts(const IContacts::ContactsDownloadRequestStruct& request);

    void contactsStructureCallback(const int& code, const std::string& msg,
                                   const ContactsStructureResponseStruct& response) override;
    // Fills the enterprise store's department and self card only for a
    // successful answer; a failed one keeps the lists they had.
    void contactsMyDepartmentCallback(const int& code, const std::string& msg,
                                      const ContactsMyDepartmentResponseStruct& response) override;
    void contactsSearchCallback(const int& code, const std::string& msg,
                                const ContactsSearchResponseStruct& response) override;
    void contactsPersonDetailCallback(const int& code, const std::string& msg,
                                      const ContactsPersonDetailResponseStruct& response) override;
    // Stores the keys only from an answer without a failing code that
    // carries both, neither empty; any other answer keeps the stored keys.
    void contactsGetKeyCallback(const int& code, const std::string& msg,
                                const ContactsGetKeyResponseStruct& response) override;
    void contactsGetMyContactsUppackageCallback(const int& code, const std::string& msg,
                                                const ContactsGetMyContactsUppackageResponseStruct& response) override;
    void ContactsGetAccessiableResourcesCallback(const int& code, const std::string& msg,
                                                 const ContactsGetAccessiableResourcesResponseStruct& response) override;
    void ContactsDepartDetailCallback(const int& code, const std::string& msg,
                                      const ContactsStructureResponseStruct& response) override;
    void ContactsAccusationCallback(const int& code, const std::string& msg,
                                    const ContactsAccusationResponseStruct& response) override;
    void ContactsGetContactsStatusCallback(const int& code, const std::string& msg,
                                           const ContactsGetContactStatusResponseStruct& response) override;
    void ContactsGetContactsCallback(const int& code, const std::string& msg,
                                     const ContactsGetContactResponseStruct& response) override;
    // The success message shows only once the database was written; a
    // refused write posts "-1" with the data-error text.
    void ContactsDownloadContactsCallback(const int& code, const std::string& msg,
                                          const ContactsDownloadContactsResponseStruct& response) override;

private:
    class Answer;
    // This adapter for `asked` 0, else a receiver that answers with the id.
    IContactsCallback* receiverFor(RequestId asked);
    std::unique_ptr<Answer> releaseAnswer(Answer* answer);
    void postStructure(const int& code, const std::string& msg, const ContactsStructureResponseStruct& response,
                       RequestId asked);
    void postMyDepartment(const int& code, const ContactsMyDepartmentResponseStruct& response, RequestId asked);
    void postSearch(const int& code, const std::string& msg, const ContactsSearchResponseStruct& response,
                    RequestId asked);
    void postPersonDetail(const int& code, const std::string& msg, const ContactsPersonDetailResponseStruct& response,
                          RequestId asked);

    static ContactsAdapter* s_pContactsAdapter;

    // One per request with an id under way; each goes with its answer.
    std::list<std::unique_ptr<Answer>> m_answers;

    IContacts* contacts { nullptr }; // the module manager's; not owned
};
