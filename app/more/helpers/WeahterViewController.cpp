/*
 * Keeps four preferences on one screen: a reminder time, a city and two switches. The constructor
 * copies the saved dictionary into the m_stored fields, buildHelperControls fills the rows from
 * them, and from then on the labels and switches hold the edited values. The time panel, the city
 * picker and the position lookup change what is shown, not what is saved, until submitButtonAction
 * reads the controls back and writes the dictionary. didBuildHelperView must have run before the
 * time row is tapped, because it makes the panel and the picker that timebgButtonAction uses.
 */
#include "app/more/helpers/WeahterViewController.h"

#include "app/more/helpers/HelperPictures.h"
#include "app/more/helpers/PlugUnitViewController.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/Utility.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/Toast.h"

#include <array>
#include <vector>

namespace {

constexpr const char* kPanelImage = "Corvela_assistant_list_bg.png";
constexpr const char* kLineImage = "remind_Already_line.png";
constexpr const char* kArrowImage = "remind_Already_arrow.png";
constexpr const char* kSavedText = "保存成功";
constexpr double kPanelX = 10;
constexpr double kPanelGap = 10;
// Two rows and the 1-point line between them: 30 * 2 + 1 = 61. A third row in a panel needs a
// change here as well.
constexpr double kPanelHeight = WeahterViewController::kRowHeight * 2 + 1;
constexpr double kCaptionX = 10;
constexpr double kCaptionWidth = 120;
constexpr double kArrowWidth = 9;
constexpr double kArrowHeight = 14;
constexpr double kCitySlideDuration = 0.3;
const ui::Color kValueColor = ui::Color::fromRGB255(53, 120, 163);

// The settings' text under `key`, none when absent or not a text.
std::optional<std::string> settingText(const platform::Dictionary& settings, const char* key)
{
    const auto found = settings.find(key);
    if (found == settings.end() || !found->second.isString())
        return std::nullopt;
    return found->second.string();
}

// Must write the very text stringToBool looks for, or a saved switch would come back off.
const char* onOff(bool on) { return on ? "on" : "off"; }

} // namespace

// Reads the settings once. A missing switch text becomes "" and so counts as off, a missing time
// becomes kDefaultRemindTime, and a missing city stays empty, which initWithElementSuperController
// takes as the sign to look up the position.
WeahterViewController::WeahterViewController(std::optional<platform::XmlElement> element,
                                             std::weak_ptr<PlugUnitViewController> list)
    : LittleHelperViewController(std::move(element), std::move(list), kInstalledKey, kIconName, kIconName)
{
    const platform::Dictionary settings = storedSettings();
    m_storedCity = settingText(settings, kCityKey).value_or("");
    m_storedTime = settingText(settings, kRemindTimeKey).value_or(kDefaultRemindTime);
    m_storedAlert = stringToBool(settingText(settings, kWeatherAlertKey).value_or(""));
    m_storedLimit = stringToBool(settingText(settings, kPlateLimitKey).value_or(""));
}

std::shared_ptr<WeahterViewController> WeahterViewController::initWithElementSuperController(
    const std::optional<platform::XmlElement>& element, const std::shared_ptr<PlugUnitViewController>& list)
{
    auto screen = std::make_shared<WeahterViewController>(element, list);
    // Only an installed helper without a saved city asks for the position here, so a city the user
    // saved earlier is not overwritten on opening.
    if (screen->m_storedCity.empty() && screen->isInstalled())
        screen->startLocMgrUpdatingLocation();
    // The destructor of the root screen removes the observer.
    platform::NotificationCenter::defaultCenter().addObserver(
        screen.get(), kUpdateNotification,
        [](const platform::Notification&) { ui::Toast::show(kSavedText, ui::ToastPosition::Bottom, 60); });
    return screen;
}

