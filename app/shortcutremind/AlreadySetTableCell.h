#pragma once
// A row of the list of set reminders: the type icon, the title, the time
// line and the paused mark. Main thread only.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

class AlreadySetTableCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SimpleTableIdentifier";

    AlreadySetTableCell();

    std::shared_ptr<ui::ImageView> myImageView;
    std::shared_ptr<ui::Label> myTextLabel;
    std::shared_ptr<ui::Label> myDetailTextLabel;
    std::shared_ptr<ui::ImageView> myAcceView;
};
