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
        auto self = node("10001", ContactEntityData::Person, "张三");
        self->setUser_name("zhangsan");
        self->setDetail(ContactPersonEntity::initWithContactData(*self));
        store()->setSelfEntityData(self);
        auto department = node("", ContactEntityData::Department, "研发部");
        department->setDetail(std::make_shared<ContactDepartmentEntity>());
        store()->setMyDepartment(department);
    }
};

} // namespace browsertest
