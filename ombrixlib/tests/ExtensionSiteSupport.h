// The extension site of the installer tests: a loopback server over https whose certificate the
// test trusts as its anchor, named as the trusted prefix, serving the files a test gives it. A
// path may be held: its requests wait until the test lets them go. Test thread; the server
// answers on its own.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "InstallerTestSupport.h"
#include "LoopbackHttpServer.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "platform/utf16.h"

namespace ombrixlib_test {

class ExtensionSite {
 public:
  explicit ExtensionSite(const fs::path& folder) : properties_(ServiceByName<YzIPropertyService>("PropertyService")) {
    const auto certificate = tw::standins::MakeLoopbackCertificate();
    EXPECT_TRUE(certificate && server_.UseTls(*certificate));
    anchor_ = folder / "site-anchor.pem";
    WriteBytes(anchor_, certificate->certificatePem);
    ::chmod(anchor_.c_str(), 0600);
    anchorVariable_.emplace("TARNWICK_TEST_TRUST_ANCHOR", anchor_.string());
    server_.SetHandler([this](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [&] { return !held_.count(request.target); });
      auto it = files_.find(request.target);
      if (it == files_.end()) return std::nullopt;
      return tw::standins::LoopbackHttpServer::MakeResponse(200, it->second, "", "application/octet-stream");
    });
    EXPECT_TRUE(server_.Start());
    properties_->SetValue(u"app.smartinstaller.trusted.prefix", Prefix().c_str());
  }
  ~ExtensionSite() {
    Release();
    properties_->RemoveValue(u"app.smartinstaller.trusted.prefix");
  }

  std::u16string Prefix() const { return tw::Utf8ToUtf16(server_.Url("/")); }
  void Serve(const std::string& path, const std::string& bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    files_[path] = bytes;
  }
  void Drop(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    files_.erase(path);
  }
  // Requests for the path wait until Release.
  void Hold(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    held_.insert(path);
  }
  void Release() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      held_.clear();
    }
    changed_.notify_all();
  }

 private:
  tw::standins::LoopbackHttpServer server_;
  fs::path anchor_;
  std::optional<tw::testing::ScopedEnvironment> anchorVariable_;
  PropertyServicePtr properties_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::map<std::string, std::string> files_;
  std::set<std::string> held_;
};

}  // namespace ombrixlib_test