// The location manager, the geocoder, the city picker and the input panel hold this screen as a
// plain delegate pointer, so each is detached before the members go. Every pointer is tested
// because the screen may be destroyed before its view was built or a position was asked for.
WeahterViewController::~WeahterViewController()
{
    if (m_locManager)
        m_locManager->setDelegate(nullptr);
    if (m_geocoder)
        m_geocoder->setDelegate(nullptr);
    if (m_cityview) {
        // The picker is shared with the view it was added to and may outlive this object, so it is
        // both detached and taken out of that view.
        m_cityview->setDelegate(nullptr);
        m_cityview->removeFromSuperview();
    }
    if (m_myInputBgView)
        m_myInputBgView->setDelegate(nullptr);
    if (m_myTimePicker)
        m_myTimePicker->removeTarget(this);
}

platform::Dictionary WeahterViewController::storedSettings()
{
    const platform::Value value = platform::UserDefaults::standard().objectForKey(kSettingsKey);
    return value.isDictionary() ? value.dictionary() : platform::Dictionary {};
}

// The match is exact: "ON", "1" and an empty text all give false.
bool WeahterViewController::stringToBool(std::string_view text) { return text == "on"; }

// Makes the background for two rows, with the separating line at y = 30 between them, adds it to
// `content` and returns it for the caller to fill. The panel spans the screen less 10 points on
// each side, so a 320-point screen gives a width of 300.
std::shared_ptr<ui::View> WeahterViewController::makePanel(ui::View& content, double top)
{
    const double width = ui::Screen::main().bounds().width() - 2 * kPanelX;
    auto panel = std::make_shared<ui::ImageView>(ui::Rect { kPanelX, top, width, kPanelHeight });
    if (auto image = helperpictures::skinImage(kPanelImage))
        panel->setImage(image->stretchable(10, 10));
    // The buttons and switches are subviews of this image view and get touches only while it
    // accepts them.
    panel->setUserInteractionEnabled(true);
    auto line = std::make_shared<ui::View>(ui::Rect { 0, kRowHeight, width, 1 });
    line->setBackgroundColor(ui::Color::fromPatternImage(helperpictures::skinImage(kLineImage)));
    panel->addSubview(line);
    content.addSubview(panel);
    return panel;
}

std::shared_ptr<ui::Label> WeahterViewController::addCaption(ui::View& panel, double top, const char* text)
{
    auto caption = std::make_shared<ui::Label>(ui::Rect { kCaptionX, top, kCaptionWidth, kRowHeight });
    caption->setBackgroundColor(ui::Color::clear());
    caption->setFont(ui::Font::system(16));
    caption->setText(text);
    panel.addSubview(caption);
    return caption;
}

