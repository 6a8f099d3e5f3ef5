#pragma once
// The directory (contacts) service: one operation per server request. Each
// operation makes one new command and returns it as a key only (see
// ICommand.h); the answer comes back exactly once through the
// IContactsCallback operation named for it, on a later pass of the main run
// loop, or inside the operation itself when the response cache answers. A
// command reads its request record during the operation only; the caller
// may drop it afterwards. Main thread only.
//
// Records are plain values: texts are UTF-8 and start empty, numbers start
// at 0, lists start empty. Texts are raw: the commands encode them once.

#include <cstdint>
#include <list>
#include <string>

class ICommand;
class IContactsCallback;

class IContacts {
public:
    struct ContactsStructureRequestStruct {
        std::string contacts_id; // the department whose children and parents are asked for
    };

    struct ContactsSearchRequestStruct {
        std::string search_key; // as typed; encoded once when the URL is built
        int page { 0 };
    };

    struct ContactsPersonDetailRequestStruct {
        std::string main_number; // the person's main number; not sent
        std::string search_info; // the user name or, when there is none, a phone number
    };

    struct ContactsDepartDetailRequestStruct {
        std::string contacts_id; // the department whose details are asked for
    };

    // A number reported as a nuisance; the report screen's kinds are "推销",
    // "骚扰" and "欺诈".
    struct ContactsAccusationRequestStruct {
        std::string accusation_type;
        std::string accusation_number;
        std::string accusation_desc;
    };

    struct ContactsDownloadRequestStruct {
        std::string file_url; // the full address of the database package
    };

    // Slot 0: one department in the plain form (reported through
    // contactsStructureCallback).
    virtual ICommand* contactsStructure(IContactsCallback* callback, const ContactsStructureRequestStruct& request) = 0;
    // Slot 1: the signed-in user's department with its reporting lines,
    // through the envelope and the response cache; the token names the user.
    virtual ICommand* contactsMyDepartment(IContactsCallback* callback) = 0;
    // Slot 2: one page of a search of the whole directory; the key is raw text.
    virtual ICommand* contactsSearch(IContactsCallback* callback, const ContactsSearchRequestStruct& request) = 0;
    // Slot 3: one colleague's card through the envelope and the response cache.
    virtual ICommand* contactsPersonDetail(IContactsCallback* callback,
                                           const ContactsPersonDetailRequestStruct& request) = 0;
    // Slot 4: the two keys of the enterprise's caller data.
    virtual ICommand* contactsGetKey(IContactsCallback* callback) = 0;
    // Slot 5: the address of an update package; `unused` is not read.
    virtual ICommand* contactsGetMyContactsUppackage(IContactsCallback* callback, const std::string& unused) = 0;
    // Slot 6: whether the user may download the caller data and search the
    // directory.
    virtual ICommand* contactsGetAccessiableResourcesy(IContactsCallback* callback) = 0;
    // Slot 7: one department through the envelope and the response cache;
    // reported through contactsStructureCallback like slot 0.
    virtual ICommand* contactsDepartDetail(IContactsCallback* callback,
                                           const ContactsDepartDetailRequestStruct& request) = 0;
    // Slot 8: a nuisance-number report.
    virtual ICommand* contactsAccusation(IContactsCallback* callback,
                                         const ContactsAccusationRequestStruct& request) = 0;
    // Slot 9: the server's version of the caller data.
    virtual ICommand* contactsGetStatus(IContactsCallback* callback) = 0;
    // Slot 10: the size and address of the caller-data package.
    virtual ICommand* contactsGetMyContacts(IContactsCallback* callback) = 0;
    // Slot 11: the package itself, inflated; only an SQLite database counts
    // as an answer.
    virtual ICommand* contactsDownloadMyContacts(IContactsCallback* callback,
                                                 const ContactsDownloadRequestStruct& request) = 0;

    virtual ~IContacts() = default;
};

// Receives every answer of the directory service. Each operation runs inside
// the command's answer handler on the main thread; the code, the message and
// the record are gone once it returns, so a receiver copies what it keeps.
// `code`: the server's "code" (0 on success), -1 for an unreadable answer, or
// a transport code (-2 not 200, -3 timeout, -4 no exchange, -6 gzip). The
// record is filled only when the code is 0 and the answer has its payload;
// otherwise it is the new one.
class IContactsCallback {
public:
    // One directory node as the server describes it: a person, a department
    // ("depart") or a public number ("public_res").
    struct EnterpriseContactStruct {
        std::string id;
        std::string type;
        std::string name;
        std::string station;
        std::string department;
        std::string place;
        std::string mail;
        std::string main_phone;
        std::string work_state;
        std::string user_name;
        std::int32_t sub_depart_number { 0 }; // a department's sub-departments
        std::int32_t sub_children_self { 0 }; // members directly in it
        std::int32_t sub_children_all { 0 }; // members in it and below
    };

    // One department: its content and its chain of parents, in answer order.
    struct ContactsStructureResponseStruct {
        std::int32_t result_code { -1 };
        bool result_code_given { false }; // the answer had a numeric code: -1 is then the server's
        std::string desc;
        std::list<EnterpriseContactStruct> contacts;
        std::list<EnterpriseContactStruct> parents;
    };

