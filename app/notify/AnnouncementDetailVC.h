#pragma once
// One announcement shown natively: its title, a sender line, a separator and
// the description rendered as HTML, on one paging page under the bar. The
// description web view runs no scripts and takes no touches: the
// description comes from the server and is inserted as markup. Main thread
// only.

#include "app/notify/BroadcastModel.h"
#include "app/shell/RootViewController.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <string>

namespace ui {
class Label;
class ScrollView;
}

class AnnouncementDetailVC : public RootViewController, private ui::WebViewDelegate {
public:
    static constexpr double kExtraScroll = 90;

    AnnouncementDetailVC() = default;
    ~AnnouncementDetailVC() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // "发布人:<kind>/<from>  <the date to the minute>".
    static std::string senderLine(const BroadcastModel& broadcast);
    // The page the description web view loads.
    static std::string descriptionDocument(const std::string& description);

    std::shared_ptr<BroadcastModel> broadCast;

    std::shared_ptr<ui::ScrollView> _detailScrollView;
    std::shared_ptr<ui::Label> _themeLabel;
    std::shared_ptr<ui::Label> _nameLabel;
    std::shared_ptr<ui::WebView> _webView;

private:
    void webViewDidFinishLoad(ui::WebView& webView) override;
};