// Builds one panel with the time and city rows and, below it, one with the two switches. The
// members set here are what submitButtonAction and the pickers read later.
void WeahterViewController::buildHelperControls(ui::View& content)
{
    auto choices = makePanel(content, kControlsTop);
    const double width = choices->frame().width();
    const double valueX = kCaptionX + kCaptionWidth;
    // The 16 points are 8 on each side of the arrow. In a 300-point panel the value starts at 130
    // and is 300 - 130 - 9 - 16 = 145 wide, ending at 275; the arrow covers 283 to 292.
    const double valueWidth = width - valueX - kArrowWidth - 16;

    // One row as data: its texts, the members that receive the created label and button, and the
    // method a tap runs.
    struct ChoiceRow {
        const char* caption;
        std::string value;
        std::shared_ptr<ui::Label>* label;
        std::shared_ptr<ui::Button>* button;
        void (WeahterViewController::*action)();
    };
    // m_storedCity may already hold a position answer that came before the view was built, so the
    // row shows that instead of the saved text.
    const std::array<ChoiceRow, 2> rows { {
        { "助理提醒时间：", m_storedTime, &m_timeValueLabel, &m_timeRowButton, &WeahterViewController::timebgButtonAction },
        { "所在城市：", m_storedCity, &m_addressValueLabel, &m_cityRowButton, &WeahterViewController::addressbgButtonAction },
    } };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ChoiceRow& row = rows[i];
        // The extra point skips the separating line: the rows start at 0 and 31.
        const double top = double(i) * (kRowHeight + 1);
        addCaption(*choices, top, row.caption);
        auto value = std::make_shared<ui::Label>(ui::Rect { valueX, top, valueWidth, kRowHeight });
        value->setBackgroundColor(ui::Color::clear());
        value->setFont(ui::Font::system(14));
        value->setTextColor(kValueColor);
        value->setTextAlignment(ui::TextAlignment::Right);
        value->setText(row.value);
        choices->addSubview(value);
        *row.label = value;
        auto arrow = std::make_shared<ui::ImageView>(
            ui::Rect { width - kArrowWidth - 8, top + (kRowHeight - kArrowHeight) / 2, kArrowWidth, kArrowHeight });
        arrow->setImage(helperpictures::skinImage(kArrowImage));
        choices->addSubview(arrow);
        // Over the whole row, so a tap anywhere on it chooses.
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 0, top, width, kRowHeight });
        button->setBackgroundColor(ui::Color::clear());
        // Copied out of the row because the table is gone once this method returns, while the
        // button's handler lives on.
        const auto action = row.action;
        button->addTarget(this, ui::TouchUpInside, [this, action](ui::Control&, ui::ControlEvent) { (this->*action)(); });
        choices->addSubview(button);
        *row.button = button;
    }

    auto switches = makePanel(content, choices->frame().maxY() + kPanelGap);
    // The order matters: the first entry becomes m_calamitySwitch and the second m_numberSwitch in
    // the loop below.
    const std::array<std::pair<const char*, bool>, 2> toggles { { { "天气灾害预警", m_storedAlert },
                                                                  { "尾号限行", m_storedLimit } } };
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        const double top = double(i) * (kRowHeight + 1);
        addCaption(*switches, top, toggles[i].first);
        auto toggle = std::make_shared<ui::Switch>(ui::Rect { width - ui::Switch::kSize.width - 6,
                                                              top + (kRowHeight - ui::Switch::kSize.height) / 2,
                                                              ui::Switch::kSize.width, ui::Switch::kSize.height });
        toggle->setOn(toggles[i].second);
        switches->addSubview(toggle);
        (i == 0 ? m_calamitySwitch : m_numberSwitch) = toggle;
    }
}

// Finishes the screen once its view exists. Saving is offered only for an installed helper;
// willInstallHelper shows the button later for one installed from this screen.
void WeahterViewController::didBuildHelperView(bool installed)
{
    navigationRightButton->addTarget(this, ui::TouchUpInside,
                                     [this](ui::Control&, ui::ControlEvent) { submitButtonAction(); });
    navigationRightButton->setHidden(!installed);

    m_myInputBgView = std::make_unique<InputBgViewHandle>();
    m_myInputBgView->setDelegate(this);
    // Fills the panel below its bar: it starts at kBarHeight and takes what is left of the 200
    // points.
    m_myTimePicker = std::make_shared<ui::DatePicker>(ui::Rect {
        0, InputBgViewHandle::kBarHeight, ui::Screen::main().bounds().width(),
        kTimePanelHeight - InputBgViewHandle::kBarHeight });
    m_myTimePicker->setDatePickerMode(ui::DatePickerMode::Time);
    m_myTimePicker->addTarget(this, ui::ValueChanged, [this](ui::Control&, ui::ControlEvent) { timeChange(); });
}

// Asks for the position even if a city is already shown, so the answer, or the fallback city on
// failure, replaces it on the screen.
void WeahterViewController::willInstallHelper()
{
    navigationRightButton->setHidden(false);
    startLocMgrUpdatingLocation();
}

void WeahterViewController::uninstallHelper()
{
    // Removes all four settings together, so the next screen made starts with no city, the default
    // time and both switches off.
    platform::UserDefaults::standard().removeObjectForKey(kSettingsKey);
}

