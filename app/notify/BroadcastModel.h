#pragma once
// One announcement as the screens and the announcement store see it. A plain
// model object; `bHaveRead` is false when made. Main thread.

#include "platform/core/Value.h"

#include <string>

class BroadcastModel : public platform::Object {
public:
    std::string strBroadID;
    std::string strBroadTitle;
    std::string strBroadDate;
    std::string strBroadFrom;
    std::string strBroadKind;
    std::string strBroadHref;
    std::string strBroadDesc;
    std::string strBroadReadStatus; // the server's read status; never stored
    std::string strTimeaspn;        // the stamp of the answer that brought it
    bool bHaveRead { false };
};
