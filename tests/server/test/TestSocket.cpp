/*
 * Talks raw TCP to a server on the loopback address, polling before each receive so that a silent
 * server costs a test only its time limit. The reads share eof_: once a receive yields nothing or
 * fails, it stays set and later reads return empty at once. A descriptor of -1 means not
 * connected, and both writing and waiting then give false.
 */
#include "tests/server/test/TestSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testserver::client {

TestSocket::TestSocket(uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Closing here puts fd_ back to -1, so connected() reports the connect and not merely that a
  // socket was made.
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) close();
}

TestSocket::~TestSocket() { close(); }

void TestSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TestSocket::write(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return, where SIGPIPE would by default end the test process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return fd_ >= 0;
}

bool TestSocket::waitReadable(double seconds) const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  // A peer that closed also counts as readable, which lets the next recv find the end of the
  // stream. Fractions of a millisecond are cut off: 0.0005 becomes 0, a check without waiting.
  return ::poll(&p, 1, static_cast<int>(seconds * 1000)) > 0;
}

bool TestSocket::hasData() const { return waitReadable(0); }

std::string TestSocket::readSome(double seconds) {
  if (eof_ || !waitReadable(seconds)) return {};
  char buffer[65536];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) {
    eof_ = true;
    return {};
  }
  return std::string(buffer, static_cast<size_t>(n));
}

std::string TestSocket::readExactly(size_t count, double seconds) {
  // Fixed once, so a server that trickles bytes cannot stretch the total wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string out;
  while (out.size() < count && !eof_) {
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !waitReadable(left)) break;
    char buffer[65536];
    // Bytes beyond `count` stay in the socket for the next read. For 70000, the first receive asks
    // for 65536 and, if all arrive, the second for 4464.
    const size_t want = std::min(sizeof buffer, count - out.size());
    const ssize_t n = ::recv(fd_, buffer, want, 0);
    if (n <= 0) {
      eof_ = true;
      break;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

std::string TestSocket::readToEnd(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string out;
  while (!eof_) {
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    out += readSome(left);
  }
  return out;
}

std::string pushOpeningRequest(uint16_t port, std::string_view body) {
  return "POST /aliveconnection.json HTTP/1.1\r\nHost:127.0.0.1:" + std::to_string(port) +
         "\r\nAccpet-Encoding: */*\r\nUser-Agent:iPhone corvela\r\nConnection:Keep-Alive"
         "\r\nCharsert:UTF-8\r\nContent-Type:application/x-www-form-urlencoded"
         "\r\nContent-Security:1\r\nContent-Length:" +
         std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

}  // namespace testserver::client
