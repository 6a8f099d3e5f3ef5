/*
 * Sends directory requests to the contacts module and turns the answers into entities and
 * notifications. The answer to a request without an id comes back to the adapter itself; with an
 * id it comes back to a one-shot Answer kept in m_answers. For structure, my-department, search
 * and person-detail answers both routes end in the same post function, with the id as its last
 * argument, and the remaining callbacks post directly. The module is handed raw callback pointers,
 * so the adapter and its receivers must outlive the requests under way.
 */
#include "app/contacts/ContactsAdapter.h"

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/CustomStatueBar.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "logic/command/ManagerModule.h"
#include "logic/contacts/ContactDBHandle.h"

#include <cstdlib>
#include <list>

namespace {

using ContactRecords = std::list<IContactsCallback::EnterpriseContactStruct>;

// Keeps the order of the records and drops none, duplicates included; an empty list gives an empty
// list. The search answer does not use this helper, because it has to leave out records that are
// not listed.
ContactEntityList nodesOf(const ContactRecords& records)
{
    ContactEntityList nodes;
    for (const auto& record : records)
        nodes.push_back(ContactEntityData::initWithEnterpriseContactStruct(record));
    return nodes;
}

// The card's manager, peers under the same manager and direct reports, as
// both the own-department and the person answers carry them.
template <class Answer>
void setRelations(ContactPersonEntity& card, const Answer& response)
{
    // The three lists are set whatever they hold, so an empty list in the answer is handed to the
    // card as well. Callers that want to keep earlier relations must decide so before calling, as
    // postMyDepartment does with its success check.
    card.setManager(nodesOf(response.manager));
    card.setSame_manager(nodesOf(response.same_manager));
    card.setDirect_reports(nodesOf(response.direct_reports));
}

// "iErrorCode", "strErrorMsg", "RequstResultDesc" and, when the answer had
// one, "RequstResultCode"; "requestID" when the request had one.
template <class Answer>
platform::Dictionary requestInfo(int code, const std::string& msg, const Answer& response,
                                 answeredrequests::RequestId asked)
{
    platform::Dictionary info = errorUserInfo(code, msg);
    if (response.result_code_given)
        setUserInfoNumber(info, "RequstResultCode", response.result_code);
    setUserInfoText(info, "RequstResultDesc", response.desc);
    // Id 0 stands for a request sent without one, so no key is written for it and an observer can
    // tell that the answer belongs to no particular request.
    if (asked != 0)
        answeredrequests::mark(info, asked);
    return info;
}

// "errorCode" and "strErrorMsg".
platform::Dictionary errorInfo(long long code, const std::string& msg)
{
    // The code goes under "errorCode" here but under "iErrorCode" in requestInfo, so an observer
    // has to read the key that belongs to its kind of notification. The download answer carries
    // both keys, with different meanings.
    platform::Dictionary info = userInfoTexts({ { "strErrorMsg", msg } });
    setUserInfoNumber(info, "errorCode", code);
    return info;
}

} // namespace

ContactsAdapter* ContactsAdapter::s_pContactsAdapter = nullptr;

ContactsAdapter* ContactsAdapter::sharedContactsAdapter()
{
    // The module's IContacts is fetched once and kept for the life of the adapter. The check takes
    // no lock, which is enough as long as calls stay on the main thread.
    if (!s_pContactsAdapter)
        s_pContactsAdapter = new ContactsAdapter(ManagerModule::sharedManagerModule()->getIContactsInstance());
    return s_pContactsAdapter;
}

void ContactsAdapter::resetForTesting()
{
    // Deleting the adapter also frees the receivers still waiting in m_answers. No request may be
    // under way at this point, since the module would answer through a pointer to a freed object.
    // Without a shared adapter the delete does nothing.
    delete s_pContactsAdapter;
    s_pContactsAdapter = nullptr;
}

void ContactsAdapter::setSharedForTesting(IContacts* contacts)
{
    // The old adapter is freed first, otherwise overwriting the pointer would leak it.
    resetForTesting();
    s_pContactsAdapter = new ContactsAdapter(contacts);
}