// Reads the values from the controls, not from the m_stored fields, so buildHelperControls must
// have run. With the network down it returns before anything is written or announced; without a
// hooks object the network test is skipped and the save goes ahead.
void WeahterViewController::submitButtonAction()
{
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        if (!hooks->checkNetworkIsOK())
            return;
    // Kept on the phone only: nothing on the server takes these settings.
    const platform::Dictionary settings {
        { kCityKey, m_addressValueLabel->text() },
        { kRemindTimeKey, m_timeValueLabel->text() },
        { kWeatherAlertKey, onOff(m_calamitySwitch->isOn()) },
        { kPlateLimitKey, onOff(m_numberSwitch->isOn()) },
    };
    platform::UserDefaults::standard().setObjectForKey(settings, kSettingsKey);
    // The observer added in initWithElementSuperController answers this with the "saved" toast, so
    // it must come after the write.
    platform::NotificationCenter::defaultCenter().post(kUpdateNotification);
}

// Opens the time panel with the row's current time as its title and in the picker.
void WeahterViewController::timebgButtonAction()
{
    if (m_cityview) {
        ui::Rect frame = m_cityview->frame();
        // Puts the city picker just below the visible area, where it cannot share the bottom of
        // the screen with the time panel.
        frame.origin.y = view()->bounds().height();
        m_cityview->setFrame(frame);
    }
    const ui::Rect screen = ui::Screen::main().bounds();
    // The same panel object is used again on each tap, so one still showing is taken away first.
    m_myInputBgView->removeInputBgViewNoAnimation();
    m_myInputBgView->showWithFrame(
        ui::Rect { 0, screen.height() - kTimePanelHeight, screen.width(), kTimePanelHeight }, m_myTimePicker);
    const std::string current = m_timeValueLabel->text();
    // The title is the working value that onDone copies back, so pressing done without turning the
    // picker leaves the time as it was.
    m_myInputBgView->titleLabel()->setText(current);
    if (current.empty())
        return;
    // The row holds hours and minutes only, while the picker needs a full date, so today's day
    // goes in front: for "8:00" the text parsed is the day, a space and "8:00". A text that does
    // not parse leaves the picker where it stood.
    const std::string today = Utility::stringFromDate(platform::Clock::now());
    if (const auto date = Utility::dateFromStringFormat(today + " " + current, "yyyy-MM-dd HH:mm"))
        m_myTimePicker->setDate(platform::Date { *date });
}

void WeahterViewController::timeChange()
{
    // Changes the title only; the row follows in onDone. HH pads the hour, so five past eight
    // reads "08:05", unlike the default "8:00".
    m_myInputBgView->titleLabel()->setText(
        Utility::stringFromDateFormat(m_myTimePicker->date().secondsSinceEpoch, "HH:mm"));
}

void WeahterViewController::onDone(InputBgViewHandle& handle)
{
    if (handle.titleLabel())
        m_timeValueLabel->setText(handle.titleLabel()->text());
    handle.removeInputBgView();
}

// Dims the screen, slides the city picker up over it and passes it the parts of the city now
// shown.
void WeahterViewController::addressbgButtonAction()
{
    const ui::Rect bounds = view()->bounds();
    // A second tap would otherwise stack another dimming view and lose the pointer to the first.
    removeDimmingView();
    m_backBgView = std::make_shared<ui::View>(bounds);
    m_backBgView->setBackgroundColor(ui::Color::black());
    m_backBgView->setAlpha(0.5);
    view()->addSubview(m_backBgView);

    ui::Animation::begin("city");
    ui::Animation::setDuration(kCitySlideDuration);
    // Made on the first tap and kept for later ones. It starts with its top at the bottom edge, so
    // the frame set further down moves it into view: in a view 460 high, from y = 460 to 460 - 245
    // = 215.
    if (!m_cityview) {
        m_cityview = CitySelectView::initWithFrame(
            ui::Rect { 0, bounds.height(), bounds.width(), kCityPickerHeight });
        m_cityview->setDelegate(this);
        view()->addSubview(m_cityview);
    }
    m_cityview->setHidden(false);
    // The new dimming view was added last and would cover a picker that is already in the view.
    view()->bringSubviewToFront(m_cityview.get());
    m_cityview->setFrame({ 0, bounds.height() - kCityPickerHeight, bounds.width(), kCityPickerHeight });
    ui::Animation::commit();

    // Must come before setLocalSubLocal, because it fills the two fields passed there.
    getCity(m_addressValueLabel->text());
    m_cityview->setLocalSubLocal(m_location, m_subLocation);
}

