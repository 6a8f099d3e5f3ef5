#pragma once
// Shared pieces of the push tests: a delegate that records the messages the
// manager hands over, and a fixture that owns the shared manager for one
// test and releases it afterwards.

#include "logic/push/MessagerManager.h"
#include "platform/core/RunLoop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace pushtest {

// A TCP socket bound to a free loopback port (written to `port`), not yet
// listening: connections to it are refused. -1 when that fails.
inline int boundLoopbackSocket(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

class MessageRecorder : public MessagerManagerDelegate {
public:
    void messagerManagerMessage(MessagerManager&, const std::shared_ptr<Messager>& message) override
    {
        onMain = onMain && platform::RunLoop::isMainThread();
        messages.push_back(message);
    }

    bool onMain { true };
    std::vector<std::shared_ptr<Messager>> messages;
};

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = MessagerManager::shareMessagerManager();
        manager->setDelegate(&recorder);
    }
    void TearDown() override { MessagerManager::attemptDealloc(); }

    MessageRecorder recorder;
    MessagerManager* manager { nullptr };
};

}  // namespace pushtest
