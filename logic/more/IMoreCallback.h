#pragma once
// How the "more" commands report: each command calls one of these exactly
// once, on the main thread, with the answer's "code" and "msg" (0 is
// success; -1 for an unreadable answer; a transport failure's negative code)
// and its response record, filled as far as the answer carried it.
//
// Integer result codes start at -2, so that an answer without a payload never
// reads as a success (0) nor as an expired sign-in (2).

#include <cstdint>
#include <list>
#include <string>

class IMoreCallback {
public:
    static constexpr std::int32_t kNoResultCode = -2;

    struct VersionResponseStruct {
        std::string version_code;
        std::string version_name;
        std::string download_url;
        std::int32_t file_size { 0 };
        std::string version_desc;
        std::int32_t result_code { kNoResultCode };
        std::string desc;
    };

    struct FeedbackResponseStruct {
        std::int32_t result_code { kNoResultCode };
        std::string desc;
    };

    struct HelpResponseStruct {
        std::int32_t result_code { kNoResultCode };
        std::string desc;
        std::string href; // the help page's address
    };

    struct OrgPublicResCategoryStruct {
        std::int32_t id { 0 };
        std::string name;
        std::string pid; // the id of the category's group
        std::string gid;
    };

    struct OrgPublicResCategoryGroupStruct {
        std::int32_t id { 0 };
        std::string name;
        std::list<OrgPublicResCategoryStruct> categorys;
    };

    struct OrgPublicResCategoryResponseStruct {
        std::int32_t result_code { kNoResultCode };
        std::string desc;
        std::string timestamp;
        std::list<OrgPublicResCategoryGroupStruct> groups;
        bool groups_given { false }; // the answer had "groups": an empty list then means empty
    };

    struct OrgPublicPhoneNumberItemStruct {
        std::string phone_number; // a telephone number or a mailbox address
        std::string kind;         // "电话" or "邮箱"
    };

    struct OrgPublicPhoneItemStruct {
        std::string id;
        std::string type;
        std::string title;
        std::string desc;
        std::list<OrgPublicPhoneNumberItemStruct> numbers; // telephones first, then mailboxes
    };

    struct OrgPublicPhoneNumberResponseStruct {
        std::int32_t result_code { kNoResultCode };
        std::string desc;
        std::int32_t total_count { 0 };
        std::int32_t total_pages { 0 };
        std::int32_t cur_page { 0 };
        std::list<OrgPublicPhoneItemStruct> contacts;
    };

    virtual ~IMoreCallback() = default;

    virtual void getVersionCallback(const int& code, const std::string& msg, const VersionResponseStruct& response) = 0;
    virtual void feedbackCallback(const int& code, const std::string& msg, const FeedbackResponseStruct& response) = 0;
    virtual void helpCallback(const int& code, const std::string& msg, const HelpResponseStruct& response) = 0;
    virtual void orgPublicResCategorypCallback(const int& code, const std::string& msg,
                                               const OrgPublicResCategoryResponseStruct& response) = 0;
    virtual void orgPublicPhoneNumberpCallback(const int& code, const std::string& msg,
                                               const OrgPublicPhoneNumberResponseStruct& response) = 0;
};
