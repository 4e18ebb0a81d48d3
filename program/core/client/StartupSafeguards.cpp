#include "StartupSafeguards.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ClientSettings.h"
#include "DataRecovery.h"
#include "core_library/BackupNames.h"
#include "core_library/MessageBoxes.h"
#include "core_library/TextTranslation.h"
#include "core_library/TrustedModuleFile.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIPlugin.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace client {

namespace {

// How long the start waits for the ended engine processes to be gone before it starts its own.
constexpr DWORD kStrayEngineSettleMs = 1000;

bool IsEngineImageName(const std::u16string& name) {
  return name.find(u"tarnwick_engine_cv.exe") != std::u16string::npos || name.find(u"chrome.exe") != std::u16string::npos;
}

// The arguments a process was started with; empty when they cannot be read (it has ended). Read
// from the kernel's record of the process, as the platform has no call for another process's
// command line.
std::vector<std::string> ProcessArguments(DWORD id) {
  std::ifstream file("/proc/" + std::to_string(id) + "/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  for (std::string argument; std::getline(file, argument, '\0');) arguments.push_back(argument);
  return arguments;
}

// The switch with which the engine of this profile, and the chromium it drives, are started: the
// engine's data folder in the profile, as the engine's launch writes it.
std::string EngineDataSwitch() {
  const std::u16string modules = DirectoryPath(u"user.setting.modules");
  if (modules.empty()) return {};
  std::string folder = tw::Utf16ToUtf8(modules + u"ChromiumViewer");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return "--user-data-dir=" + folder;
}

// Whether the process runs as this user: the folder's name is no proof of whose it is, and
// another user's processes are never ours to end, whatever rights this process has.
bool RunsAsThisUser(DWORD id) {
  struct stat owner {};
  return ::stat(("/proc/" + std::to_string(id)).c_str(), &owner) == 0 && owner.st_uid == ::geteuid();
}

bool StartedForThisProfile(DWORD id, const std::string& dataSwitch) {
  if (dataSwitch.empty() || !RunsAsThisUser(id)) return false;
  for (std::string argument : ProcessArguments(id)) {
    while (argument.size() > dataSwitch.size() && argument.back() == '/') argument.pop_back();
    if (argument == dataSwitch) return true;
  }
  return false;
}

#define TR(text) TranslateText(text, "Client.cpp", __LINE__)

}  // namespace

HRESULT KillStrayEngineProcesses() {
  if (!ServiceByName<YzIDirectoryService>("DirectoryService")) return E_FAIL;
  const std::u16string temp = DirectoryPath(u"user.temp");
  const std::string dataSwitch = EngineDataSwitch();
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return E_FAIL;
  std::vector<DWORD> chosen;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (!entry.th32ProcessID || entry.th32ProcessID == self) continue;
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID);
    if (!process) continue;
    WCHAR image[MAX_PATH] = {};
    GetModuleFileNameExW(process, nullptr, image, MAX_PATH);
    CloseHandle(process);
    // An engine unpacked into this profile's temporary folder belongs to this installation; an
    // engine or a chromium started on this profile's engine data, by a browser of this profile
    // that was killed before it could end them, holds the profile's channel names and chromium's
    // lock on that folder, so that the engine of this start would never serve a page.
    const bool unpackedHere =
        IsEngineImageName(entry.szExeFile) && !temp.empty() && std::u16string_view(image).starts_with(temp);
    if (unpackedHere || StartedForThisProfile(entry.th32ProcessID, dataSwitch)) chosen.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  std::vector<HANDLE> ended;
  for (DWORD id : chosen) {
    if (HANDLE process = OpenProcess(GENERIC_ALL, FALSE, id)) {
      if (TerminateProcess(process, 99)) {
        ended.push_back(process);
      } else {
        CloseHandle(process);
      }
    }
  }
  // Gone, not only told to go: the next engine must not meet them.
  const DWORD start = GetTickCount();
  for (HANDLE process : ended) {
    const DWORD spent = GetTickCount() - start;
    WaitForSingleObject(process, spent < kStrayEngineSettleMs ? kStrayEngineSettleMs - spent : 0);
    CloseHandle(process);
  }
  return S_OK;
}

