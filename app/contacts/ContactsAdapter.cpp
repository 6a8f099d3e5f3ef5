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
    card.setManager(nodesOf(response.manager));
    card.setSame_manager(nodesOf(response.same_manager));
    card.setDirect_reports(nodesOf(response.direct_reports));
}

// "iErrorCode", "strErrorMsg", "RequstResultCode" and "RequstResultDesc".
platform::Dictionary requestInfo(int code, const std::string& msg, int resultCode, const std::string& desc)
{
    platform::Dictionary info = errorUserInfo(code, msg);
    setUserInfoNumber(info, "RequstResultCode", resultCode);
    setUserInfoText(info, "RequstResultDesc", desc);
    return info;
}

// "errorCode" and "strErrorMsg".
platform::Dictionary errorInfo(long long code, const std::string& msg)
{
    platform::Dictionary info = userInfoTexts({ { "strErrorMsg", msg } });
    setUserInfoNumber(info, "errorCode", code);
    return info;
}

} // namespace

ContactsAdapter* ContactsAdapter::s_pContactsAdapter = nullptr;

ContactsAdapter* ContactsAdapter::sharedContactsAdapter()
{
    if (!s_pContactsAdapter)
        s_pContactsAdapter = new ContactsAdapter(ManagerModule::sharedManagerModule()->getIContactsInstance());
    return s_pContactsAdapter;
}

void ContactsAdapter::resetForTesting()
{
    delete s_pContactsAdapter;
    s_pContactsAdapter = nullptr;
}

void ContactsAdapter::setSharedForTesting(IContacts* contacts)
{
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

// Receives the answer to one department request and hands it to the
// adapter with the request's id.
class ContactsAdapter::DepartmentAnswer : public ContactsAdapter {
public:
    DepartmentAnswer(ContactsAdapter* owner, RequestId asked)
        : ContactsAdapter(nullptr), m_owner(owner), m_asked(asked)
    {
    }

    void contactsStructureCallback(const int& code, const std::string& msg,
                                   const ContactsStructureResponseStruct& response) override
    {
        ContactsAdapter* owner = m_owner;
        const RequestId asked = m_asked;
        const auto self = owner->releaseDepartmentAnswer(this);
        owner->postStructure(code, msg, response, asked);
    }

private:
    ContactsAdapter* m_owner;
    RequestId m_asked;
};

ContactsAdapter::ContactsAdapter(IContacts* contacts)
    : contacts(contacts)
{
}

ContactsAdapter::~ContactsAdapter() = default;

std::unique_ptr<ContactsAdapter::DepartmentAnswer> ContactsAdapter::releaseDepartmentAnswer(DepartmentAnswer* answer)
{
    return answeredrequests::release(m_departmentAnswers, answer);
}

void ContactsAdapter::contactsStructure(const IContacts::ContactsStructureRequestStruct& request)
{
    contacts->contactsStructure(this, request);
}

void ContactsAdapter::contactsMyDepartment()
{
    contacts->contactsMyDepartment(this);
}

void ContactsAdapter::contactsSearch(const IContacts::ContactsSearchRequestStruct& request)
{
    contacts->contactsSearch(this, request);
}

void ContactsAdapter::contactsPersonDetail(const IContacts::ContactsPersonDetailRequestStruct& request)
{
    contacts->contactsPersonDetail(this, request);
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
    m_departmentAnswers.push_back(std::make_unique<DepartmentAnswer>(this, asked));
    contacts->contactsDepartDetail(m_departmentAnswers.back().get(), request);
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
    if (AppDelegateHooks::alertIfSignInExpired(response.result_code))
        return;
    // Built whatever the code: a failure delivers the id "0" and no children.
    platform::Dictionary info = requestInfo(code, msg, response.result_code, response.desc);
    info["dataDetail"] = ContactDepartmentEntity::initWithContactsStructureResponseStruct(response);
    if (asked != 0)
        answeredrequests::mark(info, asked);
    postUserInfo(kStructureNotification, std::move(info));
}

void ContactsAdapter::contactsMyDepartmentCallback(const int& code, const std::string&,
                                                   const ContactsMyDepartmentResponseStruct& response)
{
    const auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    store->completeRequestWithResultType(false, EnterPriseGetContactsStruct::MyDepartmentRequest);
    if (response.result_code == AppDelegateHooks::kSignInExpired)
        return;
    const auto self = store->selfEntityData();
    const auto department = store->myDepartment();
    store->completeRequestWithResultType(true, EnterPriseGetContactsStruct::MyDepartmentRequest);

    // A failed request (a time-out included) keeps what the user has.
    if (code == 0 && response.result_code == 0) {
        if (const auto detail = department ? department->detailAs<ContactDepartmentEntity>() : nullptr) {
            // In answer order, unfiltered: this list is the user's own.
            detail->setChildrenArray(nodesOf(response.contacts));
            detail->setParentsArray(nodesOf(response.parents));
        }
        if (const auto card = self ? self->detailAs<ContactPersonEntity>() : nullptr)
            setRelations(*card, response);
    }
    postUserInfo(kMyDepartmentNotification, {});
}

void ContactsAdapter::contactsSearchCallback(const int& code, const std::string& msg,
                                             const ContactsSearchResponseStruct& response)
{
    if (AppDelegateHooks::alertIfSignInExpired(response.result_code))
        return;
    platform::Array found;
    for (const auto& record : response.contacts) {
        if (!ContactEntityData::isListedRecord(record))
            continue;
        found.push_back(ContactEntityData::initWithEnterpriseContactStruct(record));
    }
    platform::Dictionary info = requestInfo(code, msg, response.result_code, response.desc);
    info["dataList"] = std::move(found);
    setUserInfoNumber(info, "total_count", response.total_count);
    setUserInfoNumber(info, "total_pages", response.total_pages);
    setUserInfoNumber(info, "cur_page", response.cur_page);
    postUserInfo(kSearchNotification, std::move(info));
}

void ContactsAdapter::contactsPersonDetailCallback(const int& code, const std::string& msg,
                                                   const ContactsPersonDetailResponseStruct& response)
{
    if (AppDelegateHooks::alertIfSignInExpired(response.result_code))
        return;
    auto card = ContactPersonEntity::initWithEnterpriseContactStruct(response);
    setRelations(*card, response);
    platform::Dictionary info = requestInfo(code, msg, response.result_code, response.desc);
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
        setInfoKeyValue(response.info_key.c_str());
        setHashKeyValue(response.phone_hash_key.c_str());
    }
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
    const double updated = static_cast<double>(std::strtoll(response.last_update_time.c_str(), nullptr, 10));
    RAVO_LOG_INFO("directory last updated %s",
                  Utility::stringFromDateFormat(updated, "yyyy-MM-dd HH:mm:ss").c_str());
    platform::Dictionary info = errorInfo(code, msg);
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
    setUserInfoText(info, "file_url", response.file_url);
    setUserInfoText(info, "file_size", response.file_size);
    postUserInfo(kPackageAddressNotification, std::move(info));
}

void ContactsAdapter::ContactsDownloadContactsCallback(const int& code, const std::string& msg,
                                                       const ContactsDownloadContactsResponseStruct& response)
{
    int errorCode = code;
    std::string message = msg;
    bool written = false;
    if (code == 0) {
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
    setUserInfoNumber(info, "iErrorCode", written ? 0 : -1);
    postUserInfo(kDownloadNotification, std::move(info));
}
