/*
 * Turns member dictionaries into work-state texts, a creator-first order and the views of a table
 * cell. buildRowViews creates the views once, and fillRowViews finds them again by tag, so both
 * must be given the same firstTag. The creator's id from creatorOf feeds the ordering and
 * firstIsCreator, whose answer suits the creatorIcon argument of fillRowViews. An empty id stands
 * for an unknown creator and matches no row.
 */
#include "app/teams/TeamMemberRows.h"

#include "app/shell/SkinManager.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/UserInfo.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cstdlib>

namespace teamrows {

namespace {

const ui::Color kMemberGreyText = ui::Color::fromRGB255(115, 115, 114);

std::string rowText(const platform::Dictionary& row, const char* key) { return userInfoText(row, key); }

std::shared_ptr<ui::Image> stretchedSkinImage(const char* name)
{
    auto image = SkinManager::getImageWithName(name);
    // A picture the skin lacks stays null, so stretchable is not called through a null pointer.
    return image ? image->stretchable(15, 15) : nullptr;
}

double wrappedTextWidth(const std::string& text, const ui::Font& font, double bound)
{
    // The height of 2000 leaves room for many wrapped lines, so the bound on the width is what
    // shapes the result.
    return gfx::TextLayout::measure(text, font, { bound, 2000 }, gfx::LineBreakMode::WordWrap).width;
}

} // namespace

std::string badgeText(const std::string& workState)
{
    static const char* const kTexts[] = { "出差", "病假", "事假", "年假", "婚假" };
    // Empty or non-numeric text parses as 0 and an overflowing number is clamped to the limit of
    // the type, so both fall outside 2 to 6 and give no text.
    const long long code = std::strtoll(workState.c_str(), nullptr, 10);
    // State 2 is entry 0: "4" reads kTexts[2], 事假.
    return code >= 2 && code <= 6 ? kTexts[code - 2] : std::string();
}

std::string workStateName(const std::string& workState)
{
    const std::string text = badgeText(workState);
    return text.empty() ? "正常上班" : text;
}

std::string creatorOf(const std::string& groupId)
{
    const auto teams = ProjectTeamDatabaseHandle::selectGroupWithGroup_id(groupId);
    return teams.empty() ? std::string() : rowText(teams.front(), "create_user");
}

bool firstIsCreator(const Rows& rows, const std::string& creator)
{
    // Without the check for an empty creator, a row whose id also reads as empty would count as
    // the creator.
    return !rows.empty() && !creator.empty() && rowText(rows.front(), "member_id") == creator;
}

namespace {

Rows::iterator findCreatorRow(Rows& rows, const std::string& creator)
{
    if (creator.empty())
        return rows.end();
    return std::find_if(rows.begin(), rows.end(),
                        [&](const platform::Dictionary& row) { return rowText(row, "member_id") == creator; });
}

} // namespace

void moveCreatorFirst(Rows& rows, const std::string& creator)
{
    const auto found = findCreatorRow(rows, creator);
    // With the creator third, A B C D becomes C A B D. The check against end() must come first,
    // because found + 1 would step past the end.
    if (found != rows.end())
        std::rotate(rows.begin(), found, found + 1);
}

void swapCreatorFirst(Rows& rows, const std::string& creator)
{
    const auto found = findCreatorRow(rows, creator);
    // With the creator third, A B C D becomes C B A D: only two rows change places.
    if (found != rows.end())
        std::iter_swap(rows.begin(), found);
}

// Adds a fresh set of views on each call, so call it once for a cell and use fillRowViews for
// every later change.
void buildRowViews(ui::TableViewCell& cell, const RowLayout& layout)
{
    const double width = ui::Screen::main().bounds().size.width;
    if (layout.background) {
        // A cell that has no width yet takes the screen's width.
        const double cellWidth = cell.frame().width() > 0 ? cell.frame().width() : width;
        auto background = std::make_shared<ui::View>(ui::Rect { 0, 0, cellWidth, 55 });
        background->setBackgroundColor(ui::Color::white());
        auto line = std::make_shared<ui::View>(ui::Rect { 0, 54, cellWidth, 1 });
        line->setBackgroundColor(ui::Color::lightGray());
        background->addSubview(line);
        cell.contentView().addSubview(background);
    }
    // The four text labels get no frame, font or text here; they show nothing until fillRowViews
    // sets these.
    for (int offset = 0; offset < 4; ++offset) {
        auto label = std::make_shared<ui::Label>();
        label->setTag(layout.firstTag + offset);
        label->setNumberOfLines(0);
        label->setBackgroundColor(ui::Color::clear());
        cell.addSubview(label);
    }
    auto badge = std::make_shared<ui::ImageView>(ui::Rect { 63, 2, 35, 20 });
    badge->setTag(layout.firstTag + 4);
    badge->setImage(stretchedSkinImage("travel_label.png"));
    badge->setHidden(true);
    auto badgeLabel = std::make_shared<ui::Label>(ui::Rect { 8, -1, 25, 20 });
    badgeLabel->setTag(layout.firstTag + 5);
    badgeLabel->setBackgroundColor(ui::Color::clear());
    badgeLabel->setTextColor(ui::Color::white());
    badgeLabel->setFont(ui::Font::system(12));
    // As a child of the badge, the text hides and moves with it.
    badge->addSubview(badgeLabel);
    cell.addSubview(badge);
    auto icon = std::make_shared<ui::ImageView>(ui::Rect { 0, 6, 20, 20 });
    icon->setTag(layout.firstTag + 6);
    icon->setImage(stretchedSkinImage("guanliyuan_icon.png"));
    icon->setHidden(true);
    cell.addSubview(icon);
    if (layout.arrow) {
        // The arrow needs no tag because fillRowViews never touches it. It ends 5 points before
        // the right edge of the screen.
        auto arrow = std::make_shared<ui::ImageView>(ui::Rect { width - 20, 23, 15, 15 });
        arrow->setImage(SkinManager::getImageWithName("jt_icon.png"));
        cell.addSubview(arrow);
    }
}

// Sets every text, frame and hidden flag that depends on the member, so a cell filled for one
// member can be filled again for another. Views that are not found by tag are skipped.
void fillRowViews(ui::TableViewCell& cell, const RowLayout& layout, const platform::Dictionary& member, bool creatorIcon)
{
    auto label = [&](int offset) { return dynamic_cast<ui::Label*>(cell.viewWithTag(layout.firstTag + offset)); };
    double oneLine = 0;
    if (ui::Label* name = label(0)) {
        const ui::Font font = ui::Font::system(16);
        const std::string text = rowText(member, "member_name");
        name->setFont(font);
        name->setText(text);
        name->setFrame({ 10, 2, wrappedTextWidth(text, font, 80), 25 });
        // The name's own frame wraps at 80, so the width on a single line is measured apart; the
        // badge and the icon are placed by it.
        oneLine = gfx::TextLayout::measure(text, font, { 1000, 20 }, gfx::LineBreakMode::WordWrap).width;
    }
    if (ui::View* badge = cell.viewWithTag(layout.firstTag + 4)) {
        // The name starts at x 10, hence the added 10. A name 40 wide puts the badge at 55, a gap
        // of 5; a name 100 wide is capped and puts it at 90.
        badge->setFrame({ std::min(80.0, oneLine + 5) + 10, 6, 35, 20 });
        const std::string text = badgeText(rowText(member, "wrok_state"));
        if (auto* badgeLabel = dynamic_cast<ui::Label*>(badge->viewWithTag(layout.firstTag + 5)))
            badgeLabel->setText(text);
        badge->setHidden(text.empty());
    }
    if (ui::View* icon = cell.viewWithTag(layout.firstTag + 6)) {
        // A name 40 wide puts the icon at 115; from a width of 75 on it stays at 130, just right
        // of the capped badge, which ends at 125.
        icon->setFrame({ oneLine + 5 < 80 ? oneLine + 75 : 130, 6, 20, 20 });
        icon->setHidden(!creatorIcon);
    }
    // Department and station share the column at x 160, and the phone goes under the name. The
    // lower line ends at 27 + 25 = 52, inside the 55 points of the background. Only the phone's
    // wrap width differs by screen.
    const struct {
        int offset;
        const char* key;
        double size, x, y, wrap;
    } fields[] = { { 1, "department", 14, 160, 2, 150 },
                   { 2, "station", 14, 160, 27, 150 },
                   { 3, "main_phone", 16, 10, 27, layout.phoneWrapWidth } };
    for (const auto& field : fields) {
        if (ui::Label* view = label(field.offset)) {
            const ui::Font font = ui::Font::system(field.size);
            const std::string text = rowText(member, field.key);
            view->setFont(font);
            view->setText(text);
            view->setTextColor(kMemberGreyText);
            view->setFrame({ field.x, field.y, wrappedTextWidth(text, font, field.wrap), 25 });
        }
    }
}

} // namespace teamrows
