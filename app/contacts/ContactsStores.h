#pragma once
// The directory and call-log side as far as the application delegate drives
// it: the copy of the phone's address book (loaded on a worker), the
// address-book bridge, the call-log handle and the contacts-area root
// screen. Main thread unless a function says otherwise.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "app/contacts/VkrAddressBook.h"
#include "platform/ui/ViewController.h"

class LocationGetContactsStruct {
public:
    static constexpr const char* kWillChangeNotification = "LocationContactsWillChangedNotification";

    // Made on the first call; making it starts a load.
    static std::shared_ptr<LocationGetContactsStruct> shareLocationGetContactsStruct();
    static void attemptDealloc();

    LocationGetContactsStruct();
    ~LocationGetContactsStruct();

    // When no load runs: posts kWillChangeNotification and starts one.
    void reloadLocationGetContactsStruct();
    bool isLoading() const { return m_loading.load(); }
    int loads() const { return m_loads.load(); }

private:
    void startLoad();
    std::thread m_loader;
    std::atomic<bool> m_loading { false };
    std::atomic<int> m_loads { 0 };
};

class TalkRecordHandle {
public:
    static std::shared_ptr<TalkRecordHandle> shareTalkRecordHandle();
    void reloadCallLogs() { ++m_reloads; }
    int reloads() const { return m_reloads; }

private:
    int m_reloads { 0 };
};

// The contacts area's root (contacts, call records, dial pad, blacklist);
// one object serves both the "通讯录" and "通话记录" modules.
class ContactRootViewController : public ui::ViewController {
public:
    static std::shared_ptr<ContactRootViewController> shareController();
    static void attemptDealloc();
};
