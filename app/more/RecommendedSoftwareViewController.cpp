/*
 * Fills the software table from a list in the bundle, shows its rows and keeps their icons as
 * files. At sign-in the fill rewrites the table and posts a notification; a loaded screen then
 * re-reads its rows, while a later one reads them as it loads. An icon travels from a download
 * helper to a check on a worker and back to the main thread, where it is stored and the table
 * reloaded. The sort id ties these steps together: it names the file, marks the running download
 * and marks the check, so one icon is not fetched twice at a time.
 */
#include "app/more/RecommendedSoftwareViewController.h"

#include "app/shell/SkinManager.h"
#include "app/shell/DownloadHelper.h"
#include "app/more/SoftwareDataHandle.h"
#include "app/shell/ElementScreens.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "logic/core/Settings.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/storage/PropertyList.h"
#include "platform/text/AsciiCase.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <span>

namespace {

constexpr const char* kSoftwareList = "RecommendedSoftware.plist";
constexpr std::string_view kApiPath = "interface2/";

std::string softwareText(const platform::Dictionary& record, const char* key)
{
    return userInfoText(record, key);
}

std::shared_ptr<ui::Label> softwareLabel(const ui::Rect& frame, const std::string& text, double size,
                                         ui::TextAlignment alignment)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(text);
    label->setFont(ui::Font::system(size));
    label->setTextColor(ui::Color::black());
    label->setTextAlignment(alignment);
    label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

// An address of the bundle's list: kept when it names its scheme, else
// joined to the enterprise's web address.
std::string joinedAddress(const std::string& address)
{
    // An empty address stays empty; joined, it would turn into the enterprise's root and look like
    // a real target.
    if (address.empty() || address.find("://") != std::string::npos)
        return address;
    const std::string root = enterpriseWebAddress();
    return root + (address.front() == '/' ? address.substr(1) : address);
}

} // namespace

std::shared_ptr<RecommendedSoftwareViewController> RecommendedSoftwareViewController::initWithElement(
    const std::optional<platform::XmlElement>&)
{
    return std::make_shared<RecommendedSoftwareViewController>();
}

RecommendedSoftwareViewController::~RecommendedSoftwareViewController()
{
    // The observer added in viewDidLoad captures a raw `this`, so it has to be gone before the
    // object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Downloads still running must not reach a released screen.
    for (const auto& helper : downloadhelperArray) {
        // The delegate goes first, so that cleanup finds none to report to.
        helper->setDelegate(nullptr);
        helper->cleanup();
    }
}

void RecommendedSoftwareViewController::loadView()
{
    RootViewController::loadView();
    addBarBackdrop("Assistant_bg.png");
}

void RecommendedSoftwareViewController::viewDidLoad()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    downloadhelperArray.clear();
    setNavigationTitle("推荐软件");
    navigationLeftButton->setHidden(false);
    // Read before the table view gets its data source, so the first row count already matches the
    // stored rows.
    softwareDataArray = SoftwareDataHandle::getSoftwares();

    softwareTableView = std::make_shared<ui::TableView>(ui::Rect(0, 46, screen.width(), screen.height() - kBarHeight),
                                                        ui::TableViewStyle::Plain);
    softwareTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
    softwareTableView->setShowsVerticalScrollIndicator(false);
    softwareTableView->setAutoresizingMask(ui::View::FlexibleTopMargin | ui::View::FlexibleHeight);
    softwareTableView->setBackgroundColor(ui::Color::clear());
    softwareTableView->setDataSource(this);
    softwareTableView->setDelegate(this);
    view()->addSubview(softwareTableView);

    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing first keeps a single observer should viewDidLoad run again; with two, one post
    // would reload the rows and ask for the icons twice.
    center.removeObserver(this, kNotification);
    center.addObserver(this, kNotification, [this](const platform::Notification& n) { recommendeSoftwareData(n); });
    // The list is filled at sign-in, before this screen exists: icons not
    // stored yet are fetched now.
    fetchIcons(true);
}

// Replaces the whole row list, because the fill deletes the old rows and inserts new ones. The
// table is reloaded before the icons are asked for, so names and stored icons show at once, and an
// icon that arrives later causes its own reload.
void RecommendedSoftwareViewController::recommendeSoftwareData(const platform::Notification&)
{
    softwareDataArray = SoftwareDataHandle::getSoftwares();
    if (softwareTableView)
        softwareTableView->reloadData();
    downLoadImage();
}

