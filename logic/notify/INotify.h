#pragma once
// The interface of the notice service (announcements, public contacts,
// resource commits): one operation per server request. Each starts one
// command that reads the whole request before the operation returns and
// reports once through the INotifyCallback given first; the returned pointer
// is only a key (see ICommand.h). Main thread only.
//
// The request records are plain: fixed fields of NUL-terminated UTF-8 text,
// zero-filled when made, so a byte copy is a complete copy (the adapter keeps
// one to repeat a request). Fill them with logic::setFixedText (logic/core/FixedText.h).
// Texts are raw: the commands encode them.

class ICommand;
class INotifyCallback;

class INotify {
public:
    struct GetBroadcastRequestStruct {
        char timestamp[32] {}; // "0" when no announcement is stored
    };

    struct GetPublicContractsRequestStruct {
        char timestamp[32] {}; // "resources_timeaspn", "0" when none is saved
    };

    struct CommitPublicResRequestStruct {
        char title[256] {};
        char desc[256] {};
        char number0[20] {};
        char number1[20] {};
        char number2[20] {};
        char number3[20] {};
        char number4[20] {};
        char mail[128] {};
    };

    virtual ~INotify() = default;

    virtual ICommand* getBroadcast(INotifyCallback* callback, const GetBroadcastRequestStruct& request) = 0;
    virtual ICommand* getPublicContractList(INotifyCallback* callback, const GetPublicContractsRequestStruct& request) = 0;
    virtual ICommand* commitPublicRes(INotifyCallback* callback, const CommitPublicResRequestStruct& request) = 0;
};
