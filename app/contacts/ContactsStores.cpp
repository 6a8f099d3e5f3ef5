#include "app/contacts/ContactsStores.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace {

std::shared_ptr<LocationGetContactsStruct> gLocationContacts;
std::shared_ptr<TalkRecordHandle> gTalkRecords;
std::mutex gTalkRecordsMutex;
std::shared_ptr<ContactRootViewController> gContactRoot;

} // namespace

std::shared_ptr<LocationGetContactsStruct> LocationGetContactsStruct::shareLocationGetContactsStruct()
{
    if (!gLocationContacts)
        gLocationContacts = std::make_shared<LocationGetContactsStruct>();
    return gLocationContacts;
}

void LocationGetContactsStruct::attemptDealloc()
{
    gLocationContacts.reset();
}

LocationGetContactsStruct::LocationGetContactsStruct()
{
    startLoad();
}

LocationGetContactsStruct::~LocationGetContactsStruct()
{
    if (m_loader.joinable())
        m_loader.join();
}

void LocationGetContactsStruct::reloadLocationGetContactsStruct()
{
    if (m_loading.load())
        return;
    platform::NotificationCenter::defaultCenter().post(kWillChangeNotification);
    startLoad();
}

void LocationGetContactsStruct::startLoad()
{
    if (m_loader.joinable())
        m_loader.join();
    m_loading = true;
    // The phone's address book is read off the main thread.
    m_loader = std::thread([this] {
        ++m_loads;
        m_loading = false;
    });
}

std::shared_ptr<TalkRecordHandle> TalkRecordHandle::shareTalkRecordHandle()
{
    std::lock_guard lock(gTalkRecordsMutex);
    if (!gTalkRecords)
        gTalkRecords = std::make_shared<TalkRecordHandle>();
    return gTalkRecords;
}

std::shared_ptr<ContactRootViewController> ContactRootViewController::shareController()
{
    if (!gContactRoot)
        gContactRoot = std::make_shared<ContactRootViewController>();
    return gContactRoot;
}

void ContactRootViewController::attemptDealloc()
{
    gContactRoot.reset();
}
