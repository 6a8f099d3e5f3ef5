#pragma once
// The account service: one operation per server request (credentials,
// person detail, policy, token check, password, work status, password
// reminder, push token, route, public key). Each operation makes one new
// command and returns it as a key; the answer comes back exactly once
// through the IAccountCallback operation of the same slot, with that key as
// its last argument. Main thread only.
//
// Request records are plain fixed-size character arrays (NUL-terminated
// UTF-8), so a byte copy is a complete copy. Fill them with fillText, which
// keeps the terminating NUL and never splits a character. A command reads
// its record during the operation only; the caller may drop it afterwards.

#include "logic/account/PersonDetailStruct.h"
#include "logic/core/FixedText.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class ICommand;

class IAccountCallback;

class IAccount {
public:
    struct VerifyCredentialsRequestStruct {
        char user_name[256];
        char user_password[96];
        char domain[256];
        char itoken[256];
    };
    struct RouteRequestStruct {
        char domain[256];
    };
    struct UpPtRequestStruct {
        char pt[256];
    };
    struct UpdateUserPswRequestStruct {
        char oldpsw[32];
        char newpsw[32];
    };
    struct UpdateUserStatusRequestStruct {
        char status[128];
        char stime[32];
        char etime[32];
        char desc[512];
    };
    struct GetAdminInfoRequestStruct {
        char email[32];
    };

    // Zero-fill a record before filling its fields: `Record r {};`.
    template <std::size_t N>
    static void fillText(char (&field)[N], std::string_view text) { logic::setFixedText(field, text); }

    virtual ICommand* verifyCredentials(IAccountCallback* callback, const VerifyCredentialsRequestStruct& request) = 0;
    virtual ICommand* getPersonDetail(IAccountCallback* callback) = 0;
    virtual ICommand* getPolicy(IAccountCallback* callback) = 0;
    virtual ICommand* verifyToken(IAccountCallback* callback) = 0;
    virtual ICommand* updateUserPsw(IAccountCallback* callback, const UpdateUserPswRequestStruct& request) = 0;
    virtual ICommand* updateUserStatus(IAccountCallback* callback, const UpdateUserStatusRequestStruct& request) = 0;
    virtual ICommand* forgetPwd(IAccountCallback* callback, const GetAdminInfoRequestStruct& request) = 0;
    virtual ICommand* upPUSH_Token(IAccountCallback* callback, const UpPtRequestStruct& request) = 0;
    virtual ICommand* route(IAccountCallback* callback, const RouteRequestStruct& request) = 0;
    virtual ICommand* getPublicKey(IAccountCallback* callback) = 0;

    virtual ~IAccount() = default;
};

static_assert(std::is_trivially_copyable_v<IAccount::VerifyCredentialsRequestStruct>);
static_assert(sizeof(IAccount::VerifyCredentialsRequestStruct) == 864);
static_assert(sizeof(IAccount::RouteRequestStruct) == 256);
static_assert(sizeof(IAccount::UpPtRequestStruct) == 256);
static_assert(sizeof(IAccount::UpdateUserPswRequestStruct) == 64);
static_assert(sizeof(IAccount::UpdateUserStatusRequestStruct) == 704);
static_assert(sizeof(IAccount::GetAdminInfoRequestStruct) == 32);

