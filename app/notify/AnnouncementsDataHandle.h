#pragma once
// The signed-in user's announcements in the main database, table
// "Announcements_table_<user id>". Every value is bound; the table name is
// checked. Failures answer no (false, "0"). Main thread.

#include "app/notify/BroadcastModel.h"

#include <memory>
#include <string>
#include <vector>

class AnnouncementsDataHandle {
public:
    AnnouncementsDataHandle() = delete;

    // Every other operation makes the table first when it is missing.
    static void createAnnouncementsTable();
    // The rows whose read_flag is 0.
    static long long getUnReadAnnouncementsCount();
    static bool isExistAnnouncements(const std::string& broadId);
    // read_flag is 1 when bHaveRead, else 0.
    static bool insertAnnouncements(const BroadcastModel& model);
    static bool updateAnnouncementReadFlagReadFlag(const std::string& broadId, bool readFlag);
    // Every row, newest "broad_date" first; rows whose date does not parse
    // count as the oldest (ties: the later stored first).
    static std::vector<std::shared_ptr<BroadcastModel>> getAllAnnouncement();
    static bool removeAnnouncementWithid(const std::string& broadId);
    // Empties the table; the table stays.
    static bool removeAll();
    // The smallest stored "timeaspn" by integer value, as stored; "0" with no
    // row (or an empty value).
    static std::string getTimespn();
};
