#pragma once
// The weather helper: installs the weather service and sets its preferences,
// the time of the assistant's daily reminder, the city (from the phone's
// position turned into a place name, or from a province and city picker)
// and two switches (weather-disaster warnings, number-plate driving
// restrictions). The right button saves them in the user defaults. Follows
// the little-helper contract. Main thread only, including the location and
// geocoding answers.

#include "app/more/helpers/LittleHelperViewController.h"
#include "app/widgets/CitySelectView.h"
#include "app/widgets/InputBgViewHandle.h"
#include "platform/device/LocationManager.h"
#include "platform/device/ReverseGeocoder.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
class DatePicker;
class Label;
class Switch;
}

class WeahterViewController : public LittleHelperViewController,
                              public platform::LocationManagerDelegate,
                              public platform::ReverseGeocoderDelegate,
                              public InputBgViewDelegate,
                              public CitySelectViewDelegate {
public:
    static constexpr const char* kClassName = "WeahterViewController";
    static constexpr const char* kInstalledKey = "KLittleHelperWeahterIsInstalled";
    static constexpr const char* kSettingsKey = "KLittleHelperWeahter";
    static constexpr const char* kUpdateNotification = "UPDATE_LITTLERHELPER_NOTIFICATION";
    static constexpr const char* kIconName = "Corvela_assistant_Weather.png";
    static constexpr const char* kCityKey = "city";
    static constexpr const char* kRemindTimeKey = "remind_time";
    static constexpr const char* kWeatherAlertKey = "weather_alert_switch";
    static constexpr const char* kPlateLimitKey = "weihao_limit_switch";
    static constexpr const char* kDefaultRemindTime = "8:00";
    static constexpr const char* kFallbackCity = "北京市东城区";
    static constexpr double kTimePanelHeight = 200;
    static constexpr double kCityPickerHeight = 245;
    static constexpr double kRowHeight = 30;
    static constexpr double kDistanceFilter = 100;

    static std::shared_ptr<WeahterViewController> initWithElementSuperController(
        const std::optional<platform::XmlElement>& element, const std::shared_ptr<PlugUnitViewController>& list);
    ~WeahterViewController() override;

    // The stored settings; empty when absent or not a dictionary.
    static platform::Dictionary storedSettings();
    // YES for "on".
    static bool stringToBool(std::string_view text);

    // The right button: saves the settings when the network is there.
    void submitButtonAction();
    void timebgButtonAction();
    void addressbgButtonAction();
    void timeChange();
    void startLocMgrUpdatingLocation();
    // Splits a place name into the province and the city part.
    void getCity(const std::string& text);

    // InputBgViewDelegate
    void onDone(InputBgViewHandle& handle) override;
    // CitySelectViewDelegate
    void selectedCity(const std::string& city) override;
    void cancelAction(ui::Control* sender) override;
    // Location and geocoding answers.
    void locationManagerDidUpdateToLocationFromLocation(platform::LocationManager& manager,
                                                        const platform::Location& newLocation,
                                                        const std::optional<platform::Location>& oldLocation) override;
    void locationManagerDidFailWithError(platform::LocationManager& manager, platform::LocationError error) override;
    void reverseGeocoderDidFindPlacemark(platform::ReverseGeocoder& geocoder,
                                         const platform::Placemark& placemark) override;
    void reverseGeocoderDidFailWithError(platform::ReverseGeocoder& geocoder) override;

    const std::unique_ptr<platform::LocationManager>& locManager() const { return m_locManager; }
    const std::unique_ptr<platform::ReverseGeocoder>& geocoder() const { return m_geocoder; }
    const std::shared_ptr<ui::Label>& timeValueLabel() const { return m_timeValueLabel; }
    const std::shared_ptr<ui::Label>& addressValueLabel() const { return m_addressValueLabel; }
    const std::shared_ptr<ui::Switch>& calamitySwitch() const { return m_calamitySwitch; }
    const std::shared_ptr<ui::Switch>& numberSwitch() const { return m_numberSwitch; }
    const std::shared_ptr<ui::Button>& timeRowButton() const { return m_timeRowButton; }
    const std::shared_ptr<ui::Button>& cityRowButton() const { return m_cityRowButton; }
    InputBgViewHandle* inputPanel() const { return m_myInputBgView.get(); }
    const std::shared_ptr<ui::DatePicker>& timePicker() const { return m_myTimePicker; }
    const std::shared_ptr<CitySelectView>& cityView() const { return m_cityview; }
    const std::shared_ptr<ui::View>& dimmingView() const { return m_backBgView; }
    const std::optional<std::string>& location() const { return m_location; }
    const std::optional<std::string>& subLocation() const { return m_subLocation; }

    WeahterViewController(std::optional<platform::XmlElement> element, std::weak_ptr<PlugUnitViewController> list);

protected:
    void buildHelperControls(ui::View& content) override;
    void didBuildHelperView(bool installed) override;
    void willInstallHelper() override;
    void uninstallHelper() override;

private:
    std::shared_ptr<ui::View> makePanel(ui::View& content, double top);
    std::shared_ptr<ui::Label> addCaption(ui::View& panel, double top, const char* text);
    void removeDimmingView();
    void setCityText(const std::string& city);

    std::unique_ptr<platform::LocationManager> m_locManager;
    std::unique_ptr<platform::ReverseGeocoder> m_geocoder;
    std::shared_ptr<ui::Label> m_timeValueLabel;
    std::shared_ptr<ui::Label> m_addressValueLabel;
    std::shared_ptr<ui::Switch> m_calamitySwitch;
    std::shared_ptr<ui::Switch> m_numberSwitch;
    std::shared_ptr<ui::Button> m_timeRowButton;
    std::shared_ptr<ui::Button> m_cityRowButton;
    std::unique_ptr<InputBgViewHandle> m_myInputBgView;
    std::shared_ptr<ui::DatePicker> m_myTimePicker;
    std::shared_ptr<CitySelectView> m_cityview;
    std::shared_ptr<ui::View> m_backBgView;
    std::optional<std::string> m_location;
    std::optional<std::string> m_subLocation;
    // What the settings held when the screen was made; the city as the
    // position last told it.
    std::string m_storedCity;
    std::string m_storedTime;
    bool m_storedAlert { false };
    bool m_storedLimit { false };
};
