// The installer tests' sandbox: an installation and a profile in the test's folder, named to
// the core's DirectoryService (the previous paths are put back afterwards), the direct road of
// privileged changes switched on, a package key made for the test and trusted through
// TARNWICK_TEST_PACKAGE_KEY, and the helpers that write archives, descriptions and signatures.
// Test thread.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "IniTestSupport.h"
#include "installer/InstallerSupport.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIDirectoryService.h"
#include "platform/registry.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace ombrixlib_test {

namespace fs = std::filesystem;

// One archive member per text; the checksum line's number is the sum of sizes unless given.
inline std::string MakeSarArchive(const std::vector<std::string>& members, long long checksum = -1) {
  std::string archive;
  long long sum = 0;
  for (const std::string& member : members) {
    archive += std::to_string(member.size()) + "\n" + member + "\n";
    sum += static_cast<long long>(member.size());
  }
  return archive + "CheckSum=" + std::to_string(checksum < 0 ? sum : checksum);
}

inline std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    text.push_back(kDigits[digest[i] >> 4]);
    text.push_back(kDigits[digest[i] & 15]);
  }
  return text;
}

// An Ed25519 key made for the test; its public half is trusted while the object lives.
class TestPackageKey {
 public:
  explicit TestPackageKey(const fs::path& folder, bool trust = true) {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_keygen(context, &key_);
    EVP_PKEY_CTX_free(context);
    publicPath_ = folder / ("package-key-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".pem");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key_);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    WriteBytes(publicPath_, std::string(data, static_cast<std::size_t>(size)));
    BIO_free(bio);
    ::chmod(publicPath_.c_str(), 0600);
    if (trust) environment_.emplace("TARNWICK_TEST_PACKAGE_KEY", publicPath_.string());
  }
  ~TestPackageKey() { EVP_PKEY_free(key_); }
  TestPackageKey(const TestPackageKey&) = delete;
  TestPackageKey& operator=(const TestPackageKey&) = delete;

  // The signature file of a description and archive members.
  std::string Manifest(const std::string& description, const std::vector<std::string>& members) const {
    std::string text = "tarnwick-package 1\ndescription " + Sha256Hex(description) + "\n";
    for (const std::string& member : members) text += "member " + Sha256Hex(member) + "\n";
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(context, signature, &length, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    EVP_MD_CTX_free(context);
    unsigned char base64[128] = {};
    EVP_EncodeBlock(base64, signature, static_cast<int>(length));
    return text + "signature " + reinterpret_cast<char*>(base64) + "\n";
  }
  const fs::path& publicPath() const { return publicPath_; }

 private:
  EVP_PKEY* key_ = nullptr;
  fs::path publicPath_;
  std::optional<tw::testing::ScopedEnvironment> environment_;
};

// An installation ("install/bin/" and "install/smartinstaller/") and a profile
// ("profile/setting/") under the test's root, with the keys the installer asks for.
class InstallerSandbox {
 public:
  explicit InstallerSandbox(bool elevated = true)
      : root_(fs::path(tw::testing::CurrentTestRoot()) / "sandbox"),
        directories_(ServiceByName<YzIDirectoryService>("DirectoryService")) {
    const fs::path install = root_ / "install";
    const fs::path setting = root_ / "profile" / "setting";
    const fs::path installer = install / "smartinstaller";
    for (const fs::path& folder :
         {install / "bin" / "plugins", installer / "information", installer / "runonce", setting / "prefs", setting / "styles",
          setting / "override", setting / "resources", setting / "skins"}) {
      fs::create_directories(folder);
    }
    for (const char* kind : {"plugins", "skins", "styles"}) {
      fs::create_directories(installer / "information" / kind);
      fs::create_directories(installer / "runonce" / kind);
    }
    Set(u"client.exec", Folder(install / "bin"));
    Set(u"client.exec.path", Wide(install / "bin" / "tarnwick"));
    Set(u"client.smartinstaller", Folder(installer));
    Set(u"si.information", Folder(installer / "information"));
    Set(u"si.runonce", Folder(installer / "runonce"));
    Set(u"user.setting", Folder(setting));
    Set(u"user.setting.override", Folder(setting / "override"));
    Set(u"client.profile", Folder(setting / "profile"));
    Set(u"client.prefs", Folder(setting / "prefs"));
    Set(u"client.styles", Folder(setting / "styles"));
    Set(u"client.resources", Folder(setting / "resources"));
    Set(u"rc.skins", Folder(setting / "skins"));
    Set(u"file.prefs.ini", Wide(setting / "profile" / "prefs.ini"));
    Set(u"file.plugins.ini", Wide(setting / "plugins.ini"));
    fs::create_directories(setting / "profile");
    WriteBytes(setting / "profile" / "prefs.ini", "[General]\nStyle=tarnwick\n");
    WriteBytes(setting / "styles" / "tarnwick.ini", "[Toolbar]\nToolbar1=A\nToolbar2=B\nToolbar3=C\n");
    if (elevated) SetEnableLua(1);
    // The library finds the core on its first lookup and says so when it is not beside the
    // program; that box comes now, before a test scripts its own.
    installer::Folder(u"client.exec");
  }
  ~InstallerSandbox() {
    for (const auto& [key, previous] : previous_) {
      if (previous) {
        directories_->SetPath(key.c_str(), previous->c_str());
      } else {
        directories_->RemovePath(key.c_str());
      }
    }
  }
  InstallerSandbox(const InstallerSandbox&) = delete;
  InstallerSandbox& operator=(const InstallerSandbox&) = delete;

  static void SetEnableLua(DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, u"EnableLUA", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }

  const fs::path& root() const { return root_; }
  fs::path install() const { return root_ / "install"; }
  fs::path bin() const { return root_ / "install" / "bin"; }
  fs::path setting() const { return root_ / "profile" / "setting"; }
  fs::path runonce(const char* kind) const { return root_ / "install" / "smartinstaller" / "runonce" / kind; }
  fs::path information(const char* kind) const { return root_ / "install" / "smartinstaller" / "information" / kind; }
  fs::path pluginsIni() const { return setting() / "plugins.ini"; }

 private:
  static std::u16string Folder(const fs::path& path) { return Wide(path) + u"/"; }
  void Set(const char16_t* key, const std::u16string& path) {
    StringPtr old;
    std::optional<std::u16string> previous;
    if (SUCCEEDED(directories_->GetPath(key, old.Put())) && old) previous = GetStdStringFromInterface(old.Get(), u"");
    previous_.emplace(key, previous);
    directories_->SetPath(key, path.c_str());
  }

  fs::path root_;
  ComPtr<YzIDirectoryService> directories_;
  std::map<std::u16string, std::optional<std::u16string>> previous_;
};

}  // namespace ombrixlib_test
