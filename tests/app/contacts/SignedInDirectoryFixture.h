#pragma once
// The directory fixture against the in-process demo enterprise: signed in
// as 张三 through the real adapter, with a window on the application
// delegate. A test sets its own delegate before SetUp and adds its own
// screens after it.

#include "platform/storage/UserDefaults.h"
#include "platform/ui/Window.h"
#include "tests/app/contacts/DirectoryFixture.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"

#include <memory>
#include <string>

namespace contactstest {

class SignedInDirectoryFixture : public DirectoryFixture {
protected:
    void SetUp() override
    {
        DirectoryFixture::SetUp();
        enterprise = std::make_unique<devserver::DemoEnterprise>(server, "127.0.0.1:1", devserver::test::testSettings());
        const std::string token = devserver::test::DemoClient(enterprise->apiAddress())
                                      .signIn("zhangsan", devserver::test::kTestPassword)
                                      .token;
        ASSERT_FALSE(token.empty());
        useToken(token);
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(enterprise->apiAddress(), "kAddress");
        defaults.setObjectForKey(std::string("10001"), "kUserID");
        window = std::make_shared<ui::Window>();
        delegate->setWindow(window);
    }

    void TearDown() override
    {
        window.reset();
        enterprise.reset();
        DirectoryFixture::TearDown();
    }

    std::unique_ptr<devserver::DemoEnterprise> enterprise;
    std::shared_ptr<ui::Window> window;
};

} // namespace contactstest