// Stored icons do not stop the fetch here, so a picture that changed under the same sort id can
// replace the old file.
void RecommendedSoftwareViewController::downLoadImage()
{
    fetchIcons(false);
}

// A row has to pass the tests in turn: its sort id can name a file, the icon is missing (if that
// is asked), nothing is under way for it, and picturecheck lets the address through. beginFetch
// stands last, so a row skipped for another reason never reaches it.
void RecommendedSoftwareViewController::fetchIcons(bool onlyMissing)
{
    // Needs a screen already owned by a shared_ptr, so this cannot be called from the constructor.
    auto self = std::dynamic_pointer_cast<RecommendedSoftwareViewController>(shared_from_this());
    // A copy: a download that fails at once reloads nothing, but leaves the list.
    const std::vector<platform::Dictionary> rows = softwareDataArray;
    for (const platform::Dictionary& row : rows) {
        const std::string sortId = softwareText(row, "sort_id");
        // A sort id that cannot name a file gets no icon, so nothing is fetched.
        const std::optional<std::string> path = iconPath(sortId);
        // The read only tells whether the file is there; its content is not decoded here.
        if (!path || (onlyMissing && platform::Files::read(*path)))
            continue;
        // Both lists count, since an icon leaves the first when its data arrives and waits in the
        // second until it is decoded. Two rows with the same sort id, say "7", also meet here: the
        // first starts its download and the second is skipped while that one is under way.
        const bool running = std::any_of(downloadhelperArray.begin(), downloadhelperArray.end(),
                                         [&](const auto& helper) { return helper->downloadID() == sortId; })
            || std::find(m_checkingIcons.begin(), m_checkingIcons.end(), sortId) != m_checkingIcons.end();
        if (running)
            continue;
        const std::string address = softwareText(row, "software_icon");
        // An address that brought no icon twice is not asked again.
        if (!picturecheck::beginFetch(address))
            continue;
        auto helper = DownloadHelper::initWithUrl(address);
        // The screen owns its helpers through downloadhelperArray; a delegate that owned the
        // screen in turn would close a cycle, and the destructor could not run while a download
        // lasts.
        helper->setDelegate(std::make_shared<WeakDownloadDelegate<RecommendedSoftwareViewController>>(self));
        helper->setDownloadID(sortId);
        // Listed before the start, because a download can fail at once: dataDownloadFailed must
        // find the entry to remove it. Added afterwards, it would stay and block this sort id as
        // running.
        downloadhelperArray.push_back(helper);
        helper->start();
    }
}

// Compares the object, not the sort id, and does nothing for a helper that is not listed. The list
// may hold the last reference, so callers keep their own until they are done with the helper.
void RecommendedSoftwareViewController::forget(DownloadHelper& helper)
{
    std::erase_if(downloadhelperArray, [&](const auto& entry) { return entry.get() == &helper; });
}

// Moves an icon from the download list to the check list within one call, so that fetchIcons does
// not find it missing from both while the worker decodes. A sort id without a path returns before
// it is listed, as no check would follow to take it off again.
void RecommendedSoftwareViewController::didReceiveData(DownloadHelper& helper, const platform::Data& data)
{
    // The helper may be the list's last owner.
    auto keep = helper.shared_from_this();
    const std::string sortId = helper.downloadID();
    const std::string address = helper.urlString();
    forget(helper);
    if (!iconPath(sortId))
        return;
    // Decoded once on a worker: an answer that is no picture never replaces
    // a stored icon.
    m_checkingIcons.push_back(sortId);
    // The check can outlast the screen; the weak reference then fails to lock and the result is
    // dropped without being stored.
    std::weak_ptr<RecommendedSoftwareViewController> weak
        = std::dynamic_pointer_cast<RecommendedSoftwareViewController>(shared_from_this());
    // Sort id and address are copied into the callback, since the helper that held them may be
    // gone by the time the worker answers.
    picturecheck::checkOnWorker(data, "icon of software " + sortId,
                                [weak, sortId, address](const picturecheck::Checked& checked, const platform::Data& bytes) {
                                    if (auto screen = weak.lock())
                                        screen->iconChecked(sortId, address, bytes, checked);
                                },
                                gfx::ImageKind::Small, kIconBox);
}

