// Helpers of the graphics service tests: a profile of skin folders in a temporary folder
// served as DirectoryService's folders, PNG pictures written for the test, and an object that
// counts its references.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "GraphicsFolders.h"
#include "core_library/DibImage.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

// Folders by DirectoryService key under one temporary folder; unknown keys answer as
// DirectoryService does.
class TestFolders {
 public:
  TestFolders() {
    SetFolderSource([this](const char16_t* key, std::u16string* path) {
      auto it = folders_.find(key);
      if (it == folders_.end()) return FolderLookup::kUnknownFolder;
      *path = it->second;
      return FolderLookup::kFound;
    });
  }
  ~TestFolders() { SetFolderSource({}); }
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

 private:
  tw::testing::ScopedTempDir dir_;
  std::map<std::u16string, std::u16string> folders_;
};

// Writes a PNG of one straight-alpha colour, creating its folders.
inline void WritePng(const std::string& path, int width, int height, DWORD argb = 0xFF3366CC) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  Gdiplus::Bitmap bitmap(width, height, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, Gdiplus::Color(argb));
  CLSID encoder{};
  ASSERT_TRUE(GetImageEncoderClsid(u"image/png", &encoder));
  ASSERT_EQ(bitmap.Save(tw::Utf8ToUtf16(path).c_str(), &encoder), Gdiplus::Ok);
}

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
class CountedObject final : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid != __uuidof(IUnknown)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = this;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }
  ULONG refs() const { return refs_; }

 private:
  std::atomic<ULONG> refs_{1};
};
