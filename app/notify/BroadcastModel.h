#pragma once
// One announcement as the screens and the announcement store see it. A plain
// model object; `bHaveRead` is false when made. Main thread.

#include "platform/core/Value.h"

#include <cstdlib>
#include <string>
#include <vector>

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

    // Fills the stored fields from a row of the announcements table, columns
    // in table order; `strTimeaspn` stays empty. Short rows read as empty.
    void reloadItemByDataArray(const std::vector<std::string>& row)
    {
        const auto column = [&row](std::size_t index) { return index < row.size() ? row[index] : std::string(); };
        strBroadID = column(1);
        strBroadTitle = column(2);
        strBroadDate = column(3);
        strBroadFrom = column(4);
        strBroadKind = column(5);
        strBroadHref = column(6);
        strBroadDesc = column(7);
        bHaveRead = std::strtoll(column(8).c_str(), nullptr, 10) > 0;
        strTimeaspn.clear();
    }
};
