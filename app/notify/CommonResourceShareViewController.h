#pragma once
// The enterprise's shared public contacts, one collapsible section each:
// the header shows the title, the one row of an open section the
// description, numbers and mail. At most one section is open. The list is
// asked for when the view loads; the "上传" button opens the upload form,
// whose result this screen reports as a toast. Opened from the More menu by
// class name. Main thread only.

#include "app/notify/HeadView.h"
#include "app/shell/RootViewController.h"
#include "platform/core/Value.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class LoadingView;
class PublicResourceEntity;

class CommonResourceShareViewController : public RootViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate,
                                          public HeadViewDelegate {
public:
    static constexpr const char* kClassName = "CommonResourceShareViewController";
    static constexpr const char* kUploadTitle = "上传";
    static constexpr double kHeaderHeight = 45;
    // The request's timestamp field holds 31 bytes and a terminator.
    static constexpr std::size_t kTimestampCapacity = 31;

    // Observes the list and upload answers until destruction.
    CommonResourceShareViewController();
    ~CommonResourceShareViewController() override;
    // A list titled with the entity's name. No screen makes one this way.
    static std::shared_ptr<CommonResourceShareViewController> initWithPublicResourceEntity(
        std::shared_ptr<PublicResourceEntity> entity);

    void viewDidLoad() override;

    // The stored "resources_timeaspn"; "0" when absent, empty or too long
    // for the request, so the whole list comes.
    static std::string requestTimestamp();

    void publicResourceReq();
    void getResourceList(const platform::Notification& notification);
    void commitPublicResBack(const platform::Notification& notification);
    void uploadButtonClick();
    void showWatingView();
    void removeWaitingView();
    // Opens the section of `_currentSection` and closes all others.
    void reset();

    void selectedWith(HeadView& view) override;

    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView&, int section) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    std::shared_ptr<ui::TableView> commonresourceTable;
    std::vector<platform::Dictionary> contactsArray;
    std::vector<std::shared_ptr<HeadView>> headViewArray;
    int _currentSection { 0 };
    std::shared_ptr<LoadingView> m_waitingView;
    std::shared_ptr<PublicResourceEntity> m_publicResourceEntity;

private:
    const platform::Dictionary* currentContact() const;
};

// Registers the list and its upload form by class name.
void registerPublicResourceScreens();
