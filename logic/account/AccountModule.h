#pragma once
// The stateless implementation of IAccount: each operation makes one command
// through the module manager and returns it as a key. The module manager
// creates it on first use and keeps it for the life of the process. Main
// thread only.

#include "logic/account/IAccount.h"

class AccountModule final : public IAccount {
public:
    ICommand* verifyCredentials(IAccountCallback* callback, const VerifyCredentialsRequestStruct& request) override;
    ICommand* getPersonDetail(IAccountCallback* callback) override;
    ICommand* getPolicy(IAccountCallback* callback) override;
    ICommand* verifyToken(IAccountCallback* callback) override;
    ICommand* updateUserPsw(IAccountCallback* callback, const UpdateUserPswRequestStruct& request) override;
    ICommand* updateUserStatus(IAccountCallback* callback, const UpdateUserStatusRequestStruct& request) override;
    ICommand* forgetPwd(IAccountCallback* callback, const GetAdminInfoRequestStruct& request) override;
    ICommand* upPUSH_Token(IAccountCallback* callback, const UpPtRequestStruct& request) override;
    ICommand* route(IAccountCallback* callback, const RouteRequestStruct& request) override;
    ICommand* getPublicKey(IAccountCallback* callback) override;
};
