#include "UserDataFolder.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/path.h"
#include "platform/root.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace supplement {

namespace {

constexpr char16_t kSeparator = u'/';
constexpr const char16_t* kProductFolder = u"Tarnwick5";

// Whether the shared profile folder exists, as first asked in this process.
std::mutex g_sharedLock;
std::optional<bool> g_sharedExists;

void ForgetSharedFolder() {
  std::lock_guard<std::mutex> guard(g_sharedLock);
  g_sharedExists.reset();
}

bool SharedFolderExists(const std::u16string& folder) {
  static std::once_flag registered;
  std::call_once(registered, [] { tw::RegisterPlatformResetHandler(&ForgetSharedFolder); });
  std::lock_guard<std::mutex> guard(g_sharedLock);
  if (!g_sharedExists) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    g_sharedExists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  return *g_sharedExists;
}

// The "CompanyName" of a file's version block, for its first language and code page; empty
// when the file has no block.
std::u16string CompanyNameOf(const std::u16string& file) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (!size) return {};
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return {};
  DWORD* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &length) ||
      length < sizeof(DWORD))
    return {};
  const std::u16string query = tw::WideFormat(u"\\StringFileInfo\\%04x%04x\\CompanyName", LOWORD(*translation),
                                              HIWORD(*translation));
  LPWSTR value = nullptr;
  if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<LPVOID*>(&value), &length) || !value) return {};
  return value;
}

}  // namespace

std::u16string FolderNameOf(std::u16string name) {
  while (!name.empty() && name.back() == u'.') name.pop_back();
  return name;
}

std::u16string UserDataFolder(const std::u16string& libraryFolder) {
  WCHAR user[261] = {};
  DWORD userLength = 261;
  if (!GetUserNameW(user, &userLength)) return {};
  // The parent of the library's folder.
  std::u16string root = libraryFolder;
  while (!root.empty() && root.back() == kSeparator) root.pop_back();
  const std::size_t last = root.rfind(kSeparator);
  root = last == std::u16string::npos ? std::u16string() : root.substr(0, last + 1);
  if (GetFileAttributesW((libraryFolder + u"Tarnwick.local").c_str()) == INVALID_FILE_ATTRIBUTES) {
    const std::u16string company = FolderNameOf(CompanyNameOf(root + u"bin" + kSeparator + u"tarnwick"));
    WCHAR appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData))) appData[0] = 0;
    return std::u16string(appData) + kSeparator + company + kSeparator + FolderNameOf(kProductFolder) + kSeparator;
  }
  const std::u16string shared = root + u"users" + kSeparator + u"All Users" + kSeparator;
  if (SharedFolderExists(shared)) return shared;
  return root + u"users" + kSeparator + user + kSeparator;
}

std::u16string OwnModuleFolder() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<const void*>(&OwnModuleFolder), &info) || !info.dli_fname) return {};
  std::u16string path = tw::Utf8ToUtf16(info.dli_fname);
  const std::size_t last = path.rfind(kSeparator);
  return last == std::u16string::npos ? std::u16string() : path.substr(0, last + 1);
}

}  // namespace supplement
