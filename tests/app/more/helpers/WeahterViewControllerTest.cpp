/*
 * Follows the weather helper from its install page to its saved settings. The open helper goes
 * through the list, so the screen gets its element and its list the way a tap gives them;
 * openInstalled sets the installed flag first. Flag and settings live in the user defaults and
 * decide what the screen does at creation, so tests write them before opening. Positions and
 * places come from shared test sources and are delivered as the loop is polled, hence the settle
 * calls. The tests hold plain references to screens they do not own.
 */
#include "tests/app/more/helpers/HelpersFixture.h"

#include "app/shell/Utility.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Switch.h"

namespace helperstest {
namespace {

using Weather = WeahterViewController;

// All three parts are present and the city differs from the province, so the name built from it is
// province plus city, without the district.
const platform::Placemark kTianhe { "广东省", "广州市", "天河区" };

class WeahterViewControllerTest : public HelpersTest {
protected:
    // The list with the weather row, and the weather screen opened from it.
    Weather& open()
    {
        // Each call shows a new list, so a second open in the same test starts from what is stored
        // then.
        list = showList(helperRow("天气助手", Weather::kClassName, kWeatherKey));
        ui::ScreenDriver::selectRow(*list->plugTabView, { 0, 0 });
        ui::ScreenDriver::settle();
        // A plain reference is returned, so the caller must not use it once the screen has been
        // popped.
        auto* weather = dynamic_cast<Weather*>(top());
        if (!weather)
            throw std::runtime_error("the weather screen did not open");
        return *weather;
    }

    Weather& openInstalled()
    {
        // The flag has to be there before open, because position updates may start while the
        // screen is being created.
        setFlag(kWeatherKey, "1");
        return open();
    }

    static void storeSettings(const platform::Dictionary& settings) { setFlag(Weather::kSettingsKey, settings); }

    // Lets position, geocoding and toast callbacks come.
    static void settle()
    {
        // Polls the loop first, so that interface work started by those callbacks is settled as
        // well.
        loop().poll();
        ui::ScreenDriver::settle();
    }

    void tap(ui::Button& button)
    {
        // The bounds are in the button's own coordinates, so the midpoint is right wherever the
        // button is nested.
        const ui::Rect frame = button.bounds();
        ui::Driver::tap(*window, button.convertPointToView({ frame.midX(), frame.midY() }, window.get()));
        ui::ScreenDriver::settle();
    }

