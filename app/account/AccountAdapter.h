#pragma once
// The bridge between the screens and the account service: sends each request
// through IAccount, turns every answer into a notification, and keeps what
// the rest of the application reads (user id, token, token lifetime, the
// user's name, the profile file). Route, public key, credentials, policy and
// push-token requests are repeated after a network failure. Main thread only.

#include "logic/account/IAccount.h"
#include "logic/command/ACKBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ICommand;

class AccountAdapter : public IAccountCallback, public ACKBase {
public:
    // Made on the first call and kept for the life of the process.
    static AccountAdapter* sharedAccountAdapter();
    // Drops the shared adapter (its module goes with the module manager's
    // reset). Tests only.
    static void resetForTesting();

    ~AccountAdapter() override;
    AccountAdapter(const AccountAdapter&) = delete;
    AccountAdapter& operator=(const AccountAdapter&) = delete;

    // `failed` is the command whose request is being repeated, null when a
    // screen sends. Each returns the new command as a key only (ICommand.h).
    ICommand* verifyCredentials(const IAccount::VerifyCredentialsRequestStruct& request, const ICommand* failed);
    ICommand* getPersonDetail(const ICommand* failed);
    ICommand* getPolicy(const ICommand* failed);
    ICommand* verifyToken(const ICommand* failed);
    ICommand* updateUserPsw(const IAccount::UpdateUserPswRequestStruct& request, const ICommand* failed);
    ICommand* updateUserStatus(const IAccount::UpdateUserStatusRequestStruct& request, const ICommand* failed);
    ICommand* forgetPwd(const IAccount::GetAdminInfoRequestStruct& request, const ICommand* failed);
    ICommand* upPUSH_Token(const IAccount::UpPtRequestStruct& request, const ICommand* failed);
    ICommand* route(const IAccount::RouteRequestStruct& request, const ICommand* failed);
    ICommand* getPublicKey(const ICommand* failed);

    void verifyCredentialsCallback(const std::int32_t& code, const std::string& msg,
                                   const VerifyCredentialsResponseStruct& response, const ICommand* command) override;
    void getPersonDetailCallback(const std::int32_t& code, const std::string& msg,
                                 const PersonDetailResponseStruct& response, const ICommand* command) override;
    void policyCallback(const std::int32_t& code, const std::string& msg, const PolicyResponseStruct& response,
                        const ICommand* command) override;
    void verifyTokenCallback(const std::int32_t& code, const std::string& msg,
                             const VerifyTokenResponseStruct& response, const ICommand* command) override;
    void updateUserPswCallback(const std::int32_t& code, const std::string& msg,
                               const UpdateUserPwdResponseStruct& response, const ICommand* command) override;
    void updateUserStatusCallback(const std::int32_t& code, const std::string& msg,
                                  const VerifyTokenResponseStruct& response, const ICommand* command) override;
    void forgetPwdCallback(const std::int32_t& code, const std::string& msg, const forgetResponseStruct& response,
                           const ICommand* command) override;
    void upPtCallback(const std::int32_t& code, const std::string& msg, const UpPtResponseStruct& response,
                      const ICommand* command) override;
    void routeCallback(const std::int32_t& code, const std::string& msg, const RouteResponseStruct& response,
                       const ICommand* command) override;
    void getPublicKeyCallback(const std::int32_t& code, const std::string& msg,
                              const GetPublicKeyResponseStruct& response, const ICommand* command) override;

    // "<data folder>/<user id>_profile.xml"; "" when the stored user id is
    // not one plain identifier.
    static std::string profilePath();
    // True for a non-empty text of A-Z, a-z, 0-9, "_" and "-" only: the user
    // ids that may name per-user files and tables.
    static bool isPlainUserID(std::string_view userID);

private:
    AccountAdapter();

    // Records a request that may be repeated, or moves the failed command's
    // entry to the new one.
    void record(ICommand* command, const ICommand* failed, const void* request, std::size_t size,
                std::int32_t attempts);
    // Step one of every answer: true when the request was sent again.
    bool repeated(std::int32_t code, const ICommand* command);
    // The request copy to send again, or null when the answer is final.
    template <class Request>
    const Request* repeatable(std::int32_t code, const ICommand* command);

    IAccount* account { nullptr }; // the module manager's; not owned
};
