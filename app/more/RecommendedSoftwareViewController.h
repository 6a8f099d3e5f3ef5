#pragma once
// The recommended-software screen of the More menu: one row per
// application of the table "Software" with its icon, name, size, a star
// rating and a download button that hands the application's address to the
// system. "recommendSoftware_Notification" re-reads the table and fetches
// the icons into "SoftwareImage/<sort_id>.png" of the data folder, where
// later visits find them without a network. An icon is decoded on a worker
// and stored only when it decodes; its address is fetched at most twice
// while the application runs unless it was stored (picturecheck). Main
// thread only.

#include "app/shell/DownloadHelper.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/RootViewController.h"
#include "platform/core/Value.h"
#include "platform/storage/XmlDocument.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class RecommendedSoftwareViewController : public RootViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "RecommendedSoftwareViewController";
    static constexpr const char* kNotification = "recommendSoftware_Notification";
    static constexpr const char* kImageFolder = "SoftwareImage";
    static constexpr const char* kCellId = "recommendeSoftware";
    static constexpr double kStarWidth = 13;
    static constexpr int kMaxStars = 5;
    static constexpr int kButtonTagBase = 10;

    // The element is not read.
    static std::shared_ptr<RecommendedSoftwareViewController> initWithElement(
        const std::optional<platform::XmlElement>& element);

    RecommendedSoftwareViewController() = default;
    ~RecommendedSoftwareViewController() override;

    void loadView() override;
    void viewDidLoad() override;

    void recommendeSoftwareData(const platform::Notification& notification);
    void downLoadImage();
    // Shows the stored icon of `sortId` in `icon` once a worker decoded it;
    // none without one or for a sort id that is not a plain file name.
    static void showSoftwareImage(const std::shared_ptr<ui::ImageView>& icon, const std::string& sortId);
    static constexpr gfx::Size kIconBox { 40, 40 };
    // Where the icon of `sortId` is kept; none for a sort id that is not one
    // plain file name.
    static std::optional<std::string> iconPath(const std::string& sortId);
    // The filled strip's width for a rating text: 13 points a star, 0 to 5 stars.
    static double starWidth(const std::string& rating);
    std::shared_ptr<ui::TableViewCell> recommedTableViewIndexPathRow(ui::TableView& table, int row);
    void download(ui::Button& sender);

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    void didReceiveData(DownloadHelper& helper, const platform::Data& data);
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason);

    std::vector<platform::Dictionary> softwareDataArray;
    std::shared_ptr<ui::TableView> softwareTableView;
    // The icon downloads still running; each leaves the list when it ends.
    std::vector<std::shared_ptr<DownloadHelper>> downloadhelperArray;
    // Icons still being fetched or decoded.
    bool iconsPending() const { return !downloadhelperArray.empty() || !m_checkingIcons.empty(); }

private:
    void forget(DownloadHelper& helper);
    // Starts the icon downloads of the rows (only those without a stored
    // icon when `onlyMissing`).
    void fetchIcons(bool onlyMissing);
    // Stores the icon of `sortId` when the worker found it decodes.
    void iconChecked(const std::string& sortId, const std::string& address, const platform::Data& data,
                     const picturecheck::Checked& checked);

    std::vector<std::string> m_checkingIcons; // sort ids whose icon is being decoded
};

// At sign-in: makes the table, fills it from the bundle's list (relative
// addresses joined to the enterprise's web address) and posts
// "recommendSoftware_Notification".
void fillRecommendedSoftware();
// The enterprise's web address: the API address without its "interface2/"
// path, ending in "/".
std::string enterpriseWebAddress();

void registerRecommendedSoftwareScreens();
