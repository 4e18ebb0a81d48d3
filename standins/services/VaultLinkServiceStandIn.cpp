#include "VaultLinkServiceStandIn.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace tw::standins {
namespace {

std::string Decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string HeaderValue(const std::string& head, const std::string& name) {
  const std::size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 4;
  return head.substr(start, head.find("\r\n", start) - start);
}

// In the order sent: what a request carried first is logged first.
std::vector<std::pair<std::string, std::string>> UrlEncodedFields(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::istringstream pairs(body);
  for (std::string pair; std::getline(pairs, pair, '&');) {
    const std::size_t equals = std::min(pair.find('='), pair.size());
    fields.emplace_back(Decode(pair.substr(0, equals)), Decode(pair.substr(std::min(equals + 1, pair.size()))));
  }
  return fields;
}

std::vector<std::pair<std::string, std::string>> MultipartFields(const std::string& body, const std::string& boundary,
                                                                 std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::pair<std::string, std::string>> fields;
  const std::string delimiter = "--" + boundary;
  std::size_t at = body.find(delimiter);
  while (at != std::string::npos) {
    const std::size_t headStart = at + delimiter.size() + 2;
    const std::size_t headEnd = body.find("\r\n\r\n", headStart);
    const std::size_t next = body.find("\r\n" + delimiter, headStart);
    if (headEnd == std::string::npos || next == std::string::npos) break;
    const std::string head = body.substr(headStart, headEnd - headStart);
    const std::string data = body.substr(headEnd + 4, next - headEnd - 4);
    const std::size_t name = head.find("name=\"");
    const std::string fieldName = name == std::string::npos ? "" : head.substr(name + 6, head.find('"', name + 6) - name - 6);
    const bool file = head.find("filename=\"") != std::string::npos;
    fields.emplace_back(fieldName, file ? "<" + std::to_string(data.size()) + " bytes>" : data);
    if (file) files.emplace_back(fieldName, data);
    at = next + 2;
  }
  return fields;
}

std::string BigEndian32(std::uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

}  // namespace

std::string VaultLinkServiceStandIn::IconPng(int size, std::uint32_t rgb) {
  auto chunk = [](const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    const auto crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
    return BigEndian32(std::uint32_t(data.size())) + typed + BigEndian32(crc);
  };
  std::string rows;
  for (int y = 0; y < size; ++y) {
    rows += char(0);  // no filter
    for (int x = 0; x < size; ++x) rows += {char(rgb >> 16), char(rgb >> 8), char(rgb)};
  }
  uLongf packedSize = compressBound(uLong(rows.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
  packed.resize(packedSize);
  const std::string header = BigEndian32(std::uint32_t(size)) + BigEndian32(std::uint32_t(size)) + std::string{8, 2, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

VaultLinkServiceStandIn::VaultLinkServiceStandIn() = default;

VaultLinkServiceStandIn::~VaultLinkServiceStandIn() { Stop(); }

bool VaultLinkServiceStandIn::Start() {
  auto made = MakeLoopbackCertificate();
  if (!made || !server_.UseTls(*made)) return false;
  certificate_ = *made;
  server_.SetHandler([this](const LoopbackRequest& request) { return Answer(request); });
  return server_.Start();
}

void VaultLinkServiceStandIn::Stop() {
  {
    std::lock_guard<std::mutex> guard(neverLock_);
    stopping_ = true;
  }
  neverReleased_.notify_all();
  server_.Stop();
}

std::string VaultLinkServiceStandIn::HostPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }

void VaultLinkServiceStandIn::AddService(const std::string& serviceClass, const std::string& name, const std::string& auth) {
  std::lock_guard<std::mutex> guard(lock_);
  names_.emplace_back(serviceClass, name);
  services_.emplace_back(serviceClass, R"({"name":")" + name + R"(","disp_name":")" + name + R"(","activate":true,"auth":")" +
                                           auth + R"(","limit":140})");
}

void VaultLinkServiceStandIn::SetReply(const std::string& path, const std::string& reply) {
  std::lock_guard<std::mutex> guard(lock_);
  replies_[path] = reply;
}

void VaultLinkServiceStandIn::SetOnRequest(std::function<void(const Logged&)> onRequest) {
  std::lock_guard<std::mutex> guard(lock_);
  onRequest_ = std::move(onRequest);
}

std::vector<VaultLinkServiceStandIn::Logged> VaultLinkServiceStandIn::Log() const {
  std::lock_guard<std::mutex> guard(lock_);
  return log_;
}

std::string VaultLinkServiceStandIn::LogLine(const Logged& logged) {
  std::string line = logged.path + "\t";
  for (std::size_t i = 0; i < logged.fields.size(); ++i)
    line += (i ? "&" : "") + logged.fields[i].first + "=" + logged.fields[i].second;
  return line;
}

std::string VaultLinkServiceStandIn::SettingsReply() const {
  std::string state;
  for (const char* serviceClass : {"share", "save", "readlater", "subscribe"}) {
    std::string list;
    for (const auto& [owner, service] : services_)
      if (owner == serviceClass) list += (list.empty() ? "" : ",") + service;
    state += std::string(state.empty() ? "" : ",") + "\"" + serviceClass + "\":[" + list + "]";
  }
  return R"({"result_value":true,"state":{)" + state + "}}";
}

// Every service has its two icons; the metadata lists their addresses.
std::string VaultLinkServiceStandIn::MetadataReply() const {
  std::string state;
  for (const char* serviceClass : {"share", "save", "readlater", "subscribe"}) {
    std::string list;
    for (const auto& [owner, name] : names_)
      if (owner == serviceClass)
        list += (list.empty() ? "" : ",") + std::string(R"({"name":")") + name + R"(","icon_enable":"https://)" + HostPort() +
                "/icons/" + name + R"(_enable.png","icon_disable":"https://)" + HostPort() + "/icons/" + name + R"(_disable.png"})";
    state += std::string(state.empty() ? "" : ",") + "\"" + serviceClass + "\":[" + list + "]";
  }
  return R"({"result_value":true,"state":{)" + state + "}}";
}

std::optional<std::string> VaultLinkServiceStandIn::Answer(const LoopbackRequest& request) {
  const std::string& path = request.target;
  if (path.rfind("/icons/", 0) == 0) return AnswerIcon(request);
  if (path == "/attachment/never") {
    WaitUntilStopping();
    return std::string();
  }
  if (path.rfind("/attachment/", 0) == 0) {
    const std::size_t bytes = std::strtoul(request.query.c_str() + (request.query.rfind("bytes=", 0) == 0 ? 6 : 0), nullptr, 10);
    const std::string body(bytes, 'x');
    if (path == "/attachment/missing-length")
      return "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nConnection: close\r\n\r\n" + body;
    if (path == "/attachment/false-length")
      return "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 10\r\nConnection: close\r\n\r\n" + body;
    return LoopbackHttpServer::MakeResponse(200, body, "", "application/pdf");
  }
  Logged logged{path, {}};
  const std::string type = HeaderValue(request.head, "Content-Type");
  const std::string multipart = "multipart/form-data; boundary=";
  logged.fields = type.rfind(multipart, 0) == 0 ? MultipartFields(request.body, type.substr(multipart.size()), logged.files)
                                                : UrlEncodedFields(request.body);
  std::string reply, settings;
  std::function<void(const Logged&)> onRequest;
  {
    std::lock_guard<std::mutex> guard(lock_);
    log_.push_back(logged);
    if (auto found = replies_.find(path); found != replies_.end()) reply = found->second;
    settings = SettingsReply();
    onRequest = onRequest_;
  }
  if (onRequest) onRequest(logged);
  auto json = [](const std::string& body) { return LoopbackHttpServer::MakeResponse(200, body, "", "application/json"); };
  if (reply == "never") {
    WaitUntilStopping();
    return std::string();
  }
  if (reply.rfind("status:", 0) == 0) return LoopbackHttpServer::MakeResponse(std::atoi(reply.c_str() + 7), "error");
  if (reply == "empty") return json("");
  if (reply == "nonjson") return json("<html>no</html>");
  if (reply == "array") return json("[]");
  for (const char* action : {"retry", "reaccreditation"})
    if (reply.rfind(std::string(action) + ":", 0) == 0)
      return json(R"([{"name":")" + reply.substr(std::string(action).size() + 1) + R"(","result_value":false,"action":")" + action +
                  R"(","message":"failed"}])");
  if (path == "/connect/setting.php/read") return json(settings);
  if (path == "/connect/metadata.php") {
    std::lock_guard<std::mutex> guard(lock_);
    return json(MetadataReply());
  }
  if (path == "/tovr/check/") return json(R"({"result_value":false,"err_num":50301,"err_str":"no device"})");
  // The service requests answer per service named.
  if (path == "/connect/trigger.php" || path == "/connect/authenticate.php") {
    std::string services, list;
    for (const auto& [name, value] : logged.fields)
      if (name == "service") services = value;
    for (std::size_t at = 0; at < services.size();) {
      std::size_t end = services.find(',', at);
      if (end == std::string::npos) end = services.size();
      list += (list.empty() ? "" : ",") + std::string(R"({"name":")") + services.substr(at, end - at) + R"(","result_value":true})";
      at = end + 1;
    }
    return json("[" + list + "]");
  }
  return json(R"({"result_value":true})");
}

}  // namespace tw::standins

namespace tw::standins {

void VaultLinkServiceStandIn::WaitUntilStopping() {
  std::unique_lock<std::mutex> guard(neverLock_);
  neverReleased_.wait(guard, [&] { return stopping_; });
}

// Logged with the stamp the browser sends back; answered 304 when it is the icon's own.
std::optional<std::string> VaultLinkServiceStandIn::AnswerIcon(const LoopbackRequest& request) {
  Logged logged{request.target, {}};
  const std::string since = HeaderValue(request.head, "If-Modified-Since");
  if (!since.empty()) logged.fields.emplace_back("If-Modified-Since", since);
  std::function<void(const Logged&)> onRequest;
  {
    std::lock_guard<std::mutex> guard(lock_);
    log_.push_back(logged);
    onRequest = onRequest_;
  }
  if (onRequest) onRequest(logged);
  if (since == kIconLastModified) return LoopbackHttpServer::MakeResponse(304, "");
  const bool enabled = request.target.find("_enable.png") != std::string::npos;
  return LoopbackHttpServer::MakeResponse(200, IconPng(16, enabled ? kIconEnabledRgb : kIconDisabledRgb),
                                          std::string("Last-Modified: ") + kIconLastModified + "\r\n", "image/png");
}

}  // namespace tw::standins