    // Kept so that tests can read the row's badge behind the weather screen.
    std::shared_ptr<PlugUnitViewController> list;
};

TEST_F(WeahterViewControllerTest, NotInstalledTheInstallPageCoversTheControls)
{
    Weather& weather = open();
    ASSERT_NE(weather.installView(), nullptr);
    EXPECT_EQ(weather.installView()->frame(), (ui::Rect { 0, 44, 320, 436 }));
    EXPECT_EQ(weather.installView()->delegate(), &weather);
    EXPECT_EQ(weather.installView()->textView().text(), "     天气描述");
    EXPECT_TRUE(weather.navigationRightButton->isHidden());
    // A finger on the time row lands on the page.
    const ui::Rect row = weather.timeRowButton()->bounds();
    // The tap is aimed at the time row, and the view that was really hit comes back. The loop
    // below climbs its superviews: reaching the install page shows that the page took the touch,
    // running out of parents means that it did not.
    auto hit = ui::Driver::tap(*window, weather.timeRowButton()->convertPointToView({ row.midX(), row.midY() }, window.get()));
    const ui::View* under = hit.get();
    while (under && under != weather.installView().get())
        under = under->superview();
    EXPECT_NE(under, nullptr);
    // The second proof that the row was not reached: its time panel has not opened, and no
    // position manager exists before installing.
    EXPECT_EQ(weather.inputPanel()->myButtomView(), nullptr);
    EXPECT_EQ(weather.locManager(), nullptr);
}

TEST_F(WeahterViewControllerTest, InstallingWritesTheFlagRemovesThePageAndRefreshesTheRow)
{
    Weather& weather = open();
    EXPECT_EQ(badge(*list, 0), "未安装");
    tap(weather.installView()->installButton());

    // The flag must be the text "1", since the list does not accept the number 1 as installed.
    EXPECT_EQ(flag(kWeatherKey), platform::Value("1"));
    EXPECT_EQ(weather.installView(), nullptr);
    EXPECT_TRUE(ui::Driver::findAll<PlugInstallView>(*weather.view()).empty());
    EXPECT_FALSE(weather.navigationRightButton->isHidden());
    // No city is stored here, so installing also has to start the position updates.
    ASSERT_NE(weather.locManager(), nullptr);
    EXPECT_TRUE(weather.locManager()->isUpdating());
    // The list's row already reads the new state.
    EXPECT_EQ(badge(*list, 0), "已安装");
}

TEST_F(WeahterViewControllerTest, UninstallingAsksAndOnlyTheSecondButtonUninstalls)
{
    // A stored city gives uninstalling something to delete, which the last checks of this test
    // rely on.
    storeSettings({ { "city", "上海市浦东新区" } });
    Weather& weather = openInstalled();
    ASSERT_EQ(weather.installView(), nullptr);
    EXPECT_EQ(badge(*list, 0), "已安装");

    tap(*weather.uninstallButton());
    ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), platform::Bundle::localizedString("CVNote"));
    EXPECT_EQ(alert->message(), "确定要卸载吗？");
    EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(),
              (std::vector<std::string> { platform::Bundle::localizedString("CVCancel"),
                                          platform::Bundle::localizedString("CVOK") }));
    // Button 0 is the cancel button. Flag, settings and the open screen must all survive it.
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    ui::ScreenDriver::settle();
    EXPECT_EQ(flag(kWeatherKey), platform::Value("1"));
    EXPECT_FALSE(flag(Weather::kSettingsKey).isNull());
    EXPECT_EQ(top(), &weather);

    tap(*weather.uninstallButton());
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    ui::ScreenDriver::settle();
    // Uninstalling writes "0" to the flag but removes the settings altogether, then returns to the
    // list. From here on weather is no longer on the stack and is not used again.
    EXPECT_EQ(flag(kWeatherKey), platform::Value("0"));
    EXPECT_TRUE(flag(Weather::kSettingsKey).isNull());
    EXPECT_EQ(top(), list.get());
    EXPECT_EQ(badge(*list, 0), "未安装");

    // Opened again: the page is back and the settings are gone.
    Weather& again = open();
    EXPECT_NE(again.installView(), nullptr);
    EXPECT_EQ(again.addressValueLabel()->text(), "");
}

TEST_F(WeahterViewControllerTest, StoredSettingsFillTheControlsAndOnlyOnTurnsASwitchOn)
{
    struct Case {
        const char* name;
        std::optional<platform::Value> settings;
        const char* time;
        const char* city;
        bool alert;
        bool limit;
    };
    // A switch is on only for the exact text "on": "ON", "1", "yes" and the boolean true leave it
    // off. A value of the wrong type counts as missing, so the number 9 as a time gives the
    // default "8:00", and so does a stored text in place of the whole dictionary.
    const Case cases[] = {
        { "nothing", std::nullopt, "8:00", "", false, false },
        { "all", platform::Dictionary { { "city", "上海市浦东新区" }, { "remind_time", "07:30" },
                                        { "weather_alert_switch", "on" }, { "weihao_limit_switch", "on" } },
          "07:30", "上海市浦东新区", true, true },
        { "off and 1", platform::Dictionary { { "weather_alert_switch", "off" }, { "weihao_limit_switch", "1" } }, "8:00",
          "", false, false },
        { "other texts", platform::Dictionary { { "weather_alert_switch", "ON" }, { "weihao_limit_switch", "yes" } },
          "8:00", "", false, false },
        { "not texts", platform::Dictionary { { "remind_time", 9 }, { "weather_alert_switch", true } }, "8:00", "",
          false, false },
        { "not a dictionary", platform::Value("city"), "8:00", "", false, false },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Removes what the previous case stored, since a case without settings writes nothing of
        // its own.
        platform::UserDefaults::standard().removeObjectForKey(Weather::kSettingsKey);
        if (each.settings)
            setFlag(Weather::kSettingsKey, *each.settings);
        Weather& weather = openInstalled();
        EXPECT_EQ(weather.timeValueLabel()->text(), each.time);
        EXPECT_EQ(weather.addressValueLabel()->text(), each.city);
        EXPECT_EQ(weather.calamitySwitch()->isOn(), each.alert);
        EXPECT_EQ(weather.numberSwitch()->isOn(), each.limit);
    }
    for (const auto& [text, on] : { std::pair { "on", true }, std::pair { "off", false }, std::pair { "", false },
                                    std::pair { "On", false } })
        EXPECT_EQ(Weather::stringToBool(text), on) << text;
}

