/*
 * Checks the native announcement screen from three sides: the sender line built from a
 * BroadcastModel, the layout and web view settings after a push, and the resizing that follows the
 * description's load. The layout tests give the screen its model first, push it and run the loop,
 * so the assertions see a web view that has finished loading. Frames are exact numbers for a
 * 320-point-wide screen, so a layout change has to be matched here.
 */
#include "app/notify/AnnouncementDetailVC.h"

#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tests/app/notify/AnnouncementScreenFixture.h"

#include <string>

namespace {

using announcementtest::AnnouncementScreenTest;

std::shared_ptr<BroadcastModel> broadcast(std::string date, std::string desc)
{
    auto model = std::make_shared<BroadcastModel>();
    model->strBroadTitle = "年度体检安排";
    model->strBroadKind = "通知";
    model->strBroadFrom = "人力资源部";
    model->strBroadDate = std::move(date);
    model->strBroadDesc = std::move(desc);
    return model;
}

class AnnouncementDetailVCTest : public AnnouncementScreenTest {
public:
    // The model is set before the push because the push settles the screen, which by then needs
    // its content. The extra poll runs whatever the settling left queued.
    std::shared_ptr<AnnouncementDetailVC> open(std::shared_ptr<BroadcastModel> model)
    {
        auto screen = std::make_shared<AnnouncementDetailVC>();
        screen->broadCast = std::move(model);
        navigation = push(screen);
        loop().poll();
        return screen;
    }

    // Keeps the stack of the last opened screen alive while a test reads it.
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(AnnouncementDetailVCTest, TheSenderLineShowsTheDateToTheMinute)
{
    struct Case {
        const char* date;
        const char* line;
    };
    // The date is cut after 16 characters, not bytes: "2024-01-08 10:00:00" loses ":00", while the
    // 15 characters of "2024-01-08 10:0" stay whole. The Chinese date has 18 characters of three
    // UTF-8 bytes and loses its last two; a cut at 16 bytes would split the sixth character. An
    // empty date still leaves the two separating spaces.
    const Case cases[] = {
        { "2024-01-08 10:00:00", "发布人:通知/人力资源部  2024-01-08 10:00" },
        { "2024-01-08", "发布人:通知/人力资源部  2024-01-08" },
        { "2024-01-08 10:0", "发布人:通知/人力资源部  2024-01-08 10:0" },
        { "", "发布人:通知/人力资源部  " },
        { "二〇二四年一月八日上午十点整零分零秒", "发布人:通知/人力资源部  二〇二四年一月八日上午十点整零分" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(AnnouncementDetailVC::senderLine(*broadcast(c.date, "")), c.line);
    }
}

TEST_F(AnnouncementDetailVCTest, LaysOutTheAnnouncementAndLoadsItsDescriptionWithoutScripts)
{
    // The script element goes into the page unescaped, so the checks on disabled scripting below
    // have something to hold back.
    const std::string desc = "<b>1月15日</b>起分批体检<script>steal()</script>";
    auto screen = open(broadcast("2024-01-08 10:00:00", desc));
    EXPECT_EQ(screen->navigationTitleLabel->text(), "CVCorporateAnnouncements");
    EXPECT_FALSE(screen->navigationLeftButton->isHidden());
    EXPECT_EQ(screen->_detailScrollView->frame(), (ui::Rect { 0, 44, 320, 416 }));
    EXPECT_TRUE(screen->_detailScrollView->isPagingEnabled());
    EXPECT_EQ(screen->_themeLabel->frame(), (ui::Rect { 5, 15, 310, 20 }));
    EXPECT_EQ(screen->_themeLabel->text(), "年度体检安排");
    EXPECT_EQ(screen->_nameLabel->frame(), (ui::Rect { 5, 45, 310, 20 }));
    EXPECT_EQ(screen->_nameLabel->text(), "发布人:通知/人力资源部  2024-01-08 10:00");
    auto lines = ui::Driver::findAll<ui::ImageView>(*screen->_detailScrollView);
    ASSERT_FALSE(lines.empty());
    // The line is centred, 14 + 292 + 14 = 320, and lies 5 below the name label, which ends at 45
    // + 20 = 65.
    EXPECT_EQ(lines.front()->frame(), (ui::Rect { 14, 70, 292, 1 }));

    ui::WebView& web = *screen->_webView;
    EXPECT_EQ(web.htmlString(),
        "<HTML><head><title>Text View</title><meta name='viewport' content='width=310; initial-scale=1.0; "
        "maximum-scale=1.0; user-scalable=0;'/></head><BODY style=font-size:14px  text=gray><p "
        "style='word-break:break-all'>"
            + desc + "</p></BODY></HTML>");
    EXPECT_FALSE(web.javaScriptEnabled());
    EXPECT_FALSE(web.isUserInteractionEnabled());
    EXPECT_EQ(web.dataDetectorTypes(), ui::DataDetectorAll);
    EXPECT_TRUE(web.scalesPageToFit());
    EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString("steal();"), "");
    ASSERT_EQ(web.loads().size(), 1u);
    EXPECT_EQ(web.loads()[0].url, "about:blank");
}

TEST_F(AnnouncementDetailVCTest, AfterLoadingTheWebViewTakesItsContentHeightAndThePageScrollsPastIt)
{
    // Sixty lines push the content above a height of 300 and the one-character text stays below
    // it, so a fixed height cannot pass both rounds.
    std::string longDesc;
    for (int i = 0; i < 60; ++i)
        longDesc += "第" + std::to_string(i) + "条：体检地点在一楼大厅。<br>";
    for (const std::string& desc : { std::string("短"), longDesc }) {
        SCOPED_TRACE(desc.size());
        auto screen = open(broadcast("2024-01-08 10:00:00", desc));
        ui::WebView& web = *screen->_webView;
        const ui::Size content = web.scrollView()->contentSize();
        EXPECT_EQ(web.frame(), (ui::Rect { 5, 80, content.width, content.height }));
        // The extra 90 is the web view's top at 80 plus 10 below it: content 400 high gives a page
        // of 490.
        EXPECT_EQ(screen->_detailScrollView->contentSize(), (ui::Size { 320, content.height + 90 }));
        if (desc == longDesc) {
            EXPECT_GT(content.height, 300);
        } else {
            EXPECT_LT(content.height, 300);
        }
        // Dropping this reference is not enough while the window shows the stack, so the root is
        // cleared too, and the poll runs what that queued before the next round opens its screen.
        navigation.reset();
        ui::ViewController::setRootViewController(*window, nullptr);
        loop().poll();
    }
}

} // namespace
