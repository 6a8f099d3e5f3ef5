#include "app/assistant/AssistantStores.h"

#include "app/shell/GlobalDB.h"
#include "app/shell/Utility.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/UserDefaults.h"

#include <cstdlib>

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

void SessionDataHandle::createSessionTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, ua_id INTEGER, client_mess_id VARCHAR(50), "
        "tmessage text, date VARCHAR(20), isSelf short, read short, url VARCHAR(100), filename VARCHAR(100), "
        "iscontacts short, filesize int, deal_time VARCHAR(20), recorde_time VARCHAR(20), message_id VARCHAR(20), "
        "act_extra VARCHAR(20), succese short, selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), "
        "column3 VARCHAR(60))",
        userTable("Session_"));
    GlobalDB::shareDB().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, display_name VARCHAR(20), "
        "phone_number VARCHAR(15), client_mess_id VARCHAR(50), notice_type short, remind_type short, "
        "is_assist short, selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60))",
        userTable("Contacts_"));
}

long long SessionDataHandle::unreadMessageCount()
{
    AssaistantDataHandle::createAssaistantTable();
    createSessionTable();
    AssaistantDataHandle::createAssaistantSessionView();
    const auto view = SqlDabase::quotedIdentifier(userTable("AssaistantSessionView_"));
    if (!view)
        return 0;
    const auto rows = GlobalDB::shareDB().Query("SELECT TOTAL(num) FROM " + *view);
    if (rows.empty() || rows.begin()->second.empty())
        return 0;
    return std::strtoll(rows.begin()->second.front().c_str(), nullptr, 10);
}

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

bool AssistantGetSessionData::handleMESSAGE80(const platform::Dictionary&)
{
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
