#pragma once
// The assistant service: one operation per server request. Each operation
// makes one new command and returns it as a key only (see ICommand.h); the
// answer comes back exactly once, on a later pass of the main run loop,
// through the IAssistantCallback operation of the same name. A command reads
// its request record during the operation only; the caller may drop it
// afterwards. Main thread only.

#include <string>

class ICommand;
class IAssistantCallback;

class IAssistant {
public:
    // The read receipt of one pushed message.
    struct ImSureReadRequestStruct {
        std::string msg_id; // the server's id of the pushed message
    };

    virtual ICommand* imSureRead(IAssistantCallback* callback, const ImSureReadRequestStruct& request) = 0;

    virtual ~IAssistant() = default;
};

// Receives every answer of the assistant service. Each operation runs inside
// the command's answer handler on the main thread; the code, the message and
// the record are gone once it returns, so a receiver copies what it keeps.
// `code`: the server's "code" (0 on success), -1 for an unreadable answer, or
// a transport code (-2 not 200, -3 timeout, -4 no exchange, -6 gzip). The
// record is filled only when the code is 0 and the answer has its payload;
// otherwise it is the new one (empty texts, zero numbers).
class IAssistantCallback {
public:
    struct ImSureReadResponseStruct {
        int result_code { 0 };
        std::string desc;
    };

    virtual void imSureReadCallback(const int& code, const std::string& msg,
                                    const ImSureReadResponseStruct& response) = 0;

    virtual ~IAssistantCallback() = default;
};
