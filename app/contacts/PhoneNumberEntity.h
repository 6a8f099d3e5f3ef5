#pragma once
// One telephone number or mailbox address of a public number, with its kind
// ("电话" or "邮箱"). A plain model object of the screen layer. Main thread.

#include "logic/more/IMoreCallback.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>

class PhoneNumberEntity : public platform::Object {
public:
    static std::shared_ptr<PhoneNumberEntity> initWithPhoneNumberl(const IMoreCallback::OrgPublicPhoneNumberItemStruct& item);

    const std::string& phoneNumber() const { return m_phoneNumber; }
    void setPhoneNumber(std::string number) { m_phoneNumber = std::move(number); }
    const std::string& phoneType() const { return m_phoneType; }
    void setPhoneType(std::string type) { m_phoneType = std::move(type); }

private:
    std::string m_phoneNumber;
    std::string m_phoneType;
};
