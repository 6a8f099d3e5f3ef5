#pragma once
// What the team members and team management screens share of a member row:
// the work-state texts, the creator's place and the row's drawing. Main
// thread only.

#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class TableViewCell;
}

namespace teamrows {

using Rows = std::vector<platform::Dictionary>;

// The badge text of a work state: 出差, 病假, 事假, 年假, 婚假 for 2 to 6,
// nothing for every other value.
std::string badgeText(const std::string& workState);
// The text the detail page shows: the badge text, or 正常上班.
std::string workStateName(const std::string& workState);

// The team row's creator; nothing when the team is not stored.
std::string creatorOf(const std::string& groupId);

// Whether the first row is the creator: only a row whose "member_id" is the
// team's "create_user" carries the creator's icon and is kept from removal.
bool firstIsCreator(const Rows& rows, const std::string& creator);

// Brings the creator's row to the top, moving it (the rest keep their order)
// or swapping it with the first row. Nothing changes when the creator has no
// row.
void moveCreatorFirst(Rows& rows, const std::string& creator);
void swapCreatorFirst(Rows& rows, const std::string& creator);

// A member row's views, tagged from `firstTag` (name, department, station,
// phone, badge, badge text, icon), made once per cell.
struct RowLayout {
    int firstTag;
    double phoneWrapWidth;
    bool arrow;      // the disclosure arrow at the right
    bool background; // a white row with a grey line under it
};
void buildRowViews(ui::TableViewCell& cell, const RowLayout& layout);
void fillRowViews(ui::TableViewCell& cell, const RowLayout& layout, const platform::Dictionary& member, bool creatorIcon);

} // namespace teamrows
