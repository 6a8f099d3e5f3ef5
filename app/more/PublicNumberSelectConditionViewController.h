#pragma once
// The filter list of the public-number directory: the values of one filter
// group (1 region, 2 category, 3 source) from the categories the directory
// store holds, headed by a row that chooses every value. A choice goes to
// the delegate (the group's title for the all-values row, else the category
// entry) and the list closes; the back button sends nothing. The rows are
// built once, when the view loads. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/core/Value.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class PublicNumberSelectConditionViewControllerDelegate {
public:
    virtual ~PublicNumberSelectConditionViewControllerDelegate() = default;
    // A text (the all-values choice) or a PublicResourceEntity.
    virtual void setThePublicNumberSelectCondition(const platform::Value& choice) = 0;
};

class PublicNumberSelectConditionViewController : public RootViewController,
                                                  public ui::TableViewDataSource,
                                                  public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "PublicNumberSelectConditionViewController";
    static constexpr double kRowHeight = 35;
    static constexpr int kLineTag = 7;

    static std::shared_ptr<PublicNumberSelectConditionViewController> initWithType(int type);

    void loadView() override;
    void viewDidLoad() override;

    PublicNumberSelectConditionViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PublicNumberSelectConditionViewControllerDelegate* delegate) { m_delegate = delegate; }

    // The group's title ("地区", "类别", "来源"); "" for another type.
    static std::string titleOfType(int type);

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    int m_type { 0 };
    // Row 0: the all-values text; then the group's category entries.
    std::vector<platform::Value> dataArray;
    std::shared_ptr<ui::TableView> tableView;

private:
    PublicNumberSelectConditionViewControllerDelegate* m_delegate { nullptr };
};
