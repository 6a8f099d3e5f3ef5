/*
 * Lets the user pick one successor from the team's other members and then asks the server to take
 * the user out of the team. viewDidLoad reads the members, drops the user's own row and has
 * showScrollView lay out one chip per row; from then on a chip's tag is its only link to its row,
 * so the order of members must not change while the chips are shown. buttonClick stores the picked
 * row and rightButtonAction sends its id. Nothing local changes until
 * createUserExitGroupNotification reports success, and only then are the team's rows deleted and
 * the screen closed.
 */
#include "app/teams/ShowMembersViewController.h"

#include "app/projectteam/ProjectTeamAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/teams/ProjectTeamViewController.h"
#include "app/teams/TeamControls.h"
#include "foundation/ravo_log.h"
#include "logic/command/LogMask.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cstdlib>

namespace {

using Store = ProjectTeamDatabaseHandle;

const ui::Color kCandidateBoxBorder { 0.6, 0.6, 0.6, 1 };
// Its bottom edge, 64 + 25 = 89, is where showScrollView starts the candidate box.
const ui::Rect kInstructionFrame { 10, 64, 300, 25 };
constexpr double kCandidateBoxX = 10;


// A missing or unreadable result counts as a refusal.
bool handOverSucceeded(const platform::Notification& notification)
{
    return userInfoResultCode(notification.userInfo) == 0;
}

} // namespace

std::shared_ptr<ShowMembersViewController> ShowMembersViewController::initWithGroupIDGroupName(
    const std::string& groupId, const std::string& groupName)
{
    auto screen = std::make_shared<ShowMembersViewController>();
    screen->group_id = groupId;
    screen->group_name = groupName;
    return screen;
}

ShowMembersViewController::~ShowMembersViewController()
{
    // The observer's handler captures a bare this and the scroll view keeps this as its delegate,
    // so both are detached before the object goes.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (scroll_v)
        scroll_v->setDelegate(nullptr);
}

bool ShowMembersViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void ShowMembersViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    setNavigationTitle(kTitle);

    // The inherited left button gives way to a text button for cancel, which is a view of its own
    // added on top of the bar.
    navigationLeftButton->setHidden(true);
    auto cancel = teamcontrols::barTextButton({ 5, 7, 60, 32 }, platform::Bundle::localizedString("CVCancel"));
    cancel->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { leftButtonAction(); });
    view()->addSubview(cancel);

    teamcontrols::showDoneButton(*navigationRightButton, this, [this] { rightButtonAction(); });

    titleL = std::make_shared<ui::Label>(kInstructionFrame);
    titleL->setText(kInstruction);
    titleL->setTextColor(ui::Color::darkGray());
    titleL->setBackgroundColor(ui::Color::clear());
    view()->addSubview(titleL);

    members = Store::selectMembersWithGroup_id(group_id);
    const std::string self = Utility::getUserID();
    // The user is leaving and cannot be the successor. If no row carries the user's id, the list
    // stays as read.
    const auto own = std::find_if(members.begin(), members.end(),
                                  [&self](const platform::Dictionary& m) { return userInfoText(m, "member_id") == self; });
    if (own != members.end())
        members.erase(own);
    // Names, phone numbers and mail addresses: the log file only.
    RAVO_LOG_DEBUG_FILE_ONLY("members = %s",
                             logic::maskSecrets(platform::describe(platform::Value(platform::Array(members.begin(), members.end())))).c_str());

    // Needs members filled and titleL created, as it takes the chips from the one and its top edge
    // from the other.
    showScrollView();

    platform::NotificationCenter::defaultCenter().addObserver(
        this, ProjectTeamAdapter::kCreateUserExitGroupNotification,
        [this](const platform::Notification& n) { createUserExitGroupNotification(n); });
}