ContactsAdapter::RequestId ContactsAdapter::newRequestId()
{
    return answeredrequests::next();
}

ContactsAdapter::RequestId ContactsAdapter::answeredRequest(const platform::Dictionary& info)
{
    return answeredrequests::answered(info);
}

// Receives the answer to one request and hands it to the adapter with the
// request's id; it is freed once the answer is posted.
class ContactsAdapter::Answer : public ContactsAdapter {
public:
    // Deriving from the adapter gives the receiver the whole callback interface, so it overrides
    // just the answers that have to carry an id. Its own contacts pointer is null: requests must
    // go through the owner, as a forwarder called on a receiver would use that null pointer.
    Answer(ContactsAdapter* owner, RequestId asked)
        : ContactsAdapter(nullptr), m_owner(owner), m_asked(asked)
    {
    }

    void contactsStructureCallback(const int& code, const std::string& msg,
                                   const ContactsStructureResponseStruct& response) override
    {
        // The receiver leaves the owner's list, and the local variable keeps it alive until the
        // end of this function. Without that variable it would be freed at the end of this
        // statement, and the next line would read m_owner and m_asked from freed memory. The other
        // overrides rely on the same order.
        const auto self = m_owner->releaseAnswer(this);
        m_owner->postStructure(code, msg, response, m_asked);
    }

    void contactsMyDepartmentCallback(const int& code, const std::string&,
                                      const ContactsMyDepartmentResponseStruct& response) override
    {
        const auto self = m_owner->releaseAnswer(this);
        m_owner->postMyDepartment(code, response, m_asked);
    }

    void contactsSearchCallback(const int& code, const std::string& msg,
                                const ContactsSearchResponseStruct& response) override
    {
        const auto self = m_owner->releaseAnswer(this);
        m_owner->postSearch(code, msg, response, m_asked);
    }

    void contactsPersonDetailCallback(const int& code, const std::string& msg,
                                      const ContactsPersonDetailResponseStruct& response) override
    {
        const auto self = m_owner->releaseAnswer(this);
        m_owner->postPersonDetail(code, msg, response, m_asked);
    }

private:
    ContactsAdapter* m_owner;
    RequestId m_asked;
};

ContactsAdapter::ContactsAdapter(IContacts* contacts)
    : contacts(contacts)
{
}

// Defined here rather than in the header because m_answers holds unique_ptr to Answer, and
// destroying those needs the complete class, which exists only in this source file.
ContactsAdapter::~ContactsAdapter() = default;

std::unique_ptr<ContactsAdapter::Answer> ContactsAdapter::releaseAnswer(Answer* answer)
{
    return answeredrequests::release(m_answers, answer);
}

IContactsCallback* ContactsAdapter::receiverFor(RequestId asked)
{
    // Without an id there is nothing to remember, so the adapter itself serves as callback and no
    // receiver is made.
    if (asked == 0)
        return this;
    // The receiver is in the list before the module sees the request, because the forwarders
    // evaluate this call as an argument. A cached answer that arrives during the request can
    // therefore already release it. The raw pointer stays valid as the list grows, since the list
    // stores owning pointers and the receiver itself does not move.
    m_answers.push_back(std::make_unique<Answer>(this, asked));
    return m_answers.back().get();
}

void ContactsAdapter::contactsStructure(const IContacts::ContactsStructureRequestStruct& request)
{
    // The adapter itself is the callback here, so an answer to this call reaches postStructure
    // with id 0 and its notification has no "requestID".
    contacts->contactsStructure(this, request);
}

void ContactsAdapter::contactsMyDepartment(RequestId asked)
{
    contacts->contactsMyDepartment(receiverFor(asked));
}

void ContactsAdapter::contactsSearch(const IContacts::ContactsSearchRequestStruct& request, RequestId asked)
{
    contacts->contactsSearch(receiverFor(asked), request);
}

