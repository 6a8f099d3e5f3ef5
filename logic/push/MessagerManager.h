#pragma once
// The push manager: opens the long-lived connection to the push address,
// sends the opening request that names the device and the signed-in user,
// and decodes every pushed frame into a Messager for its delegate. One per
// process; main thread, except that the socket reports a disconnection on
// its own thread (which only clears the atomic `connected`).

#include "logic/push/Messager.h"
#include "logic/push/SocketClient.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class MessagerManager;

class MessagerManagerDelegate {
public:
    virtual ~MessagerManagerDelegate() = default;
    // Main thread, once per decoded message.
    virtual void messagerManagerMessage(MessagerManager& manager, const std::shared_ptr<Messager>& message) {}
};

class MessagerManager : public SocketClientDelegate {
public:
    // Created with its SocketClient on first use.
    static MessagerManager* shareMessagerManager();
    // The shared manager, or null when there is none; never creates one.
    static MessagerManager* existingMessagerManager();
    static void attemptDealloc();

    ~MessagerManager() override;
    MessagerManager(const MessagerManager&) = delete;
    MessagerManager& operator=(const MessagerManager&) = delete;

    // Starts a connection attempt to the push address and queues the opening
    // request; false when the attempt cannot start.
    bool connectToHost();
    // Closes the connection and stops the socket's I/O thread.
    void disconnect();
    // True from the start of an attempt until a disconnection.
    bool isConnected() const { return m_connected.load(); }

    MessagerManagerDelegate* delegate() const { return m_delegate; }
    // Not owned.
    void setDelegate(MessagerManagerDelegate* delegate) { m_delegate = delegate; }

    // Host and port texts of a push address "[http://]host:port"; a ":" before
    // index 5 does not count, and the whole address stands in.
    std::string getIp(const std::string& address) const;
    std::string getPort(const std::string& address) const;
    // The port text's leading digits modulo 65,536; 0 without digits.
    static std::uint16_t portFromText(std::string_view text);

    void socketClientDidReceiveLen(SocketClient& client, const char* bytes, std::size_t len) override;
    void socketClientDisconnectWithError(SocketClient& client, const platform::SocketError* error) override;

private:
    MessagerManager();

    std::atomic<bool> m_connected { false };
    MessagerManagerDelegate* m_delegate { nullptr };
    std::unique_ptr<SocketClient> m_socketClient;
};