void ShowMembersViewController::showScrollView()
{
    // Names are collected in the order of members, one for each row even if the name is empty, so
    // chip i stands for members[i].
    std::vector<std::string> names;
    for (const auto& member : members)
        names.push_back(userInfoText(member, "member_name"));
    const std::vector<teamcontrols::MemberChip> chips = teamcontrols::memberChips(names, "gouxuan.png");
    const double contentHeight = teamcontrols::chipsHeight(chips);
    // The box fits its chips up to kMaxBoxHeight and scrolls beyond that. Chips 100 high give a
    // box of 105; chips 400 high give a box of 327 over content of 405.
    const double visibleHeight = std::min(contentHeight + 5, kMaxBoxHeight);
    const double width = ui::Screen::main().bounds().size.width - 20;

    // A repeated call replaces the old box, whose chips would otherwise stay on screen with tags
    // of the earlier list.
    if (scroll_v)
        scroll_v->removeFromSuperview();
    scroll_v = std::make_shared<ui::ScrollView>(ui::Rect { kCandidateBoxX, titleL->frame().maxY(), width, visibleHeight });
    scroll_v->setBackgroundColor(ui::Color::white());
    scroll_v->setCornerRadius(10);
    scroll_v->setClipsToBounds(true);
    scroll_v->setBorderWidth(1);
    scroll_v->setBorderColor(kCandidateBoxBorder);
    scroll_v->setPagingEnabled(false);
    scroll_v->setShowsVerticalScrollIndicator(true);
    scroll_v->setDelegate(this);
    scroll_v->setContentSize({ width, contentHeight + 5 });
    view()->addSubview(scroll_v);

    for (std::size_t i = 0; i < chips.size(); ++i) {
        const auto& [chip, mark] = chips[i];
        chip->setTag(static_cast<int>(i) + 1);
        // A bare pointer on purpose: the chip owns this handler, so a shared pointer captured in
        // it would keep the chip alive forever.
        ui::Button* raw = chip.get();
        chip->addTarget(this, ui::TouchUpInside, [this, raw](ui::Control&, ui::ControlEvent) { buttonClick(*raw); });
        // The mark lies on the chip and must let taps through to it. It is not added to the box by
        // itself; buttonClick finds it by tag beneath its chip.
        mark->setUserInteractionEnabled(false);
        mark->setTag(static_cast<int>(i) + kFirstMarkTag);
        scroll_v->addSubview(chip);
    }
}

// Works like a radio button: it hides each mark, shows the tapped one and copies its row. Tag 3
// shows mark 60003 and picks members[2]. Tapping the chosen chip again keeps it chosen.
void ShowMembersViewController::buttonClick(const ui::Button& chip)
{
    const int tag = chip.tag();
    if (!scroll_v || tag < 1 || tag > static_cast<int>(members.size()))
        return;
    for (int i = 0; i < static_cast<int>(members.size()); ++i)
        if (ui::View* mark = scroll_v->viewWithTag(i + kFirstMarkTag))
            mark->setHidden(true);
    if (ui::View* mark = scroll_v->viewWithTag(tag + kFirstMarkTag - 1))
        mark->setHidden(false);
    selectedMember = members[tag - 1];
}

void ShowMembersViewController::rightButtonAction()
{
    // Without the hooks object the network check is skipped and the request goes on.
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared(); hooks && !hooks->checkNetworkIsOKAndShowTipsAtTop())
        return;
    const std::string memberId = selectedMember ? userInfoText(*selectedMember, "member_id") : std::string();
    // Before the first tap there is no selectedMember, so the id is empty and the user is asked to
    // choose. A chosen row without an id ends here too.
    if (group_id.empty() || memberId.empty()) {
        teamcontrols::topToast(kNoChoiceText);
        return;
    }
    ProjectTeamAdapter::sharedProjectTeamAdapter()->createUserQuitGroup({ group_id, memberId });
}

void ShowMembersViewController::closeScreen()
{
    if (ui::NavigationController* navigation = navigationController())
        navigation->dismissViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}

void ShowMembersViewController::leftButtonAction() { closeScreen(); }

void ShowMembersViewController::createUserExitGroupNotification(const platform::Notification& notification)
{
    // A refusal leaves the database, the choice and the screen as they were, so the user can try
    // again or pick someone else.
    if (!handOverSucceeded(notification)) {
        teamcontrols::topToast(kFailedText);
        return;
    }
    NSLOGEX("%s %s 项目组成功退出。", group_id.c_str(), group_name.c_str());
    // The rows go before the notification is posted, so that whoever reacts to it by reading the
    // database no longer finds the team.
    Store::deleteGroupWithGroup_id(group_id);
    Store::deleteGroupMembersWithGroup_id(group_id);
    platform::NotificationCenter::defaultCenter().post(ProjectTeamViewController::kDismissViewControllerNotification);
    closeScreen();
    teamcontrols::topToast(kLeftText);
}