void ContactsAdapter::contactsPersonDetail(const IContacts::ContactsPersonDetailRequestStruct& request,
                                           RequestId asked)
{
    contacts->contactsPersonDetail(receiverFor(asked), request);
}

void ContactsAdapter::contactsGetKey()
{
    contacts->contactsGetKey(this);
}

void ContactsAdapter::contactsGetAccessiableResourcesy()
{
    contacts->contactsGetAccessiableResourcesy(this);
}

void ContactsAdapter::contactsDepartDetail(const IContacts::ContactsDepartDetailRequestStruct& request,
                                           RequestId asked)
{
    contacts->contactsDepartDetail(receiverFor(asked), request);
}

void ContactsAdapter::contactsAccusation(const IContacts::ContactsAccusationRequestStruct& request)
{
    contacts->contactsAccusation(this, request);
}

void ContactsAdapter::contactsGetStatus()
{
    contacts->contactsGetStatus(this);
}

void ContactsAdapter::contactsGetMyContacts()
{
    contacts->contactsGetMyContacts(this);
}

void ContactsAdapter::contactsDownloadMyContacts(const IContacts::ContactsDownloadRequestStruct& request)
{
    contacts->contactsDownloadMyContacts(this, request);
}

void ContactsAdapter::contactsStructureCallback(const int& code, const std::string& msg,
                                                const ContactsStructureResponseStruct& response)
{
    postStructure(code, msg, response, 0);
}

void ContactsAdapter::postStructure(const int& code, const std::string& msg,
                                    const ContactsStructureResponseStruct& response, RequestId asked)
{
    // On an expired sign-in the function ends before the notification is posted. A screen that
    // waits for its request id hears nothing more, so it must not depend on this notification
    // alone to end its waiting state.
    if (AppDelegateHooks::alertIfSignInExpired(response.result_code))
        return;
    // Built whatever the code: a failure delivers the id "0" and no children.
    platform::Dictionary info = requestInfo(code, msg, response, asked);
    info["dataDetail"] = ContactDepartmentEntity::initWithContactsStructureResponseStruct(response);
    postUserInfo(kStructureNotification, std::move(info));
}

void ContactsAdapter::contactsMyDepartmentCallback(const int& code, const std::string&,
                                                   const ContactsMyDepartmentResponseStruct& response)
{
    postMyDepartment(code, response, 0);
}

// Takes no message, unlike the other post functions, because this notification carries neither a
// code nor an error text.
void ContactsAdapter::postMyDepartment(const int& code, const ContactsMyDepartmentResponseStruct& response,
                                       RequestId asked)
{
    const auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    store->completeRequestWithResultType(false, EnterPriseGetContactsStruct::MyDepartmentRequest);
    // Compares the code directly instead of calling alertIfSignInExpired, so no alert is raised
    // from here. The return leaves the lists as they were and skips both the second completion
    // call and the notification.
    if (response.result_code == AppDelegateHooks::kSignInExpired)
        return;
    const auto self = store->selfEntityData();
    const auto department = store->myDepartment();
    store->completeRequestWithResultType(true, EnterPriseGetContactsStruct::MyDepartmentRequest);

    // A failed request (a time-out included) keeps what the user has, and so
    // does an answer without its lists.
    if (code == 0 && response.result_code == 0 && response.result_given) {
        // The store may have no department, or one without a department detail; then these two
        // lists are skipped. The user's own card below is checked separately and can still be
        // filled.
        if (const auto detail = department ? department->detailAs<ContactDepartmentEntity>() : nullptr) {
            // In answer order, unfiltered: this list is the user's own.
            detail->setChildrenArray(nodesOf(response.contacts));
            detail->setParentsArray(nodesOf(response.parents));
        }
        if (const auto card = self ? self->detailAs<ContactPersonEntity>() : nullptr)
            setRelations(*card, response);
    }
    platform::Dictionary info;
    if (asked != 0)
        answeredrequests::mark(info, asked);
    // Posted after the lists are set, so an observer that reads the store now finds the new ones.
    // A failed request posts the same notification with no code in it, so its arrival does not
    // prove that anything changed.
    postUserInfo(kMyDepartmentNotification, std::move(info));
}