TEST_F(WeahterViewControllerTest, PositionUpdatesStartAtCreationOnlyWhenInstalledWithoutACity)
{
    struct Case {
        const char* flag;
        const char* city;
        bool updates;
    };
    // An empty city counts as no city, so the second case starts updates like the first. A known
    // city makes them needless, and a helper that is not installed must not ask for the position.
    const Case cases[] = { { "1", nullptr, true }, { "1", "", true }, { "1", "广州市天河区", false },
                           { "0", nullptr, false } };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.flag) + (each.city ? each.city : "(none)"));
        setFlag(kWeatherKey, each.flag);
        platform::UserDefaults::standard().removeObjectForKey(Weather::kSettingsKey);
        if (each.city)
            storeSettings({ { "city", each.city } });
        // Built directly instead of through the list, so that creation can be looked at before
        // anything shows the screen.
        m_document = helperDocument(helperRow("天气助手", Weather::kClassName, kWeatherKey));
        auto weather = Weather::initWithElementSuperController(m_document->rootElement()->children()[0], nullptr);
        // The view does not exist yet, so the updates checked next were started by the creation
        // alone.
        EXPECT_FALSE(weather->isViewLoaded());
        // Either no manager or an idle one counts as no updates.
        EXPECT_EQ(weather->locManager() && weather->locManager()->isUpdating(), each.updates);
        if (each.updates) {
            EXPECT_DOUBLE_EQ(weather->locManager()->distanceFilter(), 100);
            EXPECT_DOUBLE_EQ(weather->locManager()->desiredAccuracy(), platform::LocationManager::kAccuracyBest);
        }
    }
}

