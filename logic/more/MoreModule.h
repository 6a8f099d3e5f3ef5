#pragma once
// The stateless implementation of IMore: each operation starts one command
// through the command framework. The module manager creates it on first use
// and keeps it for the life of the process. Main thread only.

#include "logic/more/IMore.h"

class MoreModule : public IMore {
public:
    ICommand* getVersion(IMoreCallback* callback) override;
    ICommand* feedback(IMoreCallback* callback, const FeedbackRequestStruct& request) override;
    ICommand* getHelp(IMoreCallback* callback) override;
    ICommand* orgPublicResCategory(IMoreCallback* callback, const std::string& timestamp) override;
    ICommand* orgPublicPhoneNumber(IMoreCallback* callback, const OrgPublicPhoneNumberRequestStruct& request) override;
};