void ContactsAdapter::contactsSearchCallback(const int& code, const std::string& msg,
                                             const ContactsSearchResponseStruct& response)
{
    postSearch(code, msg, response, 0);
}

void ContactsAdapter::postSearch(const int& code, const std::string& msg, const ContactsSearchResponseStruct& response,
                                 RequestId asked)
{
    if (AppDelegateHooks::alertIfSignInExpired(response.result_code))
        return;
    platform::Array found;
    for (const auto& record : response.contacts) {
        // Records that are not listed are dropped here, while the counts below are passed on as
        // the server sent them. If an answer brings 10 records and 2 are dropped, "dataList" has 8
        // entries but "total_count" is unchanged. Paging should therefore go by "cur_page" and
        // "total_pages", not by the number of entries received.
        if (!ContactEntityData::isListedRecord(record))
            continue;
        found.push_back(ContactEntityData::initWithEnterpriseContactStruct(record));
    }
    platform::Dictionary info = requestInfo(code, msg, response, asked);
    info["dataList"] = std::move(found);
    setUserInfoNumber(info, "total_count", response.total_count);
    setUserInfoNumber(info, "total_pages", response.total_pages);
    setUserInfoNumber(info, "cur_page", response.cur_page);
    postUserInfo(kSearchNotification, std::move(info));
}

void ContactsAdapter::contactsPersonDetailCallback(const int& code, const std::string& msg,
                                                   const ContactsPersonDetailResponseStruct& response)
{
    postPersonDetail(code, msg, response, 0);
}

void ContactsAdapter::postPersonDetail(const int& code, const std::string& msg,
                                       const ContactsPersonDetailResponseStruct& response, RequestId asked)
{
    if (AppDelegateHooks::alertIfSignInExpired(response.result_code))
        return;
    auto card = ContactPersonEntity::initWithEnterpriseContactStruct(response);
    // The relations have to be set before the card is moved into the dictionary below, after which
    // the local pointer is empty. The card is built for a failed answer too, so observers must
    // check the codes before showing it.
    setRelations(*card, response);
    platform::Dictionary info = requestInfo(code, msg, response, asked);
    // The same code that requestInfo stores as "iErrorCode", repeated under a key of its own.
    setUserInfoNumber(info, "PersonDetailErrorCode", code);
    info["dataDetail"] = std::move(card);
    postUserInfo(kPersonDetailNotification, std::move(info));
}

void ContactsAdapter::contactsGetKeyCallback(const int& code, const std::string& msg,
                                             const ContactsGetKeyResponseStruct& response)
{
    // Only an answer that carries both keys replaces the stored ones: an
    // answer without them (its code read as 0) would leave keys that
    // decrypt nothing.
    if (code == 0 && response.result_code == 0 && !response.info_key.empty() && !response.phone_hash_key.empty()) {
        // Both keys are replaced together and before the notification goes out, so an observer can
        // use the new pair as soon as it is told.
        setInfoKeyValue(response.info_key.c_str());
        setHashKeyValue(response.phone_hash_key.c_str());
    }
    // Posted whether or not the keys were stored. An answer with both codes 0 but an empty key
    // still reports 0 and 0, so these codes alone do not show that new keys are in place. The key
    // values themselves are left out of the dictionary.
    platform::Dictionary info = errorInfo(code, msg);
    setUserInfoNumber(info, "result_code", response.result_code);
    setUserInfoText(info, "desc", response.desc);
    postUserInfo(kKeyNotification, std::move(info));
}

void ContactsAdapter::contactsGetMyContactsUppackageCallback(const int&, const std::string&,
                                                             const ContactsGetMyContactsUppackageResponseStruct&)
{
}

void ContactsAdapter::ContactsGetAccessiableResourcesCallback(
    const int& code, const std::string& msg, const ContactsGetAccessiableResourcesResponseStruct& response)
{
    platform::Dictionary info = errorInfo(code, msg);
    setUserInfoNumber(info, "result_code", response.result_code);
    setUserInfoText(info, "desc", response.desc);
    // Assigned directly rather than through the text helpers, so observers must read it as a flag
    // and not as a decimal text.
    info["accessiable_db"] = response.download_org_contacts_db;
    postUserInfo(kResourcesNotification, std::move(info));
}

