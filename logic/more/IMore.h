#pragma once
// The interface of the "more" service (version, feedback, help, public
// resource categories and public phone numbers): one operation per server
// request. Each starts one command that reads the whole request before the
// operation returns and reports once through the IMoreCallback given first;
// the returned pointer is only a key (see ICommand.h). Main thread only.

#include <cstdint>
#include <list>
#include <string>

class ICommand;
class IMoreCallback;

class IMore {
public:
    // A plain record of NUL-terminated UTF-8 texts, zero-filled when made
    // (fill it with logic::setFixedText). Texts are raw: the command encodes
    // them for the form.
    struct FeedbackRequestStruct {
        char bug_type[128] {};
        char bug_content[1024] {};
        char bug_report_date[128] {};
    };

    // One filter condition; an empty member means "not given".
    struct OrgPublicPhoneNumberStruct {
        std::string groupid;
        std::string groupname;
        std::string selectid;
        std::string selectname;
    };

    struct OrgPublicPhoneNumberRequestStruct {
        std::int32_t page { 0 };
        std::list<OrgPublicPhoneNumberStruct> conditions;
    };

    virtual ~IMore() = default;

    virtual ICommand* getVersion(IMoreCallback* callback) = 0;
    virtual ICommand* feedback(IMoreCallback* callback, const FeedbackRequestStruct& request) = 0;
    virtual ICommand* getHelp(IMoreCallback* callback) = 0;
    // `timestamp`: the stamp of the category tree the caller holds ("0" for none).
    virtual ICommand* orgPublicResCategory(IMoreCallback* callback, const std::string& timestamp) = 0;
    virtual ICommand* orgPublicPhoneNumber(IMoreCallback* callback, const OrgPublicPhoneNumberRequestStruct& request) = 0;
};
