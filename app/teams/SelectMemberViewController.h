#pragma once
// Chooses a team's members from the enterprise directory. Type 1 serves the
// new-team screen and hands a changed choice back to it; type 2 serves the
// team management screen and sends the team's new member list itself, the
// management screen taking the answer. The directory browser and the search
// bar's results add and remove people in the working list directly; done
// compares it with the starting choice as sets of ids. Presented modally as
// the root of its own navigation controller. Main thread only.

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/browser/ContactsShowTableView.h"
#include "app/contacts/search/SearchBarCommonView.h"
#include "app/shell/RootViewController.h"
#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace ui {
class Label;
}

class SelectMemberViewController : public RootViewController {
public:
    static constexpr const char* kClassName = "SelectMemberViewController";
    static constexpr const char* kTitle = "选择成员";
    static constexpr const char* kUnchangedText = "当前无修改！";
    static constexpr const char* kNoneChosenText = "您没有选择联系人！";
    static constexpr const char* kSearchOnlyHint = "通 过 搜 索 添 加 联 系 人";
    static constexpr const char* kDomainEnterKey = "kDomainEnter";

    enum Caller { NewTeam = 1, ManageTeam = 2 };

    // Type 1 starts from `members` (nothing is an empty start); type 2 reads
    // the team's member rows and ignores `members`.
    static std::shared_ptr<SelectMemberViewController> initWithWhichControllerGroup_idMembers(
        int type, const std::string& groupId, const std::optional<ContactEntityList>& members);

    SelectMemberViewController();
    ~SelectMemberViewController() override;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

    void rightButtonAction();
    void leftButtonAction();

    // The ids of a starting or working choice: an entity's contact_id, a
    // member row's "member_id"; anything else is skipped.
    static std::set<std::string> idsOf(const platform::Array& choice);
    static std::set<std::string> idsOf(const ContactEntityList& choice);

    int controllerType { NewTeam };
    std::string group_id;
    // Entities (type 1) or member rows (type 2).
    platform::Array haveSelectedMembers;
    // Shared with the directory views, which change it in place.
    std::shared_ptr<ContactEntityList> selectArray { std::make_shared<ContactEntityList>() };
    std::weak_ptr<ui::ViewController> frontController;
    void setFrontController(const std::shared_ptr<ui::ViewController>& caller) { frontController = caller; }

    std::shared_ptr<ContactsShowTableView> browser;
    std::shared_ptr<SearchBarCommonView> searchBar;
    std::shared_ptr<ui::Label> hintLabel;

private:
    class SearchHost : public SearchBarCommonViewDelegate {
    public:
        explicit SearchHost(SelectMemberViewController& screen)
            : m_screen(screen)
        {
        }
        ui::View* navigationView() override { return m_screen.navigationView.get(); }

    private:
        SelectMemberViewController& m_screen;
    };
    SearchHost m_searchHost { *this };
};
