#pragma once
// One row of the announcements list: the title, the publisher line under it
// and the shortened date on the right, over the list's row picture. Main
// thread only.

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class BroadcastModel;

class AnnouncementCell : public ui::TableViewCell {
public:
    static constexpr double kRowHeight = 50;
    static constexpr const char* kBackgroundImage = "list_bg.png";

    AnnouncementCell(const std::string& reuseIdentifier, double width);

    // Title bold black while unread, plain grey once read; "发布人：<from>"
    // or nothing; the date as the utilities shorten it.
    void showBroadcast(const BroadcastModel& broadcast);

    std::shared_ptr<ui::Label> themeLabel;
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::Label> dateLabel;
};
