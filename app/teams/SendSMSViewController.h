#pragma once
// One text that the server sends as an SMS to every member of a project
// team. Opened from the chat's function panel as the root of its own
// navigation controller, presented modally. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
}

class SendSMSViewController : public RootViewController, public ui::TextViewDelegate {
public:
    static constexpr const char* kClassName = "SendSMSViewController";
    static constexpr const char* kTitle = "群发短信";
    static constexpr const char* kPlaceholder = "请编写您的短信内容";
    static constexpr const char* kEmptyText = "内容不能为空";
    static constexpr const char* kSentText = "短信发送成功！";
    static constexpr const char* kAllowanceUsedText = "资费包不足！";
    static constexpr const char* kFailedText = "短信发送失败！";
    static constexpr int kAllowanceUsedCode = 5;

    static std::shared_ptr<SendSMSViewController> initWithGroup_idGroup_name(const std::string& groupId,
                                                                             const std::string& groupName);
    SendSMSViewController() = default;
    ~SendSMSViewController() override;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

    void leftButtonAction();
    void sendButtonAction();
    void groupNoteNotification(const platform::Notification& notification);
    bool textViewShouldBeginEditing(ui::TextView& view) override;
    bool textViewShouldEndEditing(ui::TextView& view) override;

    std::string group_id;
    std::string group_name;
    std::shared_ptr<ui::TextView> text_v;
    std::shared_ptr<ui::Button> sendBt;
    std::shared_ptr<ui::ImageView> textImageView;
    // The "收件人: " strip's team label.
    std::shared_ptr<ui::Label> recipientsLabel;
};
