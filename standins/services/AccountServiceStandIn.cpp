#include "AccountServiceStandIn.h"

#include <cstdlib>

#include "core_library/AccountServiceSettings.h"

namespace tw::standins {
namespace {

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      quoted += "\\u00";
      quoted += kHex[(c >> 4) & 0xF];
      quoted += kHex[c & 0xF];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string Field(const std::map<std::string, std::string>& form, const char* name) {
  const auto found = form.find(name);
  return found == form.end() ? std::string() : found->second;
}

}  // namespace

std::map<std::string, std::string> DecodeForm(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    std::string value;
    const std::string raw = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '%' && i + 2 < raw.size()) {
        value += static_cast<char>(std::strtol(raw.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
      } else {
        value += raw[i];
      }
    }
    fields[pair.substr(0, equals)] = value;
    start = end + 1;
  }
  return fields;
}

AccountServiceStandIn::AccountServiceStandIn() = default;
AccountServiceStandIn::~AccountServiceStandIn() { Stop(); }

bool AccountServiceStandIn::Start() {
  auto made = MakeLoopbackCertificate();
  if (!made || !server_.UseTls(*made)) return false;
  certificate_ = std::move(*made);
  server_.SetHandler([this](const LoopbackRequest& request) -> std::optional<std::string> { return Answer(request); });
  return server_.Start();
}

void AccountServiceStandIn::Stop() { server_.Stop(); }

std::string AccountServiceStandIn::HostPort() const { return "127.0.0.1:" + std::to_string(port()); }

void AccountServiceStandIn::SetAccount(const std::string& user, const std::string& password, const std::string& mail) {
  std::lock_guard<std::mutex> guard(lock_);
  hasAccount_ = true;
  user_ = user;
  password_ = password;
  mail_ = mail;
}

bool AccountServiceStandIn::HasAccount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return hasAccount_;
}

std::string AccountServiceStandIn::Password() const {
  std::lock_guard<std::mutex> guard(lock_);
  return password_;
}

void AccountServiceStandIn::SetDocument(const std::string& json, const std::string& hash) {
  std::lock_guard<std::mutex> guard(lock_);
  document_ = json;
  hash_ = hash;
}

std::string AccountServiceStandIn::Document() const {
  std::lock_guard<std::mutex> guard(lock_);
  return document_;
}

std::string AccountServiceStandIn::Hash() const {
  std::lock_guard<std::mutex> guard(lock_);
  return hash_;
}

bool AccountServiceStandIn::Locked() const {
  std::lock_guard<std::mutex> guard(lock_);
  return locked_;
}

void AccountServiceStandIn::SetFault(const std::string& path, Fault fault, const std::string& code) {
  std::lock_guard<std::mutex> guard(lock_);
  faults_[path] = {fault, code};
}

void AccountServiceStandIn::SetLateMillis(int millis) {
  std::lock_guard<std::mutex> guard(lock_);
  lateMillis_ = millis;
}

void AccountServiceStandIn::SetBeforeAnswer(std::function<void(const std::string& path)> hook) {
  std::lock_guard<std::mutex> guard(lock_);
  beforeAnswer_ = std::move(hook);
}

std::vector<AccountServiceStandIn::Logged> AccountServiceStandIn::Log() const {
  std::lock_guard<std::mutex> guard(lock_);
  return log_;
}

std::vector<std::string> AccountServiceStandIn::Paths() const {
  std::vector<std::string> paths;
  for (const Logged& each : Log()) paths.push_back(each.path);
  return paths;
}

void AccountServiceStandIn::ClearLog() {
  std::lock_guard<std::mutex> guard(lock_);
  log_.clear();
}