void RecommendedSoftwareViewController::iconChecked(const std::string& sortId, const std::string& address,
                                                    const platform::Data& data, const picturecheck::Checked& checked)
{
    // Taken off the list before the early returns below. Left there after a failed decode, the
    // sort id would count as running, block later fetches and keep iconsPending true.
    if (const auto found = std::find(m_checkingIcons.begin(), m_checkingIcons.end(), sortId);
        found != m_checkingIcons.end())
        m_checkingIcons.erase(found);
    const std::optional<std::string> path = iconPath(sortId);
    // A picture that does not decode leaves the file stored earlier as it was.
    if (!checked.decodes() || !path)
        return;
    if (!picturecheck::store(*path, data, address, kIconBox, checked.image))
        return;
    // The reload builds the cells anew, and with them showSoftwareImage reads the new file.
    if (softwareTableView)
        softwareTableView->reloadData();
}

// The address is reported to picturecheck, whose beginFetch decides on later attempts. Nothing is
// in m_checkingIcons for this download, as that entry is made only when data arrives.
void RecommendedSoftwareViewController::dataDownloadFailed(DownloadHelper& helper, const std::string&)
{
    auto keep = helper.shared_from_this();
    picturecheck::fetchFailed(helper.urlString(), helper.answerTooLarge());
    forget(helper);
}

// The gate between a sort id from the table and the file system: "12" becomes
// "SoftwareImage/12.png" in the documents directory. Fetching, storing and showing all go through
// here, so a refused id has no icon anywhere.
std::optional<std::string> RecommendedSoftwareViewController::iconPath(const std::string& sortId)
{
    if (!platform::isPlainFileComponent(sortId))
        return std::nullopt;
    return Utility::getDocumentsDirectory() + "/" + kImageFolder + "/" + sortId + ".png";
}

void RecommendedSoftwareViewController::showSoftwareImage(const std::shared_ptr<ui::ImageView>& icon,
                                                          const std::string& sortId)
{
    const std::optional<std::string> path = iconPath(sortId);
    if (!path) {
        // Cleared, because the view passed in may still hold an earlier picture.
        icon->setImage(nullptr);
        return;
    }
    picturecheck::showIn(icon, *path, gfx::ImageKind::Small, kIconBox);
}

double RecommendedSoftwareViewController::starWidth(const std::string& rating)
{
    // "3" gives 39 points, "9" is cut to 5 stars and 65 points, "4.5" reads as 4, and "-2" or an
    // empty text gives 0.
    const long long stars = std::clamp<long long>(SoftwareDataHandle::integerValue(rating), 0, kMaxStars);
    return kStarWidth * double(stars);
}

std::shared_ptr<ui::TableViewCell> RecommendedSoftwareViewController::recommedTableViewIndexPathRow(ui::TableView&,
                                                                                                   int row)
{
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellId);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->contentView().setBackgroundColor(ui::Color::clear());
    // A row outside the current list gets a bare cell instead of reading past the end.
    if (row < 0 || std::size_t(row) >= softwareDataArray.size())
        return cell;
    const platform::Dictionary& record = softwareDataArray[std::size_t(row)];
    ui::View& content = cell->contentView();

    auto icon = std::make_shared<ui::ImageView>(ui::Rect(9, 10, 40, 40));
    showSoftwareImage(icon, softwareText(record, "sort_id"));
    content.addSubview(icon);

    // The empty stars show whole beyond their zero width; the filled ones
    // are cut to the rating.
    auto stars = std::make_shared<ui::ImageView>(ui::Rect(60, 35, 0, 20));
    stars->setImage(SkinManager::getImageWithName("StarsBackground.png"));
    stars->setContentMode(ui::ContentMode::Left);
    stars->setClipsToBounds(false);
    content.addSubview(stars);
    // Added after the empty stars at the same origin, so it lies over them: a rating of "3" covers
    // the first 39 points.
    auto filled = std::make_shared<ui::ImageView>(
        ui::Rect(60, 35, starWidth(softwareText(record, "recommended_index")), 20));
    filled->setImage(SkinManager::getImageWithName("StarsForeground.png"));
    filled->setContentMode(ui::ContentMode::Left);
    filled->setClipsToBounds(true);
    content.addSubview(filled);

    content.addSubview(softwareLabel(ui::Rect(60, 10, 150, 20), softwareText(record, "software_name"), 17,
                                     ui::TextAlignment::Left));
    content.addSubview(softwareLabel(ui::Rect(180, 20, 50, 20), softwareText(record, "software_size"), 13,
                                     ui::TextAlignment::Center));

    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(250, 19, 48, 22));
    button->setBackgroundImage(SkinManager::getImageWithName("More_Download_01.png"), ui::Normal);
    button->setTitleColor(ui::Color::black(), ui::Normal);
    // The tag carries the row to download: row 0 is tag 10. A button left at tag 0 would come out
    // as row -10 and be ignored.
    button->setTag(row + kButtonTagBase);
    // The screen holds the button through its table, so a strong reference in the handler would
    // keep both alive for good.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    button->addTarget(this, ui::TouchUpInside, [weak](ui::Control& control, ui::ControlEvent) {
        auto screenSelf = std::dynamic_pointer_cast<RecommendedSoftwareViewController>(weak.lock());
        if (auto* tapped = dynamic_cast<ui::Button*>(&control); screenSelf && tapped)
            screenSelf->download(*tapped);
    });
    content.addSubview(button);
    return cell;
}