TEST_F(WeahterViewControllerTest, APlacemarkNamesTheCity)
{
    struct Case {
        const char* name;
        platform::Placemark placemark;
        const char* version;
        const char* city;
    };
    // At least two usable parts are needed, or the label keeps its text. Before system version 6,
    // a place whose province and city are both 北京 takes the district as its second part, and falls
    // back to the city if there is no district. So 北京, 北京, 东城区 gives 北京东城区 on 5.1 and 北京北京 on 6.0.
    const Case cases[] = {
        { "province and city", kTianhe, "6.0", "广东省广州市" },
        { "Beijing before 6", { "北京", "北京", "东城区" }, "5.1", "北京东城区" },
        { "Beijing from 6", { "北京", "北京", "东城区" }, "6.0", "北京北京" },
        { "Beijing before 6 without a district", { "北京", "北京", std::nullopt }, "5.1", "北京北京" },
        { "an absent part is skipped", { "广东省", std::nullopt, "天河区" }, "6.0", "广东省天河区" },
        { "one part", { std::nullopt, "广州市", std::nullopt }, "6.0", "上海市浦东新区" },
        { "none", {}, "6.0", "上海市浦东新区" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Version and placemark are in place before the screen opens, because opening it already
        // starts position updates.
        platform::DeviceFacts::setSystemVersion(each.version);
        platform::ReverseGeocoder::removeAllPlacemarks();
        platform::ReverseGeocoder::addPlacemark(23.13, 113.26, each.placemark);
        // Drops the position of the previous case. Otherwise the new screen could get it at once
        // and name a city before the label is prepared below.
        platform::PositionSource::shared().clearPosition();
        setFlag(kWeatherKey, "1");
        Weather& weather = open();
        // A known text, so that the cases with too few parts can show that it was left alone.
        weather.addressValueLabel()->setText("上海市浦东新区");
        weather.startLocMgrUpdatingLocation();
        platform::PositionSource::shared().setPosition(23.13, 113.26);
        // Two rounds: the geocoder can be asked only after the position has come, so its answer
        // may need a second turn of the loop.
        settle();
        settle();
        EXPECT_EQ(weather.addressValueLabel()->text(), each.city);
    }
}

TEST_F(WeahterViewControllerTest, InstallingWithoutACityFillsItInFromThePosition)
{
    platform::ReverseGeocoder::addPlacemark(23.13, 113.26, kTianhe);
    platform::PositionSource::shared().setPosition(23.13, 113.26);
    Weather& weather = open();
    // The position is already known here, yet the label must stay empty until the helper is
    // installed.
    settle();
    EXPECT_EQ(weather.addressValueLabel()->text(), "");
    tap(weather.installView()->installButton());
    settle();
    settle();
    EXPECT_EQ(weather.addressValueLabel()->text(), "广东省广州市");
}

TEST_F(WeahterViewControllerTest, AFailedGeocodingChangesNothing)
{
    Weather& weather = openInstalled();
    settle();
    weather.addressValueLabel()->setText("上海市浦东新区");
    // No placemark was added for this point, so the query ends in failure.
    platform::PositionSource::shared().setPosition(10, 10); // no place known there
    settle();
    settle();
    ASSERT_NE(weather.geocoder(), nullptr);
    // The query has ended, so the unchanged label is the result of the failure and not of an
    // answer still on its way.
    EXPECT_FALSE(weather.geocoder()->isQuerying());
    EXPECT_EQ(weather.addressValueLabel()->text(), "上海市浦东新区");
    EXPECT_TRUE(ui::ScreenDriver::toasts().empty());
}

TEST_F(WeahterViewControllerTest, ALocationFailureToastsByCodeAndFallsBackToDongcheng)
{
    // The network error has no text of its own and still raises a toast, an empty one. The record
    // must therefore hold one empty string, not nothing.
    const std::pair<platform::LocationError, const char*> cases[] = {
        { platform::LocationError::Denied, "访问被拒绝！" },
        { platform::LocationError::LocationUnknown, "无法定位到您的位置！" },
        { platform::LocationError::Network, "" },
    };
    for (const auto& [error, text] : cases) {
        SCOPED_TRACE(text);
        ui::Toast::reset();
        // Each case opens a new screen without a stored city, so the fallback name cannot be left
        // over from the case before.
        Weather& weather = openInstalled();
        settle();
        platform::PositionSource::shared().failWithError(error);
        settle();
        EXPECT_EQ(ui::ScreenDriver::toasts(), std::vector<std::string> { text });
        EXPECT_EQ(weather.addressValueLabel()->text(), "北京市东城区");
    }
}

TEST_F(WeahterViewControllerTest, APlaceNameSplitsAtTheFirstMarkThatGivesTwoParts)
{
    struct Case {
        const char* text;
        std::optional<std::string> location;
        std::optional<std::string> subLocation;
    };
    // The mark stays at the end of the first part: 北京市东城区 gives 北京市 and 东城区. A text without a
    // mark, an empty one, or one that falls into three parts, such as a市b市c, changes neither part.
    const Case cases[] = {
        { "北京市东城区", "北京市", "东城区" },
        { "广东省广州市", "广东省", "广州市" },
        { "内蒙古自治区呼和浩特市", "内蒙古自治区", "呼和浩特市" },
        { "香港特别行政区九龙", "香港特别行政区", "九龙" },
        { "abc", "earlier", "before" },
        { "a市b市c", "earlier", "before" },
        { "", "earlier", "before" },
    };
    Weather& weather = openInstalled();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        // Puts a known pair in place, so a split that silently does nothing cannot pass with the
        // result of the previous case.
        weather.getCity("天津市河西区");
        ASSERT_EQ(weather.location(), "天津市");
        // Stand-ins for the parts of an earlier split.
        const bool kept = each.location == "earlier";
        // For texts that do not split, a second known pair goes in first, and both halves must
        // still be there afterwards. The first half is stored with its mark, which is why
        // "earlier" in the table is compared as "earlier市" below.
        if (kept)
            weather.getCity("earlier市before");
        weather.getCity(each.text);
        EXPECT_EQ(weather.location(), kept ? std::optional<std::string>("earlier市") : each.location);
        EXPECT_EQ(weather.subLocation(), each.subLocation);
    }
}

