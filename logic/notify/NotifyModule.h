#pragma once
// The stateless implementation of INotify: each operation starts one command
// through the command framework. The module manager creates it on first use
// and keeps it for the life of the process. Main thread only.

#include "logic/notify/INotify.h"

class NotifyModule : public INotify {
public:
    ICommand* getBroadcast(INotifyCallback* callback, const GetBroadcastRequestStruct& request) override;
    ICommand* getPublicContractList(INotifyCallback* callback, const GetPublicContractsRequestStruct& request) override;
    ICommand* commitPublicRes(INotifyCallback* callback, const CommitPublicResRequestStruct& request) override;
};
