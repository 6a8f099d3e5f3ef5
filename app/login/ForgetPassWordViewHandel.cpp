/*
 * Lays out a panel where the user enters a company email address and requests password help for
 * it. Tapping the send button runs sendEmail, which passes the field's text through CheckInput and
 * then either shows a toast or sends the account request. The view is also the text field's
 * delegate, so the two are tied together from construction until the destructor.
 */
#include "app/login/ForgetPassWordViewHandel.h"

#include "app/shell/SkinManager.h"
#include "app/account/AccountAdapter.h"
#include "platform/storage/Bundle.h"
#include "platform/text/Regex.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Toast.h"

namespace {

constexpr double kRowY = 50;
constexpr double kFieldWidth = 150;
constexpr double kFieldHeight = 32;
constexpr double kButtonWidth = 63;
constexpr double kGap = 10;

} // namespace

ForgetPassWordViewHandel::ForgetPassWordViewHandel(const ui::Rect& frame)
    : ui::View(frame)
{
    const double width = frame.width();
    setBackgroundColor(ui::Color::clear());

    auto picture = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, width, frame.height() });
    picture->setImage(SkinManager::getImageWithName("password_pic.png"));
    addSubview(picture);

    // Centres field, gap and button as one group. At width 320 this gives (320 - 150 - 63 - 10) /
    // 2 = 48.5; the button then ends at 271.5, leaving 48.5 on the right too.
    const double fieldX = (width - kFieldWidth - kButtonWidth - kGap) / 2;
    // The frame image extends 2 points past the field on either side and is added first, so it
    // lies beneath the field.
    auto box = std::make_shared<ui::ImageView>(ui::Rect { fieldX - 2, kRowY, kFieldWidth + 4, kFieldHeight });
    box->setImage(SkinManager::getImageWithName("box.png"));
    addSubview(box);

    m_myForgotTextField = std::make_shared<ui::TextField>(ui::Rect { fieldX, kRowY, kFieldWidth, kFieldHeight });
    m_myForgotTextField->setTag(kEmailFieldTag);
    m_myForgotTextField->setFont(ui::Font::system(14));
    m_myForgotTextField->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    m_myForgotTextField->setPlaceholder(platform::Bundle::localizedString("请输入企业邮箱地址"));
    m_myForgotTextField->setKeyboardType(ui::KeyboardType::EmailAddress);
    m_myForgotTextField->setBackgroundColor(ui::Color::clear());
    m_myForgotTextField->setDelegate(this);
    addSubview(m_myForgotTextField);

    auto send = std::make_shared<ui::Button>(ui::ButtonType::Custom,
                                             ui::Rect { fieldX + kFieldWidth + kGap, kRowY, kButtonWidth, kFieldHeight });
    send->setTag(kSendButtonTag);
    send->setTitle(platform::Bundle::localizedString("发送"));
    send->setTitleColor(ui::Color::white());
    send->setBackgroundImage(SkinManager::getImageWithName("button02.png"), ui::Normal);
    send->setBackgroundImage(SkinManager::getImageWithName("button02_down.png"), ui::Highlighted);
    send->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { sendEmail(); });
    addSubview(send);
}

ForgetPassWordViewHandel::~ForgetPassWordViewHandel()
{
    // The field is shared and may outlive this view, so the delegate is cleared to keep it from
    // calling a destroyed object.
    m_myForgotTextField->setDelegate(nullptr);
}

std::shared_ptr<ForgetPassWordViewHandel> ForgetPassWordViewHandel::initWithFrame(const ui::Rect& frame)
{
    return std::make_shared<ForgetPassWordViewHandel>(frame);
}

bool ForgetPassWordViewHandel::CheckInput(const std::string& text)
{
    // Compiled once, on the first call. The last label must have two to four letters: an ending of
    // .info matches, .museum doesn't.
    static const auto pattern =
        platform::text::Regex::compile("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
    // The strict comparison leaves room for a terminating zero: a 64-byte field would accept at
    // most 63 bytes. If the pattern failed to compile, every address is rejected.
    return text.size() < sizeof(IAccount::GetAdminInfoRequestStruct::email) && pattern && pattern->fullMatch(text);
}

void ForgetPassWordViewHandel::sendEmail()
{
    const std::string address = m_myForgotTextField->text();
    if (!CheckInput(address)) {
        ui::Toast::show(platform::Bundle::localizedString("邮箱格式不正确!"));
        return;
    }
    // The request encodes the address on the wire.
    IAccount::GetAdminInfoRequestStruct request {};
    IAccount::fillText(request.email, address);
    AccountAdapter::sharedAccountAdapter()->forgetPwd(request, nullptr);
}

bool ForgetPassWordViewHandel::textFieldShouldReturn(ui::TextField& field)
{
    // Return only gives up the keyboard focus; sending takes a tap on the button.
    field.resignFirstResponder();
    return true;
}