void WeahterViewController::removeDimmingView()
{
    if (!m_backBgView)
        return;
    m_backBgView->removeFromSuperview();
    m_backBgView.reset();
}

// Changes the row only. The choice is lost unless the user then saves, and getCity splits the new
// text when the picker is next opened.
void WeahterViewController::selectedCity(const std::string& city)
{
    removeDimmingView();
    m_addressValueLabel->setText(city);
}

void WeahterViewController::cancelAction(ui::Control*)
{
    removeDimmingView();
}

void WeahterViewController::getCity(const std::string& text)
{
    // A name no mark splits keeps the earlier parts.
    if (auto parts = CitySelectView::splitPlace(text)) {
        m_location = std::move(parts->first);
        m_subLocation = std::move(parts->second);
    }
}

void WeahterViewController::startLocMgrUpdatingLocation()
{
    // The delegate is set before updating starts, so the first answer has a receiver. Taking over
    // the member last destroys the manager of an earlier call.
    auto manager = std::make_unique<platform::LocationManager>();
    manager->setDelegate(this);
    manager->setDesiredAccuracy(platform::LocationManager::kAccuracyBest);
    manager->setDistanceFilter(kDistanceFilter);
    manager->startUpdatingLocation();
    m_locManager = std::move(manager);
}

void WeahterViewController::locationManagerDidUpdateToLocationFromLocation(
    platform::LocationManager&, const platform::Location& newLocation, const std::optional<platform::Location>&)
{
    // Each new position gets its own geocoder, and only the latest is kept. Its answer arrives in
    // one of the two reverseGeocoder methods.
    auto geocoder = std::make_unique<platform::ReverseGeocoder>(newLocation.latitude, newLocation.longitude);
    geocoder->setDelegate(this);
    geocoder->start();
    m_geocoder = std::move(geocoder);
}

void WeahterViewController::locationManagerDidFailWithError(platform::LocationManager&, platform::LocationError error)
{
    std::string text;
    if (error == platform::LocationError::Denied)
        text = "访问被拒绝！";
    else if (error == platform::LocationError::LocationUnknown)
        text = "无法定位到您的位置！";
    ui::Toast::show(text, ui::ToastPosition::Bottom, 60);
    // The fallback replaces whatever city is shown, but reaches the user defaults only through a
    // save.
    setCityText(kFallbackCity);
}

void WeahterViewController::reverseGeocoderDidFindPlacemark(platform::ReverseGeocoder&,
                                                            const platform::Placemark& placemark)
{
    // Collects the parts that are present, from the largest area to the smallest, so an index
    // counts present parts, not fixed levels. With no locality, "北京市" and "朝阳区" become parts 0 and
    // 1 and give "北京市朝阳区".
    std::vector<std::string> parts;
    for (const auto* part : { &placemark.administrativeArea, &placemark.locality, &placemark.subLocality })
        if (*part)
            parts.push_back(**part);
    // One part alone does not make a province and a city, so the earlier city stays.
    if (parts.size() < 2)
        return;
    std::string city = parts[0] + parts[1];
    // Here all three parts are present and the middle one is skipped, so the result is "北京"
    // followed by the sub-locality. An absent administrative area compares unequal and never gets
    // here.
    if (Utility::getDeviceSystemVersion() < 6 && placemark.administrativeArea == "北京" && parts.size() == 3)
        city = parts[0] + parts[2];
    setCityText(city);
}

void WeahterViewController::setCityText(const std::string& city)
{
    // An answer before the view is built shows when it is.
    m_storedCity = city;
    if (m_addressValueLabel)
        m_addressValueLabel->setText(city);
}

// A position that cannot be turned into a name leaves the city alone; the fallback city is used
// only when the position itself fails.
void WeahterViewController::reverseGeocoderDidFailWithError(platform::ReverseGeocoder&) { }
