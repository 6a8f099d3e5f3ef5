#pragma once
// The forgotten-password panel of the login screen: one field for the
// enterprise mailbox and a send button. A well-formed address goes to the
// account adapter's password reminder; the login screen shows the answer and
// closes the panel. Main thread only.

#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Button;
}

class ForgetPassWordViewHandel : public ui::View, public ui::TextFieldDelegate {
public:
    static constexpr int kEmailFieldTag = 220;
    static constexpr int kSendButtonTag = 221;

    explicit ForgetPassWordViewHandel(const ui::Rect& frame);
    ~ForgetPassWordViewHandel() override;
    static std::shared_ptr<ForgetPassWordViewHandel> initWithFrame(const ui::Rect& frame);

    // The send button: checks the address and sends the request.
    void sendEmail();
    // A whole-text match of the mailbox pattern. Addresses that do not fit
    // the request's e-mail field are refused too.
    static bool CheckInput(const std::string& text);

    bool textFieldShouldReturn(ui::TextField& field) override;

    ui::TextField& field() { return *m_myForgotTextField; }

private:
    std::shared_ptr<ui::TextField> m_myForgotTextField;
};
