#pragma once
// The feedback screen: one of three categories and a text of at most 100
// UTF-16 units, sent as a report to the enterprise's server. Pushed from
// the More menu or presented from the home grid's menu; the back button and
// a successful report leave it either way. The last typed text is kept as a
// draft until a report succeeds. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/storage/XmlDocument.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class LoadingView;

namespace ui {
class ScrollView;
}

class FeedbackViewController : public RootViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::TextViewDelegate {
public:
    static constexpr const char* kClassName = "FeedbackViewController";
    static constexpr const char* kDraftKey = "feedback";
    static constexpr std::size_t kTextLimit = 100;
    static constexpr const char* kPlaceholder = "请写写您对Corvela的建议吧!";

    // The element is not read.
    static std::shared_ptr<FeedbackViewController> initWithElement(const std::optional<platform::XmlElement>& element);

    void loadView() override;
    void viewDidLoad() override;

    void postFeedback();
    void postFeedbackAction(const platform::Notification& notification);
    void showWatingView();
    void removeWaitingView();
    void setChecked(bool checked);
    void clickButtonClicked();
    void leftBtnClick(ui::Button* sender) override;
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    bool textViewShouldBeginEditing(ui::TextView& textView) override;
    void textViewDidChange(ui::TextView& textView) override;
    bool textViewShouldChangeTextInRangeReplacementText(ui::TextView& textView, ui::TextRange range,
                                                        const std::string& text) override;

    std::vector<std::string> settingItems;
    std::string recStr;
    int didSelectRow { 0 };
    std::shared_ptr<ui::ScrollView> _bgScrollView;
    std::shared_ptr<ui::TableView> _feedbackTable;
    std::shared_ptr<ui::ImageView> _cellImageView1;
    std::shared_ptr<ui::ImageView> _cellImageView2;
    std::shared_ptr<ui::ImageView> _cellImageView3;
    std::shared_ptr<ui::ImageView> _cellImageView1_1;
    std::shared_ptr<ui::ImageView> textViewImageView;
    std::shared_ptr<ui::TextView> feedbackTextView;
    std::shared_ptr<ui::Label> stringLabel;
    std::shared_ptr<LoadingView> loadingview;
    // A report waits for its answer; further taps on "提交" send nothing.
    bool waiting { false };

private:
    void leave();
    void showPlaceholder(bool shown);
};
