#include "app/assistant/AssistantStores.h"

#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/Utility.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/UserDefaults.h"

namespace {

std::shared_ptr<AssistantGetSessionData> gSessionData;
std::shared_ptr<AssistantGetAssistantData> gAssistantData;
std::shared_ptr<AssistantGetGiftData> gGiftData;
std::shared_ptr<AssistantGetPhizData> gPhizData;
std::shared_ptr<AlixPayHandle> gAlixPay;

template <class T>
std::shared_ptr<T> shared(std::shared_ptr<T>& slot)
{
    if (!slot)
        slot = std::make_shared<T>();
    return slot;
}

std::string userTable(const char* prefix)
{
    return prefix + Utility::getUserID();
}

} // namespace

std::shared_ptr<AssistantGetSessionData> AssistantGetSessionData::shareAssistantGetSessionData()
{
    return shared(gSessionData);
}

void AssistantGetSessionData::attemptDealloc()
{
    gSessionData.reset();
}

bool AssistantGetSessionData::handleMESSAGE10(const platform::Dictionary&)
{
    ++m_handled;
    return true;
}

bool AssistantGetSessionData::handleMESSAGE80(const platform::Dictionary& userInfo)
{
    ProjectTeamDatabaseHandle::insertTeamMessagesWithDictionary(userInfo);
    ++m_handled;
    return true;
}

std::shared_ptr<AssistantGetAssistantData> AssistantGetAssistantData::shareAssistantGetSessionData()
{
    return shared(gAssistantData);
}

void AssistantGetAssistantData::attemptDealloc()
{
    gAssistantData.reset();
}

AssistantGetAssistantData::AssistantGetAssistantData()
{
    platform::NotificationCenter::defaultCenter().addObserver(
        this, "ASSISTANT_INFO_NOTIFICATION", [this](const platform::Notification& notification) {
            const auto list = notification.userInfo.find("assistants");
            if (list != notification.userInfo.end() && list->second.isArray())
                m_assistants = list->second.array();
        });
}

AssistantGetAssistantData::~AssistantGetAssistantData()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void AssistantGetAssistantData::requestAssistantData()
{
    if (checkNewWork(false))
        m_position = 0;
    else
        platform::UserDefaults::standard().setObjectForKey("0", kPendingDefaultsKey);
}

void AssistantGetGiftData::createGiftTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, name VARCHAR(20), code VARCHAR(15), "
        "path VARCHAR(100), price VARCHAR(4), number VARCHAR(4), images VARCHAR(4), note VARCHAR(50), "
        "selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60))",
        userTable("gifts_"));
}

std::shared_ptr<AssistantGetGiftData> AssistantGetGiftData::shareAssistantGetGiftData()
{
    return shared(gGiftData);
}

void AssistantGetGiftData::attemptDealloc()
{
    gGiftData.reset();
}

std::shared_ptr<AssistantGetPhizData> AssistantGetPhizData::shareAssistantGetPhizData()
{
    return shared(gPhizData);
}

void AssistantGetPhizData::attemptDealloc()
{
    gPhizData.reset();
}

std::shared_ptr<AlixPayHandle> AlixPayHandle::shareAlixPayHandle()
{
    return shared(gAlixPay);
}

void AlixPayHandle::attemptDealloc()
{
    gAlixPay.reset();
}