    // The user's own place in the directory, each list in answer order.
    struct ContactsMyDepartmentResponseStruct {
        std::int32_t result_code { -1 };
        std::string desc;
        std::list<EnterpriseContactStruct> manager;
        std::list<EnterpriseContactStruct> same_manager; // colleagues under the same manager
        std::list<EnterpriseContactStruct> direct_reports;
        std::list<EnterpriseContactStruct> contacts; // members of the user's department
        std::list<EnterpriseContactStruct> parents; // the department chain, every entry a "depart"
        bool result_given { false }; // the answer had "result": empty lists then mean empty
    };

    // One page of a directory search with the server's paging figures.
    struct ContactsSearchResponseStruct {
        int result_code { -1 };
        bool result_code_given { false }; // as for the structure answer
        std::string desc;
        int total_count { 0 };
        int total_pages { 0 };
        int cur_page { 0 };
        std::list<EnterpriseContactStruct> contacts;
    };

    // One colleague's card. The reporting lines come only with the domain
    // shape of the answer, the business numbers only with the older one.
    struct ContactsPersonDetailResponseStruct {
        int result_code { -1 };
        bool result_code_given { false }; // as for the structure answer
        std::string desc;
        std::string person_id;
        std::string id_code;
        std::string email;
        std::string department;
        std::string place;
        std::string station;
        std::string name;
        std::string work_state;
        std::list<std::string> matched_phones; // work numbers
        std::list<std::string> business_phones;
        std::list<std::string> personal_phones;
        std::list<EnterpriseContactStruct> manager;
        std::list<EnterpriseContactStruct> same_manager;
        std::list<EnterpriseContactStruct> direct_reports;
    };

    // The keys are secrets: a receiver stores them in the keychain and never
    // logs them.
    struct ContactsGetKeyResponseStruct {
        int result_code { 0 };
        std::string info_key;
        std::string phone_hash_key;
        std::string desc; // never filled
    };

    struct ContactsGetMyContactsUppackageResponseStruct {
        int result_code { -1 };
        std::string desc;
        std::string file_url;
        std::string file_size;
        int file_version { 0 };
        std::string up_time;
    };

    struct ContactsGetAccessiableResourcesResponseStruct {
        int result_code { 0 }; // never filled
        std::string desc; // never filled
        bool download_org_contacts_db { false };
        bool search_org_contacts { false };
    };

    struct ContactsAccusationResponseStruct {
        int result_code { -1 };
        std::string desc;
    };

    struct ContactsGetContactStatusResponseStruct {
        int result_code { 0 };
        std::string desc;
        std::string last_update_time; // Unix seconds as decimal text: the data version
        std::string latest_data_version;
    };

    struct ContactsGetContactResponseStruct {
        int result_code { 0 };
        std::string desc;
        std::string file_size;
        std::string file_url; // the full address of the package
    };

    // The inflated database: `length` bytes followed by one zero byte. The
    // bytes belong to the command and are gone once the callback returns.
    struct ContactsDownloadContactsResponseStruct {
        int result_code { 0 };
        long length { 0 };
        const char* bytes { nullptr }; // null when there are none
    };

    // Slots 0 and 7 (structure and department detail).
    virtual void contactsStructureCallback(const int& code, const std::string& msg,
                                           const ContactsStructureResponseStruct& response) = 0;
    virtual void contactsMyDepartmentCallback(const int& code, const std::string& msg,
                                              const ContactsMyDepartmentResponseStruct& response) = 0;
    virtual void contactsSearchCallback(const int& code, const std::string& msg,
                                        const ContactsSearchResponseStruct& response) = 0;
    virtual void contactsPersonDetailCallback(const int& code, const std::string& msg,
                                              const ContactsPersonDetailResponseStruct& response) = 0;
    virtual void contactsGetKeyCallback(const int& code, const std::string& msg,
                                        const ContactsGetKeyResponseStruct& response) = 0;
    virtual void contactsGetMyContactsUppackageCallback(const int& code, const std::string& msg,
                                                        const ContactsGetMyContactsUppackageResponseStruct& response) = 0;
    virtual void ContactsGetAccessiableResourcesCallback(const int& code, const std::string& msg,
                                                         const ContactsGetAccessiableResourcesResponseStruct& response) = 0;
    // Never called: the department detail reports through
    // contactsStructureCallback.
    virtual void ContactsDepartDetailCallback(const int& code, const std::string& msg,
                                              const ContactsStructureResponseStruct& response) = 0;
    virtual void ContactsAccusationCallback(const int& code, const std::string& msg,
                                            const ContactsAccusationResponseStruct& response) = 0;
    virtual void ContactsGetContactsStatusCallback(const int& code, const std::string& msg,
                                                   const ContactsGetContactStatusResponseStruct& response) = 0;
    virtual void ContactsGetContactsCallback(const int& code, const std::string& msg,
                                             const ContactsGetContactResponseStruct& response) = 0;
    // Code 0 only for an SQLite database; -1 and the data-error text for
    // anything else, a transport failure included.
    virtual void ContactsDownloadContactsCallback(const int& code, const std::string& msg,
                                                  const ContactsDownloadContactsResponseStruct& response) = 0;

    virtual ~IContactsCallback() = default;
};