TEST_F(WeahterViewControllerTest, TheTimePanelStartsAtTheShownTimeAndOnlyOkTakesItsChoice)
{
    // Keeps the time zone fixed for this test, because the picker's instants are compared as clock
    // times.
    test::PinnedTimeZone zone;
    Weather& weather = openInstalled();
    tap(*weather.timeRowButton());
    InputBgViewHandle& panel = *weather.inputPanel();
    ASSERT_NE(panel.myButtomView(), nullptr);
    EXPECT_EQ(panel.myButtomView()->frame(), (ui::Rect { 0, 280, 320, 200 }));
    EXPECT_EQ(panel.aPassView(), weather.timePicker());
    EXPECT_EQ(weather.timePicker()->datePickerMode(), ui::DatePickerMode::Time);
    EXPECT_EQ(panel.titleLabel()->text(), "8:00");
    // The picker starts at today's date at the shown time, so picked is today at 08:00 and the
    // later times are counted from it.
    const double picked = weather.timePicker()->date().secondsSinceEpoch;
    EXPECT_EQ(Utility::stringFromDateFormat(picked, "yyyy-MM-dd HH:mm"),
              Utility::stringFromDate(platform::Clock::now()) + " 08:00");

    // OK without a turn of the wheel keeps "8:00" as it was. Formatting the picker's date again
    // would have given "08:00".
    panel.rightBtnDone();
    EXPECT_EQ(weather.timeValueLabel()->text(), "8:00");

    tap(*weather.timeRowButton());
    // 65 minutes after 08:00 is 09:05; a chosen time is written with two digits for the hour.
    weather.timePicker()->spinToDate(platform::Date { picked + 65 * 60 });
    EXPECT_EQ(weather.inputPanel()->titleLabel()->text(), "09:05");
    weather.inputPanel()->rightBtnDone();
    EXPECT_EQ(weather.timeValueLabel()->text(), "09:05");

    tap(*weather.timeRowButton());
    // Counted from 08:00 again and not from the 09:05 just taken, so the title reads 20:00.
    weather.timePicker()->spinToDate(platform::Date { picked + 12 * 3600 });
    EXPECT_EQ(weather.inputPanel()->titleLabel()->text(), "20:00");
    // The title follows the wheel at once, the row's label only on OK, so cancelling leaves 09:05.
    weather.inputPanel()->leftCancel();
    EXPECT_EQ(weather.timeValueLabel()->text(), "09:05");
}

