/*
 * Shows one built-in text in a read-only text view under the navigation bar. The screen and
 * helpText both read the same constant, so what a user sees and what a caller gets cannot differ.
 */
#include "app/more/HelpInformationViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

namespace {

// The bar and the status bar.
constexpr double kHelpTextChromeHeight = 64;

// The pieces join into one string, so a line ends only where a newline is written: the first item
// spans two pieces and still shows as one paragraph.
constexpr std::string_view kHelpText =
    "一.登录\n"
    "    1.账号的获得：Corvela企业版以企业为单位开通。企业指定一位负责人在Corvela官方网站上为本企业申请开通，"
    "并为员工创建账号；员工使用负责人分配的账号登录。\n"
    "    2.登录时需要填写三项：\n"
    "        a.企业名称：负责人申请时登记的企业名称；\n"
    "        b.用户名：负责人为您创建的员工账号；\n"
    "        c.密码：由负责人设定，首次登录后请尽快在“更多”中修改。\n"
    "二.忘记密码\n"
    "    1.在登录界面点击“忘记密码”；\n"
    "    2.在弹出的输入框中填写您的企业邮箱地址，点击“发送”；\n"
    "    3.服务器会向该邮箱发送一封含有重置链接的邮件，打开链接即可取得密码；\n"
    "    4.用取得的密码登录后，请尽快修改为您自己的密码。\n"
    "三.Corvela企业版功能\n"
    "    1.通讯录：查看企业通讯录和手机本地联系人，一键拨号、发短信或邮件。\n"
    "    2.通话记录：查看通话记录，标记并上报陌生号码，把骚扰号码加入黑名单。\n"
    "    3.企业助理：与企业的各位助理交流，接收助理推送的通知和提醒。\n"
    "    4.待办事项：集中查看手机日历中的待办事项和日程。\n"
    "    5.项目组：建立项目组，发起会议邀请，向组员群发邮件和短信。\n"
    "    6.快捷提醒：设置叫醒、开会等常用提醒，到时准时通知您和同事。\n"
    "    7.消息中心：阅读企业公告和发给您的个人消息。\n"
    "    8.个人信息：查看和维护个人资料，设置出差、病假等工作状态。\n"
    "    9.更多：通讯录助手、密码设置等更多功能。\n";

} // namespace

// The view points at a constant that lives for the whole run, so callers may keep it and need no
// screen.
std::string_view HelpInformationViewController::helpText() { return kHelpText; }

void HelpInformationViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    navigationLeftButton->setHidden(false);
    navigationRightButton->setHidden(true);
    setNavigationTitle("帮助");

    const ui::Rect screen = ui::Screen::main().bounds();
    // Gives up 64 of the screen's height: 480 leaves 416.
    _textView = std::make_shared<ui::TextView>(ui::Rect(0, kBarHeight, screen.width(), screen.height() - kHelpTextChromeHeight));
    _textView->setEditable(false);
    _textView->setFont(ui::Font::system(16));
    _textView->setDataDetectorTypes(ui::TextView::DataDetectorAll);
    _textView->setText(std::string(kHelpText));
    view()->addSubview(_textView);
}
