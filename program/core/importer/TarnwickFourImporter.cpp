#include "TarnwickFourImporter.h"

#include "ChromeImporter.h"
#include "ChromiumProfileData.h"
#include "LastVisitedFile.h"
#include "SourceFolders.h"
#include "core_library/FlatIni.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ShellHelpers.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextFiles.h"
#include "core_library/WideJsonValue.h"
#include "core_library/YzIServices.h"
#include "platform/kernel/file.h"
#include "platform/kernel/system.h"
#include "platform/shell.h"

namespace importer {
namespace {

constexpr std::size_t kAccountValueLimit = 2048;

// The path less its last `count` components, either separator counting; empty when it has fewer.
std::u16string WithoutLast(const std::u16string& path, int count) {
  std::size_t end = path.size();
  for (int i = 0; i < count; ++i) {
    const std::size_t separator = path.find_last_of(u"/\\", end == 0 ? 0 : end - 1);
    if (separator == std::u16string::npos || end == 0) return {};
    end = separator;
  }
  return path.substr(0, end);
}

// The program the old version's ".html" association starts: its command up to the last blank,
// without the quotes around it.
std::u16string AssociatedProgram() {
  CStringW command;
  if (!ReadRegistryText(HKEY_CLASSES_ROOT, u"Tarnwick3.AssocFile.HTM\\shell\\open\\command", nullptr, command)) return {};
  std::u16string program(command.GetString());
  if (const std::size_t blank = program.find_last_of(u' '); blank != std::u16string::npos) program.resize(blank);
  while (!program.empty() && program.back() == u'"') program.pop_back();
  std::size_t quotes = 0;
  while (quotes < program.size() && program[quotes] == u'"') ++quotes;
  return program.substr(quotes);
}

}  // namespace

std::u16string FindTarnwickFourBookmarks() {
  const std::u16string roaming(GetSpecialFolderPath(CSIDL_APPDATA).GetString());
  if (!roaming.empty()) {
    const std::u16string candidate = roaming + u"Ombrix/Tarnwick/setting/client/favorite3.json";
    if (IsFile(candidate)) return candidate;
  }
  const std::u16string program = AssociatedProgram();
  if (program.empty() || !IsFile(program)) return {};
  const std::u16string installation = WithoutLast(program, 2);
  if (installation.empty()) return {};
  const std::u16string candidate = installation + u"/users/" + WindowsUserName() + u"/setting/client/favorite3.json";
  return IsFile(candidate) ? candidate : std::u16string();
}

HRESULT TarnwickFourImporter::ReadBookmarkDocument(const std::u16string& path, std::u16string& document) {
  document.clear();
  std::u16string text;
  if (FAILED(ReadUtf8TextFileChecked(path.c_str(), text))) return E_FAIL;
  WideJsonValue root;
  std::u16string error;
  ParseWideJson(root, text.data(), text.data() + text.size(), &error);
  const WideJsonObject* members = root.GetPayload<WideJsonObject>();
  // Anything else would merge as an empty document and bring nothing without a word.
  const auto items = members && error.empty() ? members->find(u"Items") : WideJsonObject::const_iterator();
  if (!members || !error.empty() || items == members->end() || !items->second.IsObject()) return E_FAIL;
  document = std::move(text);
  return S_OK;
}

HRESULT TarnwickFourImporter::ReadHistory(const std::u16string& path, std::vector<HistoryRow>& rows) {
  rows.clear();
  const std::u16string folder = FolderOf(path);
  if (folder.empty()) return E_FAIL;
  return ReadLastVisitedFile(folder + u"lastvisited.json", rows);
}

HRESULT TarnwickFourImporter::ImportProfileData(bool firstRun, DWORD choices, const std::u16string& path) {
  const std::u16string setting = WithoutLast(path, 2);
  if (setting.empty()) return E_FAIL;
  return ImportChromiumProfileData(*this, owner_, firstRun, choices, setting + u"/modules/ChromiumViewer/Default/", restartWanted_);
}

HRESULT TarnwickFourImporter::FinishImport(bool firstRun, const std::u16string& path) {
  if (!firstRun) return S_OK;
  IniKeyMap values;
  LoadIniFileSection((FolderOf(path) + u"user.ini").c_str(), u"BookmarkV3", values);
  const std::u16string user = values[u"Pass3UserName"], password = values[u"Pass3Pass"];
  // A value cut short would be a wrong account: one beyond the limit is not taken over.
  if (user.empty() || password.empty() || user.size() > kAccountValueLimit || password.size() > kAccountValueLimit) return S_OK;
  // The password stays in the protected form the old profile kept it in: copied, never read.
  RunOnUi([&] {
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
      properties->SetValue(u"client.BookmarkV3-Pass3UserName", user.c_str());
      properties->SetValue(u"client.BookmarkV3-Pass3Pass", password.c_str());
    }
  });
  return S_OK;
}

}  // namespace importer
