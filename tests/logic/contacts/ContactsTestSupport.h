/*
 * Collects what the contacts commands answer so that a test can inspect it afterwards. Each
 * callback asks the answer log for a new entry, labelled with a short operation text, and copies
 * its response into the field of that entry meant for this kind of response. Only the download
 * does more: it copies the raw bytes out of the response, checks the byte that follows them and
 * may pass the package on to a function the test has set. Tests tell answers apart by the
 * operation text, since the fields an answer does not use just keep their defaults.
 */
#pragma once
// One recording callback for the directory commands' tests: every answer in
// arrival order with its operation, code, message and record, and the number
// of commands still alive when it came.

#include "logic/command/ManagerModule.h"
#include "logic/contacts/IContacts.h"
#include "tests/logic/command/AnswerLog.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace contactstest {

// One flat record serves all operations, so a field means something only together with operation.
// An answer labelled "search", for example, fills search and leaves length at 0, bytes without a
// value and written false.
struct Answer {
    std::string operation;
    int code { 0 };
    std::string msg;
    IContactsCallback::ContactsStructureResponseStruct structure;
    IContactsCallback::ContactsAccusationResponseStruct accusation;
    IContactsCallback::ContactsGetMyContactsUppackageResponseStruct uppackage;
    IContactsCallback::ContactsMyDepartmentResponseStruct department;
    IContactsCallback::ContactsSearchResponseStruct search;
    IContactsCallback::ContactsPersonDetailResponseStruct person;
    IContactsCallback::ContactsGetKeyResponseStruct key;
    IContactsCallback::ContactsGetAccessiableResourcesResponseStruct resources;
    IContactsCallback::ContactsGetContactStatusResponseStruct status;
    IContactsCallback::ContactsGetContactResponseStruct address;
    long length { 0 }; // of a downloaded package
    std::optional<std::string> bytes; // none when the package record held no bytes
    bool written { false }; // takePackage accepted the bytes
    // None of the callbacks below writes this field.
    std::size_t liveCommands { 0 };
};

// record gives back the new entry by reference, which is why a callback can make the entry and
// fill its response field in a single expression.
class RecordingCallback : public IContactsCallback, public commandtest::AnswerLog<Answer> {
public:
    void contactsStructureCallback(const int& code, const std::string& msg,
                                   const ContactsStructureResponseStruct& r) override
    {
        record("structure", code, msg).structure = r;
    }
    void contactsMyDepartmentCallback(const int& code, const std::string& msg,
                                      const ContactsMyDepartmentResponseStruct& r) override
    {
        record("my department", code, msg).department = r;
    }
    void contactsSearchCallback(const int& code, const std::string& msg, const ContactsSearchResponseStruct& r) override
    {
        record("search", code, msg).search = r;
    }
    void contactsPersonDetailCallback(const int& code, const std::string& msg,
                                      const ContactsPersonDetailResponseStruct& r) override
    {
        record("person detail", code, msg).person = r;
    }
    void contactsGetKeyCallback(const int& code, const std::string& msg, const ContactsGetKeyResponseStruct& r) override
    {
        record("key", code, msg).key = r;
    }
    void contactsGetMyContactsUppackageCallback(const int& code, const std::string& msg,
                                                const ContactsGetMyContactsUppackageResponseStruct& r) override
    {
        record("uppackage", code, msg).uppackage = r;
    }
    void ContactsGetAccessiableResourcesCallback(const int& code, const std::string& msg,
                                                 const ContactsGetAccessiableResourcesResponseStruct& r) override
    {
        record("resources", code, msg).resources = r;
    }
    // Shares the structure field with contactsStructureCallback because both deliver the same
    // response type; only the label "detail slot" tells which of the two was called.
    void ContactsDepartDetailCallback(const int& code, const std::string& msg,
                                      const ContactsStructureResponseStruct& r) override
    {
        record("detail slot", code, msg).structure = r;
    }
    void ContactsAccusationCallback(const int& code, const std::string& msg,
                                    const ContactsAccusationResponseStruct& r) override
    {
        record("accusation", code, msg).accusation = r;
    }
    void ContactsGetContactsStatusCallback(const int& code, const std::string& msg,
                                           const ContactsGetContactStatusResponseStruct& r) override
    {
        record("status", code, msg).status = r;
    }
    void ContactsGetContactsCallback(const int& code, const std::string& msg,
                                     const ContactsGetContactResponseStruct& r) override
    {
        record("package address", code, msg).address = r;
    }
    void ContactsDownloadContactsCallback(const int& code, const std::string& msg,
                                          const ContactsDownloadContactsResponseStruct& r) override
    {
        Answer& answer = record("download", code, msg);
        answer.length = r.length;
        // A null pointer leaves bytes without a value, while a package of length 0 with a valid
        // pointer gives an empty string, so a test can tell the two apart.
        if (r.bytes) {
            // Built from pointer and length, because package data may hold zero bytes that would
            // end a C string early. The check below reads one byte past the data: with a length of
            // 5 it looks at bytes[5], so the sender's buffer must hold length + 1 bytes.
            answer.bytes = std::string(r.bytes, static_cast<std::size_t>(r.length));
            // The promised zero byte after the data.
            EXPECT_EQ(r.bytes[r.length], '\0');
        }
        // Runs for code 0 only, and only if the test has set the function; otherwise written stays
        // false. The function gets the pointer as it came, even when it is null.
        if (code == 0 && takePackage)
            answer.written = takePackage(r.length, r.bytes);
    }

    // What a successful download's bytes are handed to, as the contacts
    // adapter hands them to the caller database.
    std::function<bool(long, const char*)> takePackage;
};

} // namespace contactstest