HRESULT RecoverFromFailedStart(FailedStartState& state) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  state.failed = ReadSettingText(properties.Get(), u"startup.failed-lasttime") == u"true";
  state.count = unsigned(ParseUnsignedText(ReadSettingText(properties.Get(), u"startup.failed-lasttime-count")));
  // The tab model's own default applies when nothing is stored, so a start without the setting
  // restores as one with "all" does.
  state.previousRestore = ReadSettingText(properties.Get(), u"client.TabManager-RestoreLastSession", u"all");
  if (FindSettingText(properties.Get(), u"client.TabManager-RestoreLastSession", SettingLayer::User).has_value())
    state.storedRestore =
        ReadSettingText(properties.Get(), u"client.TabManager-RestoreLastSession", {}, SettingLayer::User);
  if (ReadSettingText(properties.Get(), u"startup.force", {}, SettingLayer::User) == u"true" || !state.failed)
    return S_OK;
  std::u16string mode = u"all";
  if (state.count >= 2) {
    const std::u16string yes = TR(u"タブを復元する(&R)"), no = TR(u"空白で起動する(&B)");
    properties->SetValue(u"app.msgbox.yes", yes.c_str());
    properties->SetValue(u"app.msgbox.no", no.c_str());
    properties->SetValue(u"app.msgbox.button.size.text", no.c_str());
    properties->SetValue(u"app.msgbox.change", u"true");
    const CStringW text = ExpandAppPlaceholders(TR(u"{appdisp} が正常に終了しませんでした。\nタブを復元して起動しますか？"));
    // The core's boxes are owned by the main window; headless the platform takes the default.
    if (ShowMessageBox(text, MB_YESNO, 0, TR(u"タブの復元"), 0, nullptr) != IDYES)
      mode = state.previousRestore == u"none" ? u"none" : u"tablet";
  }
  properties->SetValue(u"client.TabManager-RestoreLastSession", mode.c_str());
  return S_OK;
}

void RestorePreviousRestoreSetting(YzIPropertyService* properties, const FailedStartState& state) {
  if (!properties) return;
  // Writing an empty text where nothing was stored would turn the restore off for good.
  if (state.storedRestore)
    properties->SetValue(u"client.TabManager-RestoreLastSession", state.storedRestore->c_str());
  else
    properties->RemoveValue(u"client.TabManager-RestoreLastSession");
}

