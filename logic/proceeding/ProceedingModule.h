#pragma once
// The stateless implementation of IProceeding: each operation makes one
// command through the module manager and returns it as a key. The module
// manager creates it on first use and keeps it for the life of the process.
// Main thread only.

#include "logic/proceeding/IProceeding.h"

class ProceedingModule final : public IProceeding {
public:
    ICommand* eventAdd(IProceedingCallback* callback, const EvnetAddRequestStruct& request) override;
    ICommand* evnetUpdate(IProceedingCallback* callback, const EvnetUpdateRequestStruct& request) override;
    ICommand* evnetDelete(IProceedingCallback* callback, const EvnetDeleteRequestStruct& request) override;
    ICommand* getDetailByUmid(IProceedingCallback* callback, const GetDetailByUmidRequestStruct& request) override;
    ICommand* eventRead(IProceedingCallback* callback, const EvnetReadRequestStruct& request) override;
    ICommand* eventBackup(IProceedingCallback* callback, const EvnetBackupListRequestStruct& request) override;
    ICommand* eventRestore(IProceedingCallback* callback, const EvnetRestoreRequestStruct& request) override;
    ICommand* evnetSureRead(IProceedingCallback* callback, const EvnetSureReadRequestStruct& request) override;
    ICommand* evnetConfirmAccept(IProceedingCallback* callback,
                                 const EvnetConfirmAcceptRequestStruct& request) override;
    ICommand* appDownloadApp(IProceedingCallback* callback, const AppDownloadAppRequestStruct& request) override;
};