void ContactsAdapter::ContactsDepartDetailCallback(const int&, const std::string&, const ContactsStructureResponseStruct&)
{
}

void ContactsAdapter::ContactsAccusationCallback(const int& code, const std::string& msg,
                                                 const ContactsAccusationResponseStruct& response)
{
    if (AppDelegateHooks::alertIfSignInExpired(response.result_code))
        return;
    platform::Dictionary info = errorInfo(code, msg);
    setUserInfoNumber(info, "result_code", response.result_code);
    postUserInfo(kAccusationNotification, std::move(info));
}

void ContactsAdapter::ContactsGetContactsStatusCallback(const int& code, const std::string& msg,
                                                        const ContactsGetContactStatusResponseStruct& response)
{
    if (AppDelegateHooks::alertIfSignInExpired(response.result_code))
        return;
    // The number is needed just for the log line; observers get the original text below. Text that
    // does not begin with a number, an empty one included, parses as 0, so the log then shows the
    // date for 0. This also runs for failed answers, because only an expired sign-in has returned
    // earlier.
    const double updated = static_cast<double>(std::strtoll(response.last_update_time.c_str(), nullptr, 10));
    RAVO_LOG_INFO("directory last updated %s",
                  Utility::stringFromDateFormat(updated, "yyyy-MM-dd HH:mm:ss").c_str());
    platform::Dictionary info = errorInfo(code, msg);
    // Set on every notification of this kind, unlike in requestInfo, where the same key is missing
    // if the answer had no numeric code.
    setUserInfoNumber(info, "RequstResultCode", response.result_code);
    setUserInfoText(info, "last_update_time", response.last_update_time);
    setUserInfoText(info, "latest_data_version", response.latest_data_version);
    postUserInfo(kStatusNotification, std::move(info));
}

void ContactsAdapter::ContactsGetContactsCallback(const int& code, const std::string& msg,
                                                  const ContactsGetContactResponseStruct& response)
{
    if (AppDelegateHooks::alertIfSignInExpired(response.result_code))
        return;
    platform::Dictionary info = errorInfo(code, msg);
    setUserInfoNumber(info, "result_code", response.result_code);
    // Delivers the address and size of the package but does not fetch it; the download is a
    // separate request through contactsDownloadMyContacts.
    setUserInfoText(info, "file_url", response.file_url);
    setUserInfoText(info, "file_size", response.file_size);
    postUserInfo(kPackageAddressNotification, std::move(info));
}

void ContactsAdapter::ContactsDownloadContactsCallback(const int& code, const std::string& msg,
                                                       const ContactsDownloadContactsResponseStruct& response)
{
    // The code and message arrive as const references, so copies are taken that a refused database
    // write can replace.
    int errorCode = code;
    std::string message = msg;
    bool written = false;
    if (code == 0) {
        // Tried only after a download without an error; otherwise the existing database is not
        // touched and the module's own code and message are passed on.
        written = writeDB(response.length, response.bytes);
        if (written) {
            CustomStatueBar::shareCustomStatueBar()->showStatusMessage(kDownloadSucceededMessage);
        } else {
            // The package came but the database could not be replaced: the
            // home grid offers its retry.
            errorCode = -1;
            message = kDataErrorMessage;
        }
    }
    platform::Dictionary info = errorInfo(errorCode, message);
    setUserInfoNumber(info, "result_code", response.result_code);
    // Tells whether the database was written, whatever the cause of a failure. A download that
    // fails with code 7 gives "errorCode" 7 and "iErrorCode" -1; a good download with a refused
    // write gives -1 for both; a written database gives 0 for both.
    setUserInfoNumber(info, "iErrorCode", written ? 0 : -1);
    postUserInfo(kDownloadNotification, std::move(info));
}
