// A small HTTP/1.1 server on 127.0.0.1 for tests of the network layer: one request per
// connection, each on a thread of its own, all joined by Stop. Routes:
//   /status/CODE            answers CODE with the body "status CODE"
//   /body/BYTES             answers 200 with BYTES bytes of a fixed pattern (see PatternByte)
//   /delay/MS               waits MS milliseconds before it answers 200 "late"
//   /slow-body/MS           sends the headers and "first", waits MS, then "second"
//   /echo                   answers 200 with the request exactly as it was received
//   /redirect/CODE?to=PATH  answers CODE with Location: PATH
//   /headers                answers 200 with "X-Stand-In: yes" and a fixed Last-Modified
//   /update/components.xml  answers 200 with the update server's component list, kUpdateComponents
//   /page/TITLE             answers 200 with an HTML page titled TITLE (letters, digits, dashes)
//                           whose background is kPageBackground
//   any path given to AddPage answers 200 with that page
// A handler set with SetHandler sees every request first and may answer it. With a certificate
// given to UseTls before Start, the server speaks HTTPS only.
// Anything else answers 404.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tw::standins {

// A certificate and its private key for 127.0.0.1 and localhost, signed by itself, both PEM.
struct LoopbackCertificate {
  std::string certificatePem;
  std::string keyPem;
};
// Made fresh on each call (an EC key, valid for a day), so that no key lives in the repository.
std::optional<LoopbackCertificate> MakeLoopbackCertificate();

// One request as the server read it.
struct LoopbackRequest {
  std::string method;
  std::string target;  // without its query
  std::string query;
  std::string head;    // the request line and headers, as received
  std::string body;
};

class LoopbackHttpServer {
 public:
  // A whole response (see MakeResponse), or nothing to let the fixed routes answer. The empty
  // text closes the connection without an answer. Called on the connection's thread.
  using Handler = std::function<std::optional<std::string>(const LoopbackRequest& request)>;

  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // Listens on an ephemeral port of 127.0.0.1; false when it cannot.
  bool Start();
  // Before Start: serve HTTPS with the certificate; false when OpenSSL refuses it.
  bool UseTls(const LoopbackCertificate& certificate);
  // Before Start.
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Waits up to `millis`, ending early when the server stops; false when it stopped.
  bool Pause(int millis);
  static std::string MakeResponse(int code, const std::string& body, const std::string& extraHeaders = "",
                                  const std::string& type = "text/plain");
  void Stop();
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" (https with TLS) followed by the path.
  std::string Url(const std::string& path) const;
  // How many requests have been read completely.
  int requests() const { return requests_.load(); }
  // Serves `body` as `type` at `path` (without its query) from now on; any thread.
  void AddPage(const std::string& path, const std::string& body, const std::string& type = "text/html; charset=utf-8");
  // How many times the page added at `path` has been sent whole; any thread.
  int Served(const std::string& path) const;

  // The background of the /page/ pages, 0xRRGGBB.
  static constexpr std::uint32_t kPageBackground = 0x2E8B57;

  static char PatternByte(std::size_t index) { return static_cast<char>('a' + index % 26); }
  static constexpr const char* kLastModified = "Wed, 21 Oct 2015 07:28:00 GMT";
  // A client of version 99.0.0 (newer than any build) and a plug-in, which is never offered.
  static constexpr const char* kUpdateComponents =
      "<components><component><type>client</type><id>client</id><name>Tarnwick</name>"
      "<version64>4252017623040000</version64><display-version>99.0</display-version></component>"
      "<component><type>plugin</type><id>plug</id><version64>1</version64></component></components>";

 private:
  void AcceptLoop();
  void Serve(int connection);
  std::string FixedRoute(const LoopbackRequest& request, class LoopbackConnection& connection);

  void* tls_ = nullptr;  // SSL_CTX, owned
  Handler handler_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread acceptor_;
  mutable std::mutex lock_;
  std::condition_variable stopped_;
  std::vector<std::thread> connections_;
  std::vector<int> openSockets_;
  std::map<std::string, std::pair<std::string, std::string>> pages_;  // path: type, body; under lock_
  std::map<std::string, int> served_;                                  // path of an added page: times sent; under lock_
};

}  // namespace tw::standins
