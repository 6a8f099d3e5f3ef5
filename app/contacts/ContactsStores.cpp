#include "app/contacts/ContactsStores.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "foundation/ravo_log.h"

namespace {

std::shared_ptr<LocationGetContactsStruct> gLocationContacts;

} // namespace

std::shared_ptr<LocationGetContactsStruct> LocationGetContactsStruct::shareLocationGetContactsStruct()
{
    if (!gLocationContacts) {
        gLocationContacts = std::make_shared<LocationGetContactsStruct>();
        gLocationContacts->startLoad();
    }
    return gLocationContacts;
}

void LocationGetContactsStruct::attemptDealloc()
{
    gLocationContacts.reset();
}

LocationGetContactsStruct::LocationGetContactsStruct() = default;

LocationGetContactsStruct::~LocationGetContactsStruct()
{
    if (!m_reloadLocationContactsStructThread.joinable())
        return;
    // The loading thread drops the last hold on the store when the store
    // was released during its load; it ends right after.
    if (m_reloadLocationContactsStructThread.get_id() == std::this_thread::get_id())
        m_reloadLocationContactsStructThread.detach();
    else
        m_reloadLocationContactsStructThread.join();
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
    // The previous load's thread has finished (or this is the first).
    if (m_reloadLocationContactsStructThread.joinable())
        m_reloadLocationContactsStructThread.join();
    m_loading = true;
    m_reloadLocationContactsStructThread = std::thread([self = shared_from_this()]() mutable {
        std::optional<Loaded> loaded = load();
        std::weak_ptr<LocationGetContactsStruct> store = self;
        // Over before its result is handed over, so that whoever sees the
        // result may start the next load.
        self->m_loading = false;
        platform::RunLoop::main().post([store, loaded = std::move(loaded)]() mutable {
            if (auto alive = store.lock())
                alive->handOver(std::move(loaded));
        });
        self.reset();
    });
}

std::optional<LocationGetContactsStruct::Loaded> LocationGetContactsStruct::load()
{
    const auto bridge = VkrAddressBook::sharAddressBook();
    bridge->updateAllContacts();
    if (!bridge->hasLoadedPeople())
        return std::nullopt;
    Loaded loaded;
    loaded.nodes = bridge->allContactEntity();
    bridge->InitIndexWithContacts(&loaded.keys, &loaded.index);
    // Each name is converted to pinyin here, once a load, so that no search
    // over the phone's contacts converts a name. Only nodes without forms
    // are written: those are new and not yet handed to the main thread.
    for (const auto& node : loaded.nodes)
        if (node && !node->hasKeptNamePinyin())
            node->keepNamePinyin();
    RAVO_LOG_INFO("device contacts read: %zu", loaded.nodes.size());
    return loaded;
}

void LocationGetContactsStruct::handOver(std::optional<Loaded> loaded)
{
    if (loaded) {
        *m_locationContactsDataArray = std::move(loaded->nodes);
        *m_locationContactsDataFirstWords = std::move(loaded->keys);
        *m_locationContactsDataSourceDicMapping = std::move(loaded->index);
    }
    platform::NotificationCenter::defaultCenter().post(kChangedNotification);
}
