#pragma once
// The new-team screen, presented bare over the team list: the team's name,
// the chosen members as chips (with a delete mode), and done, which asks the
// server to create the team, stores the team and its members from the answer
// and tells the list to reload before the screen closes. Main thread only.

#include "app/contacts/ContactEntityData.h"
#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class LoadingView;

namespace ui {
class Button;
class ImageView;
class TextField;
}

class AddGroupViewController : public RootViewController, public ui::ScrollViewDelegate {
public:
    static constexpr const char* kClassName = "AddGroupViewController";
    static constexpr const char* kTitle = "新增项目组";
    static constexpr const char* kEmptyNameText = "项目组名称不可为空.";
    static constexpr const char* kCreatedText = "项目组创建成功!";
    static constexpr const char* kRefusedText = "项目组创建失败!";
    static constexpr int kFirstChipTag = 50001;
    static constexpr double kMaxChipAreaHeight = 205;

    // Makes the member selection for this screen; it hands its choice back
    // through setSelectArray and showScrollView. Without it the add button
    // only leaves delete mode.
    using MemberSelectionFactory = std::function<std::shared_ptr<ui::ViewController>(AddGroupViewController& caller)>;
    static void setMemberSelectionFactory(MemberSelectionFactory factory);

    static std::shared_ptr<AddGroupViewController> init();

    AddGroupViewController() = default;
    ~AddGroupViewController() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

    void showMembersView();
    // Rebuilds the chips and the add/delete strip from selectArray and sizes
    // the member box to them.
    void showScrollView();
    void setSelectArray(ContactEntityList members) { selectArray = std::move(members); }

    void addButtonAction();
    void deleteButtonAction();
    void delButton(ui::Button* sender);
    void rightButtonAction();
    void leftButtonAction();
    void addGroup(const platform::Notification& notification);
    void addActivityIndicatorView();
    void removeActivityIndicatorView();

    bool isDelContact() const { return m_isDelContact; }

    std::shared_ptr<ui::TextField> textField;
    // Nothing until the member selection first hands a list back.
    std::optional<ContactEntityList> selectArray;
    std::shared_ptr<ui::View> members_v;
    std::shared_ptr<ui::ImageView> titleIV;
    std::shared_ptr<ui::ScrollView> scroll_View;
    std::shared_ptr<ui::ImageView> addIV;
    std::shared_ptr<LoadingView> loadingview;

    // The member list as the server takes it: the compact JSON array of the
    // ids as texts, "[]" for none.
    static std::string memberListJson(const ContactEntityList& members);

private:
    std::size_t memberCount() const { return selectArray ? selectArray->size() : 0; }
    void setDeleteMarksHidden(bool hidden);
    void toast(const std::string& text);

    bool m_isDelContact { false };
};