namespace {

std::vector<std::u16string>& KeptBookmarkBackups() {
  static std::vector<std::u16string> kept;
  return kept;
}

// The live bookmarks, when they read as a document, become today's backup if there is none yet:
// a restore chosen over bookmarks that were fine must not lose them. Then the backups there are
// noted as kept.
void KeepBookmarkBackups(const std::u16string& live, const WCHAR* folder) {
  WCHAR backups[MAX_PATH] = {};
  PathCombineW(backups, folder, u"backup");
  SYSTEMTIME today{};
  GetLocalTime(&today);
  WCHAR current[MAX_PATH] = {};
  PathCombineW(current, backups, backup_names::BookmarkBackupName(today.wYear, today.wMonth, today.wDay).c_str());
  std::string bytes;
  if (!PathFileExistsW(current) && tw::ReadWholeFile(live.c_str(), bytes) &&
      ComPtr<YzIDictionary>::FromHolder(ParseJsonToDictionary(tw::Utf8ToUtf16(bytes))))
    tw::ReplaceFileContents(current, bytes);
  WIN32_FIND_DATAW data{};
  WCHAR pattern[MAX_PATH] = {};
  PathCombineW(pattern, backups, u"favorite3_????????.json");
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (backup_names::IsBookmarkBackupName(data.cFileName)) KeptBookmarkBackups().emplace_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

HRESULT RestoreBookmarkBackup(const std::u16string& name) {
  // The stored name is joined to the backup folder: a name with a folder part would copy some
  // other file over the bookmarks.
  if (!backup_names::IsBookmarkBackupName(name)) return S_OK;
  const std::u16string target = DirectoryPath(u"file.favorite3.json");
  if (target.empty()) return S_OK;
  WCHAR folder[MAX_PATH] = {};
  tw::WideFormatTo(folder, MAX_PATH, u"%s", target.c_str());
  PathRemoveFileSpecW(folder);
  WCHAR source[MAX_PATH] = {};
  PathCombineW(source, folder, u"backup");
  PathAppendW(source, name.c_str());
  // The backup is read whole and put in place in one step: a read or a write that fails leaves
  // the current bookmarks as they were; nothing more can be done at start-up.
  std::string bytes;
  if (!tw::ReadWholeFile(source, bytes)) return S_OK;
  KeepBookmarkBackups(target, folder);
  tw::ReplaceFileContents(target.c_str(), bytes);
  return S_OK;
}

bool IsBookmarkBackupKeptThisRun(const std::u16string& name) {
  const auto& kept = KeptBookmarkBackups();
  return std::find(kept.begin(), kept.end(), name) != kept.end();
}

void ForgetKeptBookmarkBackupsForTesting() { KeptBookmarkBackups().clear(); }

unsigned long long RequiredAgreementVersion(unsigned long long running) {
  UINT major = 0, minor = 0, patch = 0, build = 0, revision = 0;
  SplitPackedVersion(running, &major, &minor, &patch, &build, &revision);
  return revision ? PackVersion(6, 4, 17, 4, 4) : PackVersion(6, 4, 17, 4, 0);
}

HRESULT CheckAgreement(YzIPropertyService* properties) {
  const std::u16string running = ReadSettingText(properties, u"app.ver.code64");
  const unsigned long long agreed = ParseUnsignedText(ReadSettingText(properties, u"client.General-AgreeVersion64"));
  if (agreed != 0 && agreed >= RequiredAgreementVersion(ParseUnsignedText(running))) return S_OK;
  auto page = PluginByName<YzIRunnablePlugin>("LicenseDialog");
  if (!page) return S_OK;
  auto arguments = YziStringDictionary::Create();
  if (arguments) arguments->SetValue(u"update-agree", BoolText(agreed != 0));
  // The page draws with the skin's styles, which the widget factory loads when it is made.
  PluginByName<IUnknown>("ClientWidgetFactory");
  UnknownPtr result;
  if (FAILED(page->Run(arguments.Get(), result.Put()))) return E_FAIL;
  properties->SetValue(u"client.General-AgreeVersion64", tw::WideFormat(u"%I64u", ParseUnsignedText(running)).c_str());
  return S_OK;
}

void PreloadPluginRuntime(const std::u16string& folder) {
  if (folder.empty() || !PathIsDirectoryW(folder.c_str())) return;
  auto load = [](const std::u16string& path, const char16_t* name) {
    if (name[0] == u'-') return;  // a disabled copy
    if (!IsTrustedModuleFile(path.c_str())) return;
    LoadLibraryExW(path.c_str(), nullptr, 0);
  };
  for (const char16_t* name : {u"rtl160.bpl", u"vcl160.bpl", u"vclx160.bpl", u"vclimg160.bpl"}) {
    WCHAR path[MAX_PATH] = {};
    tw::WideFormatTo(path, MAX_PATH, u"%s", folder.c_str());
    if (PathAppendW(path, name) && PathFileExistsW(path)) load(path, name);
  }
  for (const char16_t* pattern : {u"*.bpl", u"*.dll", u"*.yx"}) {
    WCHAR search[MAX_PATH] = {};
    tw::WideFormatTo(search, MAX_PATH, u"%s", folder.c_str());
    if (!PathAppendW(search, pattern)) continue;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(search, &found);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      WCHAR path[MAX_PATH] = {};
      tw::WideFormatTo(path, MAX_PATH, u"%s", folder.c_str());
      if (PathAppendW(path, found.cFileName)) load(path, found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
}

}  // namespace client
