/*
 * Turns short strings of row XML into a parsed helper document and hands its root element to the
 * list screen, which is then shown. Tests usually build a row with helperRow, pass it to showList
 * and look at the result through rowLabel or badge. Installed flags live in the standard user
 * defaults, so a test sets them before opening the screen that reads them.
 */
#pragma once
// What the little-helper tests share: the More screens' fixture with the
// bundle's province list, a helper element in the bundle's form, the list
// shown in a navigation controller, and readers of a row's badge.

#include "app/more/helpers/PlugInstallView.h"
#include "app/more/helpers/PlugUnitViewController.h"
#include "app/more/helpers/WeahterViewController.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/PositionSource.h"
#include "platform/device/ReverseGeocoder.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/more/MoreScreensFixture.h"

#include <filesystem>
#include <memory>
#include <string>

namespace helperstest {

inline const char* const kWeatherKey = WeahterViewController::kInstalledKey;

class HelpersTest : public morescreens::MoreScreensTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the lines below write into its bundle.
        MoreScreensTest::SetUp();
        // With the default options copy_file throws if the target exists, so the bundle must not
        // hold this file yet.
        std::filesystem::copy_file(std::string(CORVELA_SOURCE_DIR) + "/resources/PCAXml.xml",
                                   bundle.file("PCAXml.xml"));
        writeSkinImage(WeahterViewController::kIconName, ui::Color::fromRGB255(90, 160, 230), { 125, 116 });
    }

    // A list element titled "小助手" with the rows given as XML.
    std::shared_ptr<platform::XmlDocument> helperDocument(const std::string& rows)
    {
        auto document = platform::XmlDocument::parse("<Item Title=\"小助手\" ClassName=\"PlugUnitViewController\">"
                                                     + rows + "</Item>");
        // Only a non-fatal check is possible in a function returning a value, so the null document
        // is still passed on to the caller.
        EXPECT_NE(document, nullptr);
        return document;
    }

    static std::string helperRow(const std::string& title, const std::string& className, const std::string& key,
                                 const std::string& description = "天气描述")
    {
        // The values go into the attributes unescaped; a quote, an ampersand or a less-than sign
        // in one of them would break the XML.
        return "<Helper Title=\"" + title + "\" Icon=\"i.png\" ClassName=\"" + className + "\" InstalledKey=\"" + key
            + "\" Description=\"" + description + "\"/>";
    }

    // The weather row alone.
    platform::XmlElement weatherElement()
    {
        m_document = helperDocument(helperRow("天气助手", WeahterViewController::kClassName, kWeatherKey));
        return m_document->rootElement()->children().at(0);
    }

    std::shared_ptr<PlugUnitViewController> showList(const std::string& rows)
    {
        m_document = helperDocument(rows);
        return show(PlugUnitViewController::initWithElement(m_document->rootElement()));
    }

    static void setFlag(const std::string& key, const platform::Value& value)
    {
        platform::UserDefaults::standard().setObjectForKey(value, key);
    }

    static platform::Value flag(const std::string& key) { return platform::UserDefaults::standard().objectForKey(key); }

    static ui::Label& rowLabel(PlugUnitViewController& list, int row, int tag)
    {
        // Rows are looked up in section 0 of the table.
        ui::TableViewCell* cell = list.plugTabView->cellForRowAtIndexPath({ 0, row });
        if (!cell)
            throw std::runtime_error("no cell for row " + std::to_string(row));
        // The cast to a reference throws std::bad_cast if the tagged view is not a label.
        return dynamic_cast<ui::Label&>(*cell->contentView().viewWithTag(tag));
    }

    static std::string badge(PlugUnitViewController& list, int row)
    {
        return rowLabel(list, row, PlugUnitViewController::kBadgeTag).text();
    }

    // Keeps the latest document alive while elements taken from it are in use. Each showList or
    // weatherElement call replaces it.
    std::shared_ptr<platform::XmlDocument> m_document;
};

} // namespace helperstest
