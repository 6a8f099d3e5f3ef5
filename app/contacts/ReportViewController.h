#pragma once
// Reports an unknown caller's number to the server as sales, harassment or
// fraud: the number in a banner, a three-row choice and a submit button.
// The creator sets the number's label and presents the screen; the screen
// sends, shows the outcome and closes itself after an accepted report.
// Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TableView.h"

#include <array>
#include <memory>

namespace ui {
class ImageView;
class Label;
}

class ReportViewController : public RootViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate {
public:
    struct Kind {
        const char* text;
        const char* image;
    };
    // Row index = the kind; the text is shown and sent as the report's type.
    static constexpr std::array<Kind, 3> kKinds { { { "推销", "box_a.png" }, { "骚扰", "box_m.png" },
        { "欺诈", "box_b.png" } } };
    static constexpr int kRadioTag = 1;
    static constexpr const char* kAcceptedText = "举报成功";
    static constexpr const char* kRefusedText = "举报失败";

    ReportViewController();
    ~ReportViewController() override;
    // Observes the report's answers from now on.
    static std::shared_ptr<ReportViewController> init();

    const std::shared_ptr<ui::Label>& numLabel() const { return m_numLabel; }
    int didSelectRow() const { return m_didSelectRow; }
    ui::TableView* reportTable() const { return m_reportTable.get(); }

    void viewDidLoad() override;
    void leftBtnClick(ui::Button* sender) override;
    void reportButtonClick();
    void reportCallback(const platform::Notification& notification);

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 3; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<ui::Label> m_numLabel;
    int m_didSelectRow { 0 };
    std::shared_ptr<ui::ImageView> m_topImageViewbg;
    std::shared_ptr<ui::TableView> m_reportTable;
};
