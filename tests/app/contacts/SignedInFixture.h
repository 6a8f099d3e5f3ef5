#pragma once
// The directory browser's fixture with the store as the sign-in leaves it
// for 张三: his own entry with its card, and 研发部 as his department.

#include "tests/app/contacts/BrowserFixture.h"

namespace browsertest {

class SignedInBrowserTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        storeSignedInUser();
    }
};

} // namespace browsertest
