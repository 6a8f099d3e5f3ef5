/*
 * Four kinds of directory request are queued in one vector, each with its callback and the text it
 * asked for, while the other requests get a null command and no answer. A test picks an entry and
 * passes it to the answer function of the same kind, which builds a successful response and calls
 * the callback before it returns. Answering leaves the entry in the vector, so the test decides
 * the order, may answer one request twice, and clears the vector itself if it needs to.
 */
#pragma once
// A directory service that holds the department, my-department, search and
// person requests until the test answers them, in the order it chooses; each
// answer goes to the callback its request was made with. Nothing else is
// asked of it.

#include "logic/contacts/IContacts.h"

#include <string>
#include <vector>

namespace contactstest {

class HeldDirectory : public IContacts {
public:
    enum class Kind { Department, MyDepartment, Search, Person };
    struct Held {
        Kind kind;
        // Not owned: whoever made the request must still be alive when the test answers it.
        IContactsCallback* callback;
        std::string asked; // the department id, the search key or the search info
    };

    // The callback is dropped here, so a caller waiting for the structure is never called back.
    ICommand* contactsStructure(IContactsCallback*, const ContactsStructureRequestStruct&) override { return nullptr; }
    ICommand* contactsMyDepartment(IContactsCallback* callback) override
    {
        // This request has no argument, so `asked` stays empty.
        held.push_back({ Kind::MyDepartment, callback, {} });
        return nullptr;
    }
    ICommand* contactsSearch(IContactsCallback* callback, const ContactsSearchRequestStruct& request) override
    {
        held.push_back({ Kind::Search, callback, request.search_key });
        return nullptr;
    }
    ICommand* contactsPersonDetail(IContactsCallback* callback, const ContactsPersonDetailRequestStruct& request) override
    {
        held.push_back({ Kind::Person, callback, request.search_info });
        return nullptr;
    }
    ICommand* contactsGetKey(IContactsCallback*) override { return nullptr; }
    ICommand* contactsGetMyContactsUppackage(IContactsCallback*, const std::string&) override { return nullptr; }
    ICommand* contactsGetAccessiableResourcesy(IContactsCallback*) override { return nullptr; }
    ICommand* contactsDepartDetail(IContactsCallback* callback, const ContactsDepartDetailRequestStruct& request) override
    {
        // Answered by answerDepartment, whose response goes to contactsStructureCallback.
        held.push_back({ Kind::Department, callback, request.contacts_id });
        return nullptr;
    }
    ICommand* contactsAccusation(IContactsCallback*, const ContactsAccusationRequestStruct&) override { return nullptr; }
    ICommand* contactsGetStatus(IContactsCallback*) override { return nullptr; }
    ICommand* contactsGetMyContacts(IContactsCallback*) override { return nullptr; }
    ICommand* contactsDownloadMyContacts(IContactsCallback*, const ContactsDownloadRequestStruct&) override
    {
        return nullptr;
    }

    // A department whose parents end with `departmentId`, holding one person
    // named "成员" + the id.
    static void answerDepartment(const Held& request, const std::string& departmentId)
    {
        // The id comes from the test and is not compared with `request.asked`, so an answer for
        // another department can be given too. With "D1" the member gets the id "P-D1" and the
        // only parent is "D1".
        IContactsCallback::ContactsStructureResponseStruct response;
        response.result_code = 0;
        response.result_code_given = true;
        response.desc = "成功";
        IContactsCallback::EnterpriseContactStruct member;
        member.id = "P-" + departmentId;
        member.type = "person";
        member.name = "成员" + departmentId;
        IContactsCallback::EnterpriseContactStruct parent;
        parent.id = departmentId;
        parent.type = "depart";
        parent.name = "部门" + departmentId;
        response.contacts = { member };
        response.parents = { parent };
        // The last use of `request`: if the callback makes a new request, push_back may move the
        // entries of `held` and leave the reference dangling.
        request.callback->contactsStructureCallback(0, "ok", response);
    }

    // A card of the person `name` with the id `id`.
    static void answerPerson(const Held& request, const std::string& id, const std::string& name)
    {
        IContactsCallback::ContactsPersonDetailResponseStruct response;
        response.result_code = 0;
        response.result_code_given = true;
        response.desc = "成功";
        response.person_id = id;
        response.name = name;
        response.department = "研发部";
        // The phone is derived from the id: "7" gives "010-7".
        response.matched_phones = { "010-" + id };
        request.callback->contactsPersonDetailCallback(0, "ok", response);
    }

    // One person found, named "找到" + the key.
    static void answerSearch(const Held& request)
    {
        IContactsCallback::ContactsSearchResponseStruct response;
        response.result_code = 0;
        response.result_code_given = true;
        response.desc = "成功";
        IContactsCallback::EnterpriseContactStruct found;
        // Built from the key that was asked, so a test can tell which search an answer belongs to:
        // the key "li" gives the id "S-li".
        found.id = "S-" + request.asked;
        found.type = "person";
        found.name = "找到" + request.asked;
        found.main_phone = "13900000001";
        response.contacts = { found };
        // The counts agree with the single contact: one hit, on page one of one.
        response.total_count = 1;
        response.total_pages = 1;
        response.cur_page = 1;
        request.callback->contactsSearchCallback(0, "ok", response);
    }

    static void answerMyDepartment(const Held& request)
    {
        // Only the code and the text are set; the rest of the response keeps its defaults.
        IContactsCallback::ContactsMyDepartmentResponseStruct response;
        response.result_code = 0;
        response.desc = "成功";
        request.callback->contactsMyDepartmentCallback(0, "ok", response);
    }

    // In the order the requests were made.
    std::vector<Held> held;
};

} // namespace contactstest
