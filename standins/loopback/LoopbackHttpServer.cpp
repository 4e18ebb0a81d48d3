#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tw::standins {
namespace {

bool SendAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string Reason(int code) {
  switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

std::string Response(int code, const std::string& body, const std::string& extraHeaders = "",
                     const std::string& type = "text/plain") {
  std::string head = "HTTP/1.1 " + std::to_string(code) + " " + Reason(code) + "\r\n";
  head += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  head += extraHeaders + "Connection: close\r\n\r\n";
  return head + body;
}

// The value after `prefix` in the path, or empty.
std::string After(const std::string& path, const std::string& prefix) {
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : std::string();
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() = default;

LoopbackHttpServer::~LoopbackHttpServer() { Stop(); }

bool LoopbackHttpServer::Start() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    listener_ = -1;
    return false;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread(&LoopbackHttpServer::AcceptLoop, this);
  return true;
}

void LoopbackHttpServer::Stop() {
  if (stopping_.exchange(true)) return;
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (int socket : openSockets_) ::shutdown(socket, SHUT_RDWR);
  }
  stopped_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> guard(lock_);
    connections.swap(connections_);
  }
  for (auto& connection : connections) connection.join();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::AddPage(const std::string& path, const std::string& body, const std::string& type) {
  std::lock_guard<std::mutex> guard(lock_);
  pages_[path] = {type, body};
}

bool LoopbackHttpServer::Pause(int millis) {
  std::unique_lock<std::mutex> guard(lock_);
  return !stopped_.wait_for(guard, std::chrono::milliseconds(millis), [this] { return stopping_.load(); });
}

void LoopbackHttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 100) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) {
      ::close(connection);
      break;
    }
    openSockets_.push_back(connection);
    connections_.emplace_back(&LoopbackHttpServer::Serve, this, connection);
  }
}

void LoopbackHttpServer::Serve(int connection) {
  std::string request;
  char buffer[16384];
  std::size_t headerEnd = std::string::npos;
  std::size_t contentLength = 0;
  while (!stopping_) {
    if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + contentLength) break;
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
    if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
      std::string head = request.substr(0, headerEnd);
      std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
      const std::size_t at = head.find("\r\ncontent-length:");
      if (at != std::string::npos) contentLength = std::strtoul(head.c_str() + at + 17, nullptr, 10);
    }
  }
  if (headerEnd != std::string::npos) {
    ++requests_;
    const std::size_t lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    const std::size_t space = line.find(' ');
    std::string target = line.substr(space + 1, line.rfind(' ') - space - 1);
    std::string query;
    if (const std::size_t mark = target.find('?'); mark != std::string::npos) {
      query = target.substr(mark + 1);
      target.resize(mark);
    }
    std::string reply;
    std::optional<std::pair<std::string, std::string>> added;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (auto page = pages_.find(target); page != pages_.end()) added = page->second;
    }
    if (added) {
      reply = Response(200, added->second, "", added->first);
    } else if (std::string code = After(target, "/status/"); !code.empty()) {
      reply = Response(std::atoi(code.c_str()), "status " + code);
    } else if (std::string bytes = After(target, "/body/"); !bytes.empty()) {
      std::string body(std::strtoul(bytes.c_str(), nullptr, 10), '\0');
      for (std::size_t i = 0; i < body.size(); ++i) body[i] = PatternByte(i);
      reply = Response(200, body);
    } else if (std::string millis = After(target, "/delay/"); !millis.empty()) {
      if (Pause(std::atoi(millis.c_str()))) reply = Response(200, "late");
    } else if (std::string millis = After(target, "/slow-body/"); !millis.empty()) {
      SendAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\nfirst");
      if (Pause(std::atoi(millis.c_str()))) reply = "second";
    } else if (target == "/echo") {
      reply = Response(200, request);
    } else if (std::string code = After(target, "/redirect/"); !code.empty()) {
      const std::string to = After(query, "to=");
      reply = Response(std::atoi(code.c_str()), "moved", "Location: " + to + "\r\n");
    } else if (target == "/update/components.xml") {
      reply = Response(200, kUpdateComponents);
    } else if (std::string title = After(target, "/page/"); !title.empty()) {
      // Only letters, digits and dashes: the title goes into the page unescaped.
      if (std::all_of(title.begin(), title.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }))
        reply = Response(200, "<!DOCTYPE html><html><head><title>" + title + "</title></head><body style=\"background:#2e8b57\"><h1>" +
                                  title + "</h1></body></html>", "", "text/html; charset=utf-8");
      else
        reply = Response(404, "not found");
    } else if (target == "/headers") {
      reply = Response(200, "headers", std::string("X-Stand-In: yes\r\nLast-Modified: ") + kLastModified + "\r\n");
    } else {
      reply = Response(404, "not found");
    }
    if (!reply.empty()) SendAll(connection, reply);
  }
  std::lock_guard<std::mutex> guard(lock_);
  openSockets_.erase(std::remove(openSockets_.begin(), openSockets_.end(), connection), openSockets_.end());
  ::shutdown(connection, SHUT_WR);
  ::close(connection);
}

}  // namespace tw::standins
