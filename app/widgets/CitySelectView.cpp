/*
 * Shows provinces and the cities of the chosen one in two picker columns and reports the choice as
 * one string. The constructor builds the bar and the picker, then loadFile parses the list and
 * takes the first entries. From then on a picked row updates m_province or m_city, and showChoice
 * writes both to the label. The done button sends the label's text, so the label decides what the
 * delegate receives. Both arrays hold pointers into m_doc, which must therefore live as long as
 * they are used.
 */
#include "app/widgets/CitySelectView.h"

#include "app/widgets/ProvinceList.h"

#include "app/shell/SkinManager.h"
#include "app/shell/Utility.h"
#include "platform/storage/Bundle.h"
#include "platform/core/Files.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

#include <libxml/tree.h>

#include <string_view>

namespace {

constexpr double kCancelX = 4.5;
constexpr double kDoneRightInset = 5;
constexpr double kCityButtonTop = 9;
constexpr double kCityButtonWidth = 68;
constexpr double kCityButtonHeight = 36;
constexpr double kLabelWidth = 150;
constexpr const char* kBarImage = "remind_Already_Date_bg1.png";
constexpr const char* kCityButtonImage = "remind_Already_Date_button1.png";
constexpr int kProvinceColumn = 0;
constexpr int kCityColumn = 1;

// Names must match exactly; the first of several equal names wins, and -1 means that none matched.
int indexOfName(const std::vector<xmlNode*>& nodes, const std::string& name)
{
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (provinceNodeName(nodes[i]) == name)
            return int(i);
    return -1;
}

std::shared_ptr<ui::Button> barButton(const ui::Rect& frame, const char* titleKey)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    button->setTitle(platform::Bundle::localizedString(titleKey));
    button->setTitleColor(ui::Color::black());
    button->setBackgroundImage(SkinManager::getImageWithName(kCityButtonImage));
    return button;
}

} // namespace

std::shared_ptr<CitySelectView> CitySelectView::initWithFrame(const ui::Rect& frame)
{
    return std::make_shared<CitySelectView>(frame);
}

std::optional<std::pair<std::string, std::string>> CitySelectView::splitPlace(const std::string& text)
{
    // Marks are tried in this order, not by their place in the text. "广东省深圳市" fails on "市", which
    // has nothing after it, and then splits on "省" into "广东省" and "深圳市". "上海市上海市" holds "市" twice
    // and no other mark, so it gives none.
    for (const char* suffix : { "市", "省", "行政区", "自治区" }) {
        const std::string_view mark(suffix);
        const std::size_t first = text.find(mark);
        if (first == std::string::npos)
            continue;
        const std::size_t rest = first + mark.size();
        // Exactly two parts, the second not empty.
        if (text.find(mark, rest) != std::string::npos || rest == text.size())
            continue;
        // substr stops before the mark, so the mark is put back on the first part.
        return std::pair { text.substr(0, first) + suffix, text.substr(rest) };
    }
    return std::nullopt;
}

CitySelectView::CitySelectView(const ui::Rect& frame)
    : ui::View(frame)
{
    const double screenWidth = ui::Screen::main().bounds().width();

    auto bar = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, frame.width(), kBarHeight });
    bar->setImage(SkinManager::getImageWithName(kBarImage));
    addSubview(bar);

    auto cancel = barButton({ kCancelX, kCityButtonTop, kCityButtonWidth, kCityButtonHeight }, "CVCancel");
    cancel->addTarget(this, ui::TouchUpInside, [this](ui::Control& sender, ui::ControlEvent) { cancelButtonAction(&sender); });
    addSubview(cancel);

    // The label is centred by the screen's width, while the bar, the done button and the picker
    // follow the frame. On a screen 320 wide it starts at 85.
    m_cityLabel = std::make_shared<ui::Label>(ui::Rect { (screenWidth - kLabelWidth) / 2, 15, kLabelWidth, 24 });
    m_cityLabel->setBackgroundColor(ui::Color::clear());
    m_cityLabel->setFont(ui::Font::system(16));
    m_cityLabel->setTextAlignment(ui::TextAlignment::Center);
    m_cityLabel->setTextColor(ui::Color::black());
    addSubview(m_cityLabel);

    auto done = barButton({ frame.width() - kCityButtonWidth - kDoneRightInset, kCityButtonTop, kCityButtonWidth, kCityButtonHeight },
                          "CVOK");
    done->addTarget(this, ui::TouchUpInside, [this](ui::Control& sender, ui::ControlEvent) { doneButtonAction(&sender); });
    addSubview(done);

    m_pView = std::make_shared<ui::PickerView>(ui::Rect { 0, kBarHeight, frame.width(), frame.height() - kBarHeight });
    m_pView->setDataSource(this);
    m_pView->setDelegate(this);
    m_pView->setShowsSelectionIndicator(true);
    addSubview(m_pView);

    // Comes after the label is made, because loadFile ends in showChoice, which writes to it.
    loadFile();
}

CitySelectView::~CitySelectView()
{
    // The base view still holds the picker as a subview while this class's members are being
    // destroyed, so the picker must lose its bare pointers to this object first.
    m_pView->setDataSource(nullptr);
    m_pView->setDelegate(nullptr);
    if (m_doc)
        xmlFreeDoc(m_doc);
}

