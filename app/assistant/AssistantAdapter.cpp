#include "app/assistant/AssistantAdapter.h"

#include "app/shell/UserInfo.h"
#include "logic/command/ManagerModule.h"

#include <utility>

namespace {

AssistantAdapter* s_pAssistantAdapter = nullptr;

void post(const char* name, int code, const std::string& msg, platform::Value payload)
{
    platform::Dictionary info = errorUserInfo(code, msg);
    info["dataDetail"] = std::move(payload);
    postUserInfo(name, std::move(info));
}

} // namespace

std::shared_ptr<AssistantResponseObject> AssistantResponseObject::initWithCodeAndMsgSMsg(int code, std::string msg)
{
    auto object = std::make_shared<AssistantResponseObject>();
    object->m_iCode = code;
    object->m_strMsg = std::move(msg);
    return object;
}

AssistantAdapter* AssistantAdapter::sharedAssistantAdapter()
{
    if (!s_pAssistantAdapter)
        s_pAssistantAdapter = new AssistantAdapter();
    return s_pAssistantAdapter;
}

void AssistantAdapter::resetForTesting()
{
    delete s_pAssistantAdapter;
    s_pAssistantAdapter = nullptr;
}

AssistantAdapter::AssistantAdapter()
    : assistant(ManagerModule::sharedManagerModule()->getIAssistantInstance())
{
}

AssistantAdapter::~AssistantAdapter() = default;

void AssistantAdapter::imSureRead(const IAssistant::ImSureReadRequestStruct& request)
{
    if (assistant)
        assistant->imSureRead(this, request);
}

void AssistantAdapter::imSureReadCallback(const int& code, const std::string& msg,
                                          const ImSureReadResponseStruct& response)
{
    post(kImSureReadNotification, code, msg,
         AssistantResponseObject::initWithCodeAndMsgSMsg(response.result_code, response.desc));
}
