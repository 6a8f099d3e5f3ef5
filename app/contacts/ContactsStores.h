#pragma once
// The directory side as far as the application delegate drives it: the copy
// of the phone's address book (loaded on a worker) and the address-book
// bridge. Main thread unless a function says otherwise.

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <memory>
#include <thread>

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/VkrAddressBook.h"
#include "platform/ui/ViewController.h"

// The phone's contacts as directory nodes (type 3) with their first-letter
// index; each node keeps its name's pinyin forms, made on the loading
// thread. Made at launch (which starts the first load) and released only at
// termination. Each load runs on a thread of its own that reloads the
// address-book bridge; the result is handed over on the main thread, where
// the three containers (always the same objects, so screens may keep them)
// take the new content and "LocationContactsChangedNotification" is posted.
// A reload asked for while a load runs is dropped. A load holds the store
// until it ends; the hand-over is skipped when the store is gone by then.
// Main thread, except the loading thread.
class LocationGetContactsStruct : public platform::Object,
                                  public std::enable_shared_from_this<LocationGetContactsStruct> {
public:
    static constexpr const char* kWillChangeNotification = "LocationContactsWillChangedNotification";
    static constexpr const char* kChangedNotification = "LocationContactsChangedNotification";
    using Keys = std::vector<std::string>;
    using IndexMap = std::map<std::string, ContactEntityList>;

    // Made on the first call; making it starts the first load.
    static std::shared_ptr<LocationGetContactsStruct> shareLocationGetContactsStruct();
    static void attemptDealloc();

    LocationGetContactsStruct();
    ~LocationGetContactsStruct() override;
    LocationGetContactsStruct(const LocationGetContactsStruct&) = delete;
    LocationGetContactsStruct& operator=(const LocationGetContactsStruct&) = delete;

    // When no load runs: posts kWillChangeNotification and starts one.
    void reloadLocationGetContactsStruct();
    bool isLoading() const { return m_loading.load(); }

    // The store's containers, not copies; their content changes on the main
    // thread at each hand-over.
    const std::shared_ptr<ContactEntityList>& locationContactsDataArray() const { return m_locationContactsDataArray; }
    const std::shared_ptr<Keys>& locationContactsDataFirstWords() const { return m_locationContactsDataFirstWords; }
    const std::shared_ptr<IndexMap>& locationContactsDataSourceDicMapping() const
    {
        return m_locationContactsDataSourceDicMapping;
    }
    // The setters replace the content; the containers stay.
    void setLocationContactsDataArray(ContactEntityList nodes) { *m_locationContactsDataArray = std::move(nodes); }
    void setLocationContactsDataFirstWords(Keys keys) { *m_locationContactsDataFirstWords = std::move(keys); }
    void setLocationContactsDataSourceDicMapping(IndexMap index)
    {
        *m_locationContactsDataSourceDicMapping = std::move(index);
    }

private:
    struct Loaded {
        ContactEntityList nodes;
        Keys keys;
        IndexMap index;
    };

    void startLoad();
    // On the loading thread: nothing when the bridge got no people.
    static std::optional<Loaded> load();
    void handOver(std::optional<Loaded> loaded);

    std::shared_ptr<ContactEntityList> m_locationContactsDataArray { std::make_shared<ContactEntityList>() };
    std::shared_ptr<Keys> m_locationContactsDataFirstWords { std::make_shared<Keys>() };
    std::shared_ptr<IndexMap> m_locationContactsDataSourceDicMapping { std::make_shared<IndexMap>() };
    // The thread of the latest load.
    std::thread m_reloadLocationContactsStructThread;
    std::atomic<bool> m_loading { false };
};