TEST_F(WeahterViewControllerTest, TheCityPickerRisesOverADimmedScreenPresetFromTheCity)
{
    // The stored name has to be split into 广东省 and 广州市 for the picker to start there.
    storeSettings({ { "city", "广东省广州市" } });
    Weather& weather = openInstalled();
    tap(*weather.cityRowButton());
    ASSERT_NE(weather.dimmingView(), nullptr);
    EXPECT_EQ(weather.dimmingView()->frame(), weather.view()->bounds());
    EXPECT_DOUBLE_EQ(weather.dimmingView()->alpha(), 0.5);
    EXPECT_EQ(weather.dimmingView()->backgroundColor(), ui::Color::black());
    ASSERT_NE(weather.cityView(), nullptr);
    EXPECT_DOUBLE_EQ(weather.cityView()->frame().height(), 245);
    EXPECT_DOUBLE_EQ(weather.cityView()->frame().maxY(), weather.view()->bounds().height());
    EXPECT_EQ(weather.cityView()->province(), "广东省");
    EXPECT_EQ(weather.cityView()->city(), "广州市");

    // Cancel: the label stays, the dimming goes.
    ui::ScreenDriver::spinPicker(weather.cityView()->pView(), 0, 0);
    weather.cityView()->cancelButtonAction(nullptr);
    ui::ScreenDriver::settle();
    EXPECT_EQ(weather.dimmingView(), nullptr);
    EXPECT_EQ(weather.addressValueLabel()->text(), "广东省广州市");

    // OK: the picked province and city.
    tap(*weather.cityRowButton());
    ui::ScreenDriver::spinPicker(weather.cityView()->pView(), 0, 0);
    weather.cityView()->doneButtonAction(nullptr);
    ui::ScreenDriver::settle();
    EXPECT_EQ(weather.dimmingView(), nullptr);
    // Only the province column was turned. The second column has moved to 东城区 by itself, since 广州市
    // does not belong to 北京市.
    EXPECT_EQ(weather.addressValueLabel()->text(), "北京市东城区");
}

TEST_F(WeahterViewControllerTest, AnEmptyCityOpensThePickerWithoutAPreset)
{
    Weather& weather = openInstalled();
    tap(*weather.cityRowButton());
    // An empty label gives no split, so both parts stay unset instead of becoming empty texts.
    EXPECT_EQ(weather.location(), std::nullopt);
    EXPECT_EQ(weather.subLocation(), std::nullopt);
    // The picker's first choice, as it opens by itself.
    EXPECT_EQ(weather.cityView()->province(), "北京市");
}

TEST_F(WeahterViewControllerTest, TheRightButtonSavesTheSettingsOnlyOnline)
{
    Weather& weather = openInstalled();
    // Lets the callbacks from opening run first, so that none of them replaces the texts set next.
    settle();
    weather.addressValueLabel()->setText("广东省广州市");
    weather.timeValueLabel()->setText("07:45");
    weather.numberSwitch()->setOn(true);

    appDelegate->online = false;
    tap(*weather.navigationRightButton);
    EXPECT_EQ(ui::ScreenDriver::toasts(), std::vector<std::string> { "CVNET_ERROR_MESSAGE" });
    // Offline the press must stop at the toast and leave nothing stored, not even a part of the
    // settings.
    EXPECT_TRUE(flag(Weather::kSettingsKey).isNull());

    ui::Toast::reset();
    appDelegate->online = true;
    tap(*weather.navigationRightButton);
    // All four values are written together as texts, including the alert switch that nobody
    // touched, which is saved as "off".
    EXPECT_EQ(flag(Weather::kSettingsKey),
              platform::Value(platform::Dictionary { { "city", "广东省广州市" },
                                                     { "remind_time", "07:45" },
                                                     { "weather_alert_switch", "off" },
                                                     { "weihao_limit_switch", "on" } }));
    EXPECT_EQ(ui::ScreenDriver::toasts(), std::vector<std::string> { "保存成功" });
    // What it saved is what it shows next time.
    navigation->popViewControllerAnimated(false);
    // The first screen was popped above, so the reference weather is not used from here on. The
    // new screen has to read its values back from the store.
    Weather& again = open();
    EXPECT_EQ(again.timeValueLabel()->text(), "07:45");
    EXPECT_TRUE(again.numberSwitch()->isOn());
}

} // namespace
} // namespace helperstest
