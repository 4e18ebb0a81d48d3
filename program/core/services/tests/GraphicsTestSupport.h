// Helpers of the graphics service tests: a profile of skin folders in a temporary folder
// served as DirectoryService's folders, PNG pictures written for the test, and an object that
// counts its references.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ServiceParts.h"
#include "ServiceTestSupport.h"
#include "core_library/testing/TestImageFiles.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/DibImage.h"
#include "platform/com/object.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

// DirectoryService for the test: folders by key under one temporary folder, registered with
// the test's service core; unknown keys answer as DirectoryService does.
class TestFolders final : public tw::UncountedComObject<YzIDirectoryService, CoreServicePart> {
 public:
  explicit TestFolders(TestServiceCore& core) : core_(core) { Attach(); }
  ~TestFolders() { core_.Remove("DirectoryService"); }
  TestFolders(const TestFolders&) = delete;
  TestFolders& operator=(const TestFolders&) = delete;

  // The folder for `key`, "<temp>/<name>/", created.
  std::u16string Add(const char16_t* key, const std::string& name) {
    std::filesystem::create_directories(dir_.path() + "/" + name);
    folders_[key] = tw::Utf8ToUtf16(dir_.path() + "/" + name + "/");
    return folders_[key];
  }
  void Remove(const char16_t* key) { folders_.erase(key); }
  std::string Path(const std::string& relative) const { return dir_.path() + "/" + relative; }
  // Takes the service away from the service core, and back.
  void Detach() { core_.Remove("DirectoryService"); }
  void Attach() { core_.Add("DirectoryService", static_cast<YzIDirectoryService*>(this)); }

  STDMETHODIMP GetPath(LPCWSTR key, YzIString** path) override {
    auto it = key ? folders_.find(key) : folders_.end();
    if (it == folders_.end()) return E_INVALIDARG;
    *path = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP SetPath(LPCWSTR key, LPCWSTR path) override {
    folders_[key] = path;
    return S_OK;
  }
  STDMETHODIMP RemovePath(LPCWSTR key) override { return folders_.erase(key) ? S_OK : S_FALSE; }

 private:
  TestServiceCore& core_;
  tw::testing::ScopedTempDir dir_;
  std::map<std::u16string, std::u16string> folders_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

inline std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

// Counts its references and never deletes itself: the test owns it.
class CountedObject final : public tw::OwnedComObject<IUnknown> {
 public:
  ULONG refs() const { return RefCount(); }
};
