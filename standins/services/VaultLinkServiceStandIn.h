// The web services' account API and the phones' push endpoint as the account plug-in meets
// them: the paths under "/connect/" and "/tovr/" over HTTPS on 127.0.0.1 with a certificate
// made at start. The settings read lists the services it is given; every request is logged
// with its path and its decoded fields or parts. Switches make one path answer a status, an
// empty, non-JSON or array reply, a failure of one service ("retry", "reaccreditation"), or no
// reply at all; "/attachment/..." serves bytes whose Content-Length is missing or false, or
// never answers. The metadata lists two icons of each service under "/icons/", served with a
// Last-Modified stamp and answered 304 when the stamp comes back; icon requests are logged too.
// Requests are served on the server's threads; every member may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"

namespace tw::standins {

class VaultLinkServiceStandIn {
 public:
  struct Logged {
    std::string path;                                         // "/connect/setting.php/read", ...
    std::vector<std::pair<std::string, std::string>> fields;  // decoded, in order; a file part as "<N bytes>"
    std::vector<std::pair<std::string, std::string>> files;   // each file part's field name and bytes
  };

  VaultLinkServiceStandIn();
  ~VaultLinkServiceStandIn();

  bool Start();
  void Stop();
  // "127.0.0.1:PORT", the form TARNWICK_TEST_VAULTLINK_SERVICE takes.
  std::string HostPort() const;
  std::uint16_t port() const { return server_.port(); }
  const std::string& CertificatePem() const { return certificate_.certificatePem; }

  // A service of a class ("share", "save", "readlater", "subscribe") in the settings reply;
  // "client" auth makes it one the browser authenticates itself.
  void AddService(const std::string& serviceClass, const std::string& name, const std::string& auth = "oauth");
  // How a path (as logged) answers: "status:NNN", "empty", "nonjson", "array", "never",
  // "retry:<service>", "reaccreditation:<service>"; "" answers normally.
  void SetReply(const std::string& path, const std::string& reply);
  // Called after each request is logged, before it is answered.
  void SetOnRequest(std::function<void(const Logged&)> onRequest);
  std::vector<Logged> Log() const;
  // One log line: the path, a tab, then "name=value" pairs joined by "&".
  static std::string LogLine(const Logged& logged);
  // A PNG of one colour, as the icons are served.
  static std::string IconPng(int size, std::uint32_t rgb);
  static constexpr std::uint32_t kIconEnabledRgb = 0x2A7FFF, kIconDisabledRgb = 0x808080;
  static constexpr const char* kIconLastModified = "Fri, 01 Jan 2027 00:00:00 GMT";

 private:
  std::optional<std::string> Answer(const LoopbackRequest& request);
  std::string SettingsReply() const;
  std::string MetadataReply() const;  // under lock_
  std::optional<std::string> AnswerIcon(const LoopbackRequest& request);
  void WaitUntilStopping();

  LoopbackHttpServer server_;
  LoopbackCertificate certificate_;
  mutable std::mutex lock_;
  std::vector<std::pair<std::string, std::string>> services_;  // class, JSON object
  std::vector<std::pair<std::string, std::string>> names_;     // class, service name
  std::map<std::string, std::string> replies_;
  std::vector<Logged> log_;
  std::function<void(const Logged&)> onRequest_;
  std::mutex neverLock_;
  std::condition_variable neverReleased_;
  bool stopping_ = false;
};

}  // namespace tw::standins