std::string AccountServiceStandIn::Answer(const LoopbackRequest& request) {
  const bool terms = request.method == "GET" && request.target == "/policy/term.php";
  const bool sync = request.method == "POST" && request.target.compare(0, 6, "/sync/") == 0;
  if (!terms && !sync) return LoopbackHttpServer::MakeResponse(404, "not found");
  const std::string path = terms ? request.target : request.target.substr(6);
  const auto form = DecodeForm(request.body);
  std::pair<Fault, std::string> fault{Fault::kNone, ""};
  std::function<void(const std::string&)> hook;
  int late;
  {
    std::lock_guard<std::mutex> guard(lock_);
    log_.push_back({path, request.head, request.body, form});
    if (auto found = faults_.find(path); found != faults_.end()) fault = found->second;
    hook = beforeAnswer_;
    late = lateMillis_;
  }
  if (hook) hook(path);
  switch (fault.first) {
    case Fault::kStatus500: return LoopbackHttpServer::MakeResponse(500, "{\"result_value\":\"true\"}");
    case Fault::kEmptyBody: return LoopbackHttpServer::MakeResponse(200, "");
    case Fault::kNonObject: return LoopbackHttpServer::MakeResponse(200, "[\"true\"]");
    case Fault::kNotJson: return LoopbackHttpServer::MakeResponse(200, "<html>Service unavailable</html>");
    case Fault::kNoResultValue: return LoopbackHttpServer::MakeResponse(200, "{\"result\":\"true\"}");
    case Fault::kNumericResult: return LoopbackHttpServer::MakeResponse(200, "{\"result_value\":1}");
    case Fault::kRefuse:
      return LoopbackHttpServer::MakeResponse(200, "{\"result_value\":" + JsonString(fault.second) + "}");
    case Fault::kLate:
      if (!server_.Pause(late)) return std::string();
      break;
    default: break;
  }
  if (terms) return LoopbackHttpServer::MakeResponse(200, kTermsText, "", "text/html; charset=utf-8");
  if (Field(form, "api_ver") != "3") return LoopbackHttpServer::MakeResponse(200, "{\"result_value\":\"9999\"}");
  std::string reply = Operate(path, form);
  if (fault.first == Fault::kNoBookmarksData) {
    if (const std::size_t at = reply.find(",\"bookmarks_data\":"); at != std::string::npos) reply.resize(at);
  }
  if (fault.first == Fault::kNoBookmarksHash) {
    if (const std::size_t at = reply.find(",\"bookmarks_hash\":"); at != std::string::npos) {
      const std::size_t end = reply.find(",\"", at + 1);
      reply.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
  }
  return LoopbackHttpServer::MakeResponse(200, "{" + reply + "}\n", "", "application/json");
}

std::string AccountServiceStandIn::Operate(const std::string& op, const std::map<std::string, std::string>& form) {
  std::lock_guard<std::mutex> guard(lock_);
  const std::string user = Field(form, "username");
  const bool known = hasAccount_ && user == user_;
  const bool matched = known && Field(form, "pass") == password_;
  const bool keyed = Field(form, "key") == kAccountLockKey;
  auto result = [](const char* code) { return std::string("\"result_value\":") + JsonString(code); };
  if (op == "signup/") {
    if (known || user.empty()) return result("105");
    hasAccount_ = true;
    user_ = user;
    password_ = Field(form, "pass");
    mail_ = Field(form, "mail");
    document_.clear();
    hash_.clear();
    return result("true");
  }
  if (op == "reqpass/") return result(known ? "true" : "2001");
  if (!matched) return result(op == "lock/" ? "L002" : op == "unlock/" ? "UL002" : "4401");
  if (op == "check/") return result("true") + ",\"bookmarks_hash\":" + JsonString(hash_);
  if (op == "get/")
    return result("true") + ",\"bookmarks_hash\":" + JsonString(hash_) +
           ",\"bookmarks_data\":" + (document_.empty() ? std::string("\"\"") : document_);
  if (op == "lock/") {
    if (!keyed) return result("L003");
    locked_ = true;
    return result("true");
  }
  if (op == "post/") {
    if (!keyed || !locked_) return result("P003");
    document_ = Field(form, "bookmarks_data");
    hash_ = "hash-" + std::to_string(++revision_);
    return result("true");
  }
  if (op == "unlock/") {
    locked_ = false;
    return result("true");
  }
  if (op == "changeacc/") {
    if (!Field(form, "new_pass").empty()) password_ = Field(form, "new_pass");
    if (!Field(form, "new_mail").empty()) mail_ = Field(form, "new_mail");
    return result("true");
  }
  if (op == "removeacc/") {
    hasAccount_ = false;
    user_.clear();
    document_.clear();
    hash_.clear();
    return result("true");
  }
  return result("9998");
}

}  // namespace tw::standins