// Receives every answer of the account service. Each operation runs inside
// the command's answer handler on the main thread; the record and the
// command are gone once it returns, so a receiver copies what it keeps.
// `code`: 0 when the server's "code" was 0, otherwise that code, -1 for an
// unreadable answer, or a transport code (-2 not 200, -3 timeout, -4 no
// exchange). A record that no answer filled has result_code -2.
class IAccountCallback {
public:
    struct VerifyCredentialsResponseStruct {
        std::int32_t result_code { -2 };
        std::string uid;
        std::string desc;
        std::string service;
        std::string token;
        std::string remain_time;
    };
    struct PersonDetailResponseStruct {
        std::int32_t result_code { -2 };
        std::string userid;
        std::string desc;
        bool isDomain { false };                  // the answer was asked for in version 2
        const PersonDetailStruct* person { nullptr }; // not owned; null when the answer held no person
    };
    struct PolicyResponseStruct {
        struct displayitemStruct {
            std::string title;
            std::string type;
            std::string class_name;
            std::string function;
            std::string icon;
            std::map<std::string, std::string> extra; // ordered by member name
        };
        struct callitemStruct {
            std::string dbcolumn;
            std::string display_name;
            std::int32_t index { 0 };
        };
        struct assistantStruct {
            std::string ass_u_id;
            std::string ass_name;
            std::string ass_desc;
            std::string ass_icon;
        };

        std::int32_t result_code { -2 };
        std::string userid;
        std::string desc;
        std::string accusation;
        std::string caller_id_display_update_freq;
        std::string caller_id_display_update_time;
        std::string display_org_structure;
        std::string display_warning_message;
        std::vector<displayitemStruct> displayitems;
        std::vector<callitemStruct> callitems;
        std::vector<assistantStruct> assistants;
        std::int32_t permit_display_construction { 0 };
        std::string erase_client_data;
        std::string handle_unknown_number;
        std::string maintain_user_info;
        std::string share_client_info;
        std::string upload_client_info;
        std::string user_can_use_zumet;
    };
    struct VerifyTokenResponseStruct {
        std::int32_t result_code { -2 };
        std::string desc;
    };
    struct UpdateUserPwdResponseStruct {
        std::int32_t result_code { -2 };
        std::string userid;
        std::string desc;
        std::string token;
        std::string remain_time;
    };
    struct forgetResponseStruct {
        std::string result_code; // text: a number in the answer reads as empty
        std::string desc;
    };
    struct UpPtResponseStruct {
        std::int32_t result_code { -2 };
        std::string desc;
    };
    struct RouteResponseStruct {
        std::int32_t result_code { -2 };
        std::string desc;
        std::string address;
        std::string alive_address;
        std::string public_key;
        std::string org_name;
    };
    struct GetPublicKeyResponseStruct {
        std::string type;
        std::string format;
        std::string key_str;
    };

    virtual void verifyCredentialsCallback(const std::int32_t& code, const std::string& msg,
                                           const VerifyCredentialsResponseStruct& response, const ICommand* command) = 0;
    virtual void getPersonDetailCallback(const std::int32_t& code, const std::string& msg,
                                         const PersonDetailResponseStruct& response, const ICommand* command) = 0;
    virtual void policyCallback(const std::int32_t& code, const std::string& msg,
                                const PolicyResponseStruct& response, const ICommand* command) = 0;
    virtual void verifyTokenCallback(const std::int32_t& code, const std::string& msg,
                                     const VerifyTokenResponseStruct& response, const ICommand* command) = 0;
    virtual void updateUserPswCallback(const std::int32_t& code, const std::string& msg,
                                       const UpdateUserPwdResponseStruct& response, const ICommand* command) = 0;
    virtual void updateUserStatusCallback(const std::int32_t& code, const std::string& msg,
                                          const VerifyTokenResponseStruct& response, const ICommand* command) = 0;
    virtual void forgetPwdCallback(const std::int32_t& code, const std::string& msg,
                                   const forgetResponseStruct& response, const ICommand* command) = 0;
    virtual void upPtCallback(const std::int32_t& code, const std::string& msg, const UpPtResponseStruct& response,
                              const ICommand* command) = 0;
    virtual void routeCallback(const std::int32_t& code, const std::string& msg, const RouteResponseStruct& response,
                               const ICommand* command) = 0;
    virtual void getPublicKeyCallback(const std::int32_t& code, const std::string& msg,
                                      const GetPublicKeyResponseStruct& response, const ICommand* command) = 0;

    virtual ~IAccountCallback() = default;
};
