#pragma once
// The interface of the account service (route, public key, credentials, token, policy, person detail, password and work status): one operation per server request, each
// returning the key of the command that carries it. Main thread only.

class IAccount {
public:
    virtual ~IAccount() = default;
};
