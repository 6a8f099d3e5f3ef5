#pragma once
// A blocking TCP client for the loopback servers' own tests, so they check the
// servers with nothing of the application in between. Test thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace testserver::client {

class TestSocket {
 public:
  explicit TestSocket(uint16_t port);  // 127.0.0.1
  ~TestSocket();
  TestSocket(const TestSocket&) = delete;
  TestSocket& operator=(const TestSocket&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool write(std::string_view bytes);
  // What one receive gives within `seconds`; empty on timeout or end of stream.
  std::string readSome(double seconds);
  // Up to `count` bytes; fewer when the time runs out or the stream ends.
  std::string readExactly(size_t count, double seconds);
  // Everything until the peer closes or the time runs out.
  std::string readToEnd(double seconds);
  bool peerClosed() const { return eof_; }
  // Data waiting right now.
  bool hasData() const;
  void close();

 private:
  bool waitReadable(double seconds) const;

  int fd_ = -1;
  bool eof_ = false;
};

// The push stream's opening request with `body` as its form, header lines
// spelt as the application spells them, odd spellings and all.
std::string pushOpeningRequest(uint16_t port, std::string_view body);

}  // namespace testserver::client
