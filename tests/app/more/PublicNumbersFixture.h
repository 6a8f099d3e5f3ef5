#pragma once
// What the public-number screen tests share: the More screens' fixture with
// the skin pictures these screens name, the application window as the
// delegate's, entries made from plain values, and a loopback route that
// answers the public-number pages of a list of entries.

#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/contacts/PhoneNumberEntity.h"
#include "app/contacts/PublicResourceEntity.h"
#include "app/contacts/OftenUseNumberDetailView.h"
#include "app/more/OftenUseNumberViewController.h"
#include "app/more/PublicNumberSelectConditionViewController.h"
#include "app/more/PublicPhoneContactsViewController.h"
#include "app/shell/LoadingView.h"
#include "platform/device/MessageComposer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/more/MoreScreensFixture.h"

#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace publicnumbers {

using Item = std::pair<std::string, std::string>; // value, type

inline std::shared_ptr<PublicResourceEntity> entry(const std::string& id, const std::string& name,
    const std::string& desc, const std::vector<Item>& items)
{
    auto entity = std::make_shared<PublicResourceEntity>();
    entity->setType(PublicResourceEntity::PublicNumber);
    entity->setResourceId(id);
    entity->setResourceName(name);
    entity->setResourceDesc(desc);
    PublicResourceEntity::Children children;
    for (const auto& [value, type] : items)
        children.push_back(PhoneNumberEntity::initWithPhoneNumberl({ value, type }));
    entity->setDetailArray(std::move(children));
    return entity;
}

inline std::shared_ptr<PublicResourceEntity> category(int id, const std::string& name, const std::string& group)
{
    return PublicResourceEntity::initWithCategory({ id, name, group, group });
}

inline std::shared_ptr<PublicResourceEntity> group(int id, std::vector<std::shared_ptr<PublicResourceEntity>> categories)
{
    auto entity = PublicResourceEntity::initWithGroup({ id, "g" + std::to_string(id), {} });
    entity->setDetailArray(PublicResourceEntity::Children(categories.begin(), categories.end()));
    return entity;
}

// An answer page of entries "<prefix><first>" .. , each with one number.
inline std::string page(int current, int total, int first, int count, const std::string& prefix = "n")
{
    std::string contacts;
    for (int i = first; i < first + count; ++i) {
        if (!contacts.empty())
            contacts += ",";
        contacts += R"({"id":")" + prefix + std::to_string(i) + R"(","type":"1","title":"号码)" + prefix
            + std::to_string(i) + R"(","desc":"","calls":{"call":[{"phone_number":"0571-)" + std::to_string(1000 + i)
            + R"("}]}})";
    }
    return R"({"code":0,"msg":"","zumet":{"result_code":0,"desc":"ok","result":{"contacts":{"contact":[)" + contacts
        + R"(]},"pager":{"total_pages":)" + std::to_string(total) + R"(,"total_count":)" + std::to_string(total * count)
        + R"(,"cur_page":)" + std::to_string(current) + "}}}}";
}

// Holds the server's answers until the test lets them go, one by one.
class Gate {
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_open || m_allowed > 0; });
        if (!m_open)
            --m_allowed;
    }
    void allow(int answers = 1)
    {
        {
            std::lock_guard lock(m_mutex);
            m_allowed += answers;
        }
        m_changed.notify_all();
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_allowed { 0 };
    bool m_open { false };
};

class PublicNumbersTest : public morescreens::MoreScreensTest {
protected:
    static constexpr const char* kPhonePath = "/org/public_phone_number.json";
    static constexpr const char* kCategoryPath = "/org/orgpublicrescategory.json";

    void SetUp() override
    {
        MoreScreensTest::SetUp();
        appDelegate->setWindow(window);
        // Top and tail are drawn for two pixels per point: 300 x 30 points.
        writeSkinImage("publicNumber_box_title.png", screentest::kBarBlue, { 600, 60 });
        writeSkinImage("publicNumber_box_tail.png", screentest::kBarBlue, { 600, 60 });
        writeSkinImage("public_box_middle.png", ui::Color::white(), { 20, 20 });
        writeSkinImage("public_phone_button1.png", screentest::kKeyboardButtonCream, { 40, 31 });
        writeSkinImage("public_phone_button_d1.png", screentest::kButtonRed, { 40, 31 });
        writeSkinImage("button02.png", screentest::kButtonRed, { 63, 32 });
        writeSkinImage("button02_down.png", screentest::kButtonRed, { 63, 32 });
        writeSkinImage("publicPhone_cell_bg.png", ui::Color::fromRGB255(240, 240, 240), { 20, 58 });
        writeSkinImage("jt_icon.png", screentest::kBackOrange, { 15, 15 });
        writeSkinImage("jt_icon_2.png", screentest::kBackgroundGreen, { 15, 15 });
        server.route("GET", kCategoryPath, testserver::Response::json(R"({"code":0,"zumet":{"result_code":0}})"));
    }

    void TearDown() override
    {
        gate->open();
        EnterPriseGetContactsStruct::attemptDealloc();
        MoreScreensTest::TearDown();
    }

    static std::shared_ptr<EnterPriseGetContactsStruct> store()
    {
        return EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    }

    // Categories in the store, so that the directory asks for none.
    static void storeCategories(std::vector<std::shared_ptr<PublicResourceEntity>> groups)
    {
        store()->publicResourceStruct()->setDetailArray(PublicResourceEntity::Children(groups.begin(), groups.end()));
    }

    // Answers page requests from `pages` (one answer text per page number,
    // from 1); a page beyond them answers the last. With `gated`, each
    // answer waits for the gate.
    void servePages(std::vector<std::string> pages, bool gated = false)
    {
        std::shared_ptr<Gate> held = gated ? gate : nullptr;
        server.route("POST", kPhonePath, [pages, held](const testserver::Request& request) {
            if (held)
                held->pass();
            const int asked = std::atoi(request.formValue("page").value_or("1").c_str());
            const std::size_t index = std::size_t(std::clamp(asked, 1, int(pages.size())) - 1);
            return testserver::Response::json(pages[index]);
        });
    }

    std::vector<std::string> pagesAsked() const
    {
        std::vector<std::string> asked;
        for (const auto& request : server.requests())
            if (request.path == kPhonePath)
                asked.push_back(request.formValue("page").value_or("?"));
        return asked;
    }

    // Lets the main loop run until no page request of `screen` is out.
    template <class Screen> void waitIdle(Screen& screen)
    {
        EXPECT_TRUE(test::pumpUntil([&] { return !screen.isRequesting(); }));
        ui::ScreenDriver::settle();
        // The next page, if any, goes out on a later pass.
        loop().poll();
        if (screen.isRequesting())
            waitIdle(screen);
    }

    static std::vector<std::string> ids(const std::vector<std::shared_ptr<PublicResourceEntity>>& entries)
    {
        std::vector<std::string> out;
        for (const auto& e : entries)
            out.push_back(e ? e->resourceId() : "?");
        return out;
    }

    static std::string labelText(ui::TableViewCell& cell, int tag)
    {
        auto* label = dynamic_cast<ui::Label*>(cell.contentView().viewWithTag(tag));
        return label ? label->text() : "<none>";
    }

    std::vector<std::string> toastTexts() const { return ui::ScreenDriver::toasts(); }

    std::shared_ptr<Gate> gate { std::make_shared<Gate>() };
};

} // namespace publicnumbers