// Runs once, from the constructor; another call would replace m_doc without freeing the earlier
// document.
void CitySelectView::loadFile()
{
    const auto bytes = platform::Files::read(Utility::pathForResource(kFileName));
    if (!bytes)
        return;
    ProvinceList list = readProvinceList(bytes->data(), bytes->size());
    // Stored before the check for an empty list, so that the destructor frees the document even
    // when it names no province.
    m_doc = list.doc;
    m_provinceArray = std::move(list.provinces);

    if (m_provinceArray.empty())
        return;
    // Starts with the first province and its first city, in line with row 0 of both columns.
    m_cityArray = citiesOfProvince(m_provinceArray.front());
    m_province = provinceNodeName(m_provinceArray.front());
    m_city = m_cityArray.empty() ? std::string() : provinceNodeName(m_cityArray.front());
    showChoice();
}

void CitySelectView::showChoice()
{
    // Joined without a separator; splitPlace relies on the mark that ends the province name to
    // part them again.
    m_cityLabel->setText(m_province + m_city);
}

int CitySelectView::numberOfComponentsInPickerView(ui::PickerView&)
{
    return 2;
}

int CitySelectView::pickerViewNumberOfRowsInComponent(ui::PickerView&, int component)
{
    if (component == kProvinceColumn)
        return int(m_provinceArray.size());
    if (component == kCityColumn)
        return int(m_cityArray.size());
    return 0;
}

std::string CitySelectView::pickerViewTitleForRowForComponent(ui::PickerView&, int row, int component)
{
    const std::vector<xmlNode*>* nodes = component == kProvinceColumn ? &m_provinceArray
        : component == kCityColumn                                   ? &m_cityArray
                                                                     : nullptr;
    // A row outside the column gets an empty title instead of an access past the end of the array.
    if (!nodes || row < 0 || row >= int(nodes->size()))
        return {};
    return provinceNodeName((*nodes)[std::size_t(row)]);
}

void CitySelectView::pickerViewDidSelectRowInComponent(ui::PickerView& picker, int row, int component)
{
    if (component == kProvinceColumn) {
        if (row < 0 || row >= int(m_provinceArray.size()))
            return;
        xmlNode* chosen = m_provinceArray[std::size_t(row)];
        m_province = provinceNodeName(chosen);
        // The new cities must be in place before the reload, since the picker asks this object for
        // the row count and titles. The city column then returns to its first row, and m_city is
        // set directly, so the choice does not depend on selectRow calling back.
        m_cityArray = citiesOfProvince(chosen);
        picker.reloadComponent(kCityColumn);
        picker.selectRow(0, kCityColumn, true);
        m_city = m_cityArray.empty() ? std::string() : provinceNodeName(m_cityArray.front());
    } else if (component == kCityColumn) {
        if (row < 0 || row >= int(m_cityArray.size()))
            return;
        m_city = provinceNodeName(m_cityArray[std::size_t(row)]);
    } else {
        // An unknown column leaves the choice and the label alone.
        return;
    }
    showChoice();
}

void CitySelectView::setLocalSubLocal(const std::optional<std::string>& province, const std::optional<std::string>& city)
{
    if (province)
        m_province = *province;
    if (province && city) {
        const int provinceRow = indexOfName(m_provinceArray, *province);
        if (provinceRow >= 0) {
            // Kept in a local array until the city is found too, so a miss does not leave the
            // column with another province's cities.
            std::vector<xmlNode*> cities = citiesOfProvince(m_provinceArray[std::size_t(provinceRow)]);
            const int cityRow = indexOfName(cities, *city);
            if (cityRow >= 0) {
                m_cityArray = std::move(cities);
                m_city = *city;
                // The city column is reloaded before the selection, so that cityRow refers to the
                // new cities.
                m_pView->reloadComponent(kCityColumn);
                m_pView->selectRow(provinceRow, kProvinceColumn, true);
                m_pView->selectRow(cityRow, kCityColumn, true);
                m_cityLabel->setText(*province + *city);
            }
        }
    }
    m_pView->reloadAllComponents();
}

void CitySelectView::doneButtonAction(ui::Control*)
{
    // Set before the delegate is called, so a delegate that asks hidden() already gets true. The
    // delegate must not release the last reference to this view, because slideAway still uses it
    // afterwards.
    m_hidden = true;
    if (m_delegate)
        m_delegate->selectedCity(m_cityLabel->text());
    slideAway();
}

void CitySelectView::cancelButtonAction(ui::Control* sender)
{
    m_hidden = true;
    if (m_delegate)
        m_delegate->cancelAction(sender);
    slideAway();
}

void CitySelectView::slideAway()
{
    const ui::Rect current = frame();
    ui::Animation::begin("View Flip");
    ui::Animation::setDuration(kSlideDuration);
    ui::Animation::setCurve(ui::AnimationCurve::EaseInOut);
    // Only the top edge changes, to the height of the screen: a view at y 200 on a screen 480 high
    // moves to 480. The view keeps its size and stays in its parent, so the owner can move it back
    // by its frame.
    setFrame({ current.x(), ui::Screen::main().bounds().height(), current.width(), current.height() });
    ui::Animation::commit();
}