void RecommendedSoftwareViewController::download(ui::Button& sender)
{
    const int row = sender.tag() - kButtonTagBase;
    // The tag is looked up in the list as it is now, which may have been re-read and become
    // shorter since the cell was built.
    if (row < 0 || std::size_t(row) >= softwareDataArray.size())
        return;
    const std::string address = softwareText(softwareDataArray[std::size_t(row)], "download_address");
    // The address comes from the server: only a web page may open, never
    // another application's scheme.
    const std::string lower = platform::text::asciiLowercase(address);
    if (lower.starts_with("http://") || lower.starts_with("https://"))
        ui::Application::shared().openURL(address);
}

int RecommendedSoftwareViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return int(softwareDataArray.size());
}

double RecommendedSoftwareViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // Leaves 10 points above and below the 40-point icon.
    return 60;
}

std::shared_ptr<ui::TableViewCell> RecommendedSoftwareViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    return recommedTableViewIndexPathRow(table, path.row);
}

std::string enterpriseWebAddress()
{
    std::string address = getAddress();
    if (!address.empty() && address.back() != '/')
        address += '/';
    // The length test comes first, because the unsigned subtraction would wrap for an address
    // shorter than the path.
    if (address.size() >= kApiPath.size() && address.compare(address.size() - kApiPath.size(), kApiPath.size(), kApiPath) == 0)
        address.erase(address.size() - kApiPath.size());
    return address;
}

void fillRecommendedSoftware()
{
    SoftwareDataHandle::createSoftwareTable();
    // Read before anything is deleted: a missing list, or one that is no array, leaves the old
    // rows in place and posts nothing.
    const std::optional<platform::Value> list = platform::PropertyList::readFile(Utility::pathForResource(kSoftwareList));
    if (!list || !list->isArray())
        return;
    // The table does not demand unique sort ids, so without this a second sign-in would add the
    // list again.
    SoftwareDataHandle::removeAll();
    for (const platform::Value& entry : list->array()) {
        if (!entry.isDictionary())
            continue;
        platform::Dictionary record = entry.dictionary();
        // Joined now and stored whole, so a changed enterprise address reaches the rows only at
        // the next fill. A missing key is added with an empty text.
        for (const char* key : { "software_icon", "download_address" })
            record[key] = joinedAddress(softwareText(record, key));
        SoftwareDataHandle::insertRecord(record);
    }
    // Posted once after the last insert, so an observer reads the finished table.
    platform::NotificationCenter::defaultCenter().post(RecommendedSoftwareViewController::kNotification, {});
}

void registerRecommendedSoftwareScreens()
{
    ui::ScreenRegistry::registerClass<RecommendedSoftwareViewController>(RecommendedSoftwareViewController::kClassName);
    ElementScreens::registerFactory(RecommendedSoftwareViewController::kClassName,
                                    [](const platform::XmlElement& element) -> std::shared_ptr<ui::ViewController> {
                                        return RecommendedSoftwareViewController::initWithElement(element);
                                    });
}
