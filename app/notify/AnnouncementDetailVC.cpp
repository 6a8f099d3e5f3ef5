/*
 * Shows a single broadcast as a scrolling page. loadView builds empty labels and a web view,
 * viewWillAppear fills them from broadCast, and webViewDidFinishLoad fits the page to the loaded
 * description. The caller therefore sets broadCast before the screen appears.
 */
#include "app/notify/AnnouncementDetailVC.h"

#include "app/shell/SkinManager.h"
#include "platform/ui/Button.h"
#include "platform/storage/Bundle.h"
#include "platform/text/Utf8.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

namespace {

constexpr double kDetailStatusBar = 20;
// Covers "yyyy-MM-dd HH:mm", so "2024-03-05 09:30:00" is shown as "2024-03-05 09:30".
constexpr std::size_t kDateLength = 16;

} // namespace

AnnouncementDetailVC::~AnnouncementDetailVC()
{
    // The web view is shared and may outlive this controller, so it must not keep calling it as
    // its delegate. It is null when loadView never ran.
    if (_webView) {
        _webView->stopLoading();
        _webView->setDelegate(nullptr);
    }
}

std::string AnnouncementDetailVC::senderLine(const BroadcastModel& broadcast)
{
    // The date to the minute; a shorter date whole, never cut inside a character.
    std::string date = platform::text::substringUtf16(broadcast.strBroadDate, 0, kDateLength);
    return "发布人:" + broadcast.strBroadKind + "/" + broadcast.strBroadFrom + "  " + date;
}

// The description goes in unescaped, so its tags act as markup. The viewport width of 310 equals
// the web view's width on a 320-point screen (320 - 10), and break-all lets long runs without
// spaces wrap.
std::string AnnouncementDetailVC::descriptionDocument(const std::string& description)
{
    return "<HTML><head><title>Text View</title><meta name='viewport' content='width=310; initial-scale=1.0; "
           "maximum-scale=1.0; user-scalable=0;'/></head><BODY style=font-size:14px  text=gray><p "
           "style='word-break:break-all'>"
        + description + "</p></BODY></HTML>";
}

void AnnouncementDetailVC::loadView()
{
    RootViewController::loadView();
    navigationLeftButton->setHidden(false);
    setNavigationTitle(platform::Bundle::localizedString("CVCorporateAnnouncements"));

    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.width();
    _detailScrollView = std::make_shared<ui::ScrollView>(
        ui::Rect { 0, kBarHeight, width, screen.height() - kBarHeight - kDetailStatusBar });
    _detailScrollView->setClipsToBounds(true);
    _detailScrollView->setBackgroundColor(ui::Color::clear());
    _detailScrollView->setPagingEnabled(true);
    view()->addSubview(_detailScrollView);

    _themeLabel = std::make_shared<ui::Label>(ui::Rect { 5, 15, width - 10, 20 });
    _themeLabel->setFont(ui::Font::system(16));
    _themeLabel->setTextAlignment(ui::TextAlignment::Center);
    _themeLabel->setBackgroundColor(ui::Color::clear());
    _detailScrollView->addSubview(_themeLabel);

    _nameLabel = std::make_shared<ui::Label>(ui::Rect { 5, 45, width - 10, 20 });
    _nameLabel->setFont(ui::Font::system(13));
    _nameLabel->setTextColor(ui::Color::gray());
    _nameLabel->setTextAlignment(ui::TextAlignment::Center);
    _nameLabel->setBackgroundColor(ui::Color::clear());
    _detailScrollView->addSubview(_nameLabel);

    // Centred by halving what is left: on a width of 320 the line runs from 14 to 306.
    auto line = std::make_shared<ui::ImageView>(ui::Rect { (width - 292) / 2, 70, 292, 1 });
    line->setImage(SkinManager::getImageWithName("ann_line.png"));
    line->setBackgroundColor(ui::Color::gray());
    _detailScrollView->addSubview(line);

    // The height of 300 is provisional; webViewDidFinishLoad replaces it once the content has been
    // measured. The web view takes no touches, so the outer scroll view has to do the scrolling.
    _webView = std::make_shared<ui::WebView>(ui::Rect { 5, 80, width - 10, 300 });
    _webView->setOpaque(false);
    _webView->setBackgroundColor(ui::Color::clear());
    _webView->setUserInteractionEnabled(false);
    _webView->setDataDetectorTypes(ui::DataDetectorAll);
    _webView->setScalesPageToFit(true);
    // The description is the server's markup: it is shown, never run.
    _webView->setJavaScriptEnabled(false);
    _webView->setDelegate(this);
    _detailScrollView->addSubview(_webView);
}

void AnnouncementDetailVC::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // Without a broadcast the labels and the web view stay empty.
    if (!broadCast)
        return;
    _themeLabel->setText(broadCast->strBroadTitle);
    _nameLabel->setText(senderLine(*broadCast));
    _webView->loadHTMLString(descriptionDocument(broadCast->strBroadDesc));
}

void AnnouncementDetailVC::webViewDidFinishLoad(ui::WebView& webView)
{
    // The first child that is a scroll view holds the laid-out page, and its content size is the
    // size needed. If there is none, the web view keeps its present frame.
    for (const auto& child : webView.subviews()) {
        auto* scroll = dynamic_cast<ui::ScrollView*>(child.get());
        if (!scroll)
            continue;
        // Only the size is replaced; the origin stays at 5, 80, below the separator.
        ui::Rect frame = webView.frame();
        frame.size = scroll->contentSize();
        webView.setFrame(frame);
        break;
    }
    // kExtraScroll covers the 80 points above the web view and leaves 10 below it: content 500
    // high ends at 580 in a scroll area of 590.
    _detailScrollView->setContentSize(
        { ui::Screen::main().bounds().width(), webView.frame().height() + kExtraScroll });
}
