#include "ombrixlib/YSiSu.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIDirectoryService.h"
#include "platform/kernel/file.h"
#include "platform/kernel/mapping.h"
#include "platform/kernel/module.h"
#include "platform/kernel/object.h"
#include "platform/kernel/time.h"
#include "platform/root.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

constexpr DWORD kPollMillis = 500;
// How long a stopped helper may take to go.
constexpr DWORD kStopBoundMillis = 10000;

YSiSu* g_instance = nullptr;

void ForgetInstance() { g_instance = nullptr; }
struct ResetRegistration {
  ResetRegistration() { tw::RegisterPlatformResetHandler(&ForgetInstance); }
} g_resetRegistration;

// The text cut to the field, with its terminator.
template <std::size_t N>
void Fill(char16_t (&field)[N], const WCHAR* text) {
  std::size_t length = text ? std::min<std::size_t>(tw::WideLength(text), N - 1) : 0;
  std::copy(text, text + length, field);
  std::fill(field + length, field + N, u'\0');
}

std::u16string Cut(const WCHAR* text, std::size_t units) {
  std::u16string value = text ? text : u"";
  if (value.size() > units) value.resize(units);
  return value;
}

// a, b and c of a ProgID entry, each cut to 31 characters, between tabs.
std::u16string Joined(const WCHAR* a, const WCHAR* b, const WCHAR* c) {
  return Cut(a, 31) + u"\t" + Cut(b, 31) + u"\t" + Cut(c, 31);
}

std::int32_t Load(const std::int32_t& word) { return std::atomic_ref<const std::int32_t>(word).load(); }
void Store(std::int32_t& word, std::int32_t value) { std::atomic_ref<std::int32_t>(word).store(value); }

}  // namespace

YSiSu::YSiSu() = default;
YSiSu::~YSiSu() = default;

YSiSu* YSiSu::GetInstance() {
  if (!g_instance) g_instance = new YSiSu;
  if (!g_instance->IsConnected() && !g_instance->InvokeProcess()) {
    delete g_instance;
    g_instance = nullptr;
  }
  return g_instance;
}

void YSiSu::DeleteInstance() {
  if (!g_instance) return;
  if (g_instance->IsConnected()) g_instance->StopProcess();
  delete g_instance;
  g_instance = nullptr;
}

void YSiSu::Join() {
  if (g_instance) g_instance->JoinQueue();
}

void YSiSu::RegisterProgIDEx(const WCHAR* company, const WCHAR* product, const WCHAR* appName, const WCHAR* executable,
                             const WCHAR* caption, const WCHAR* description) {
  if (g_instance) g_instance->QueueRegisterProgIDEx(company, product, appName, executable, caption, description);
}

void YSiSu::UnRegisterProgIDEx(const WCHAR* company, const WCHAR* product, const WCHAR* appName) {
  if (g_instance) g_instance->QueueUnRegisterProgIDEx(company, product, appName);
}

bool YSiSu::CreateArea() {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(YSiSuArea), kAreaName);
  if (!mapping) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mapping);
    return false;
  }
  auto* area = static_cast<YSiSuArea*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(YSiSuArea)));
  if (!area) {
    CloseHandle(mapping);
    return false;
  }
  Store(area->processed, 0);
  Store(area->written, 0);
  m_hMapping = mapping;
  m_pArea = area;
  return true;
}

void YSiSu::ReleaseArea() {
  if (m_pArea) UnmapViewOfFile(m_pArea);
  if (m_hMapping) CloseHandle(m_hMapping);
  m_pArea = nullptr;
  m_hMapping = nullptr;
  if (m_hProcess) CloseHandle(m_hProcess);
  m_hProcess = nullptr;
}

bool YSiSu::StartHelper() {
  // Beside the running program.
  WCHAR program[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  std::u16string helper(program, length);
  const std::size_t slash = helper.find_last_of(u"/\\");
  if (slash == std::u16string::npos) return false;
  helper = helper.substr(0, slash + 1) + u"Vantrel.exe";
  // The profile the changes may reach besides the installation: the helper takes it only as
  // the profile this process holds.
  std::u16string parameters = u"Vantrel.exe Tarnwick";
  const std::optional<std::u16string> setting =
      FindDirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"user.setting");
  if (setting && !setting->empty() && setting->find(u'"') == std::u16string::npos) {
    std::u16string profile = *setting;
    while (profile.size() > 1 && (profile.back() == u'/' || profile.back() == u'\\')) profile.pop_back();
    const std::size_t slash = profile.find_last_of(u"/\\");
    if (slash != std::u16string::npos && slash > 0) parameters += u" \"" + profile.substr(0, slash) + u"\"";
  }
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = u"open";
  info.lpFile = helper.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || reinterpret_cast<INT_PTR>(info.hInstApp) <= 32 || !info.hProcess) return false;
  m_hProcess = info.hProcess;
  return true;
}

int YSiSu::InvokeProcess() {
  if (!CreateArea()) return 0;
  if (!StartHelper()) {
    ReleaseArea();
    return 0;
  }
  return 1;
}

bool YSiSu::HelperEnded() const { return m_hProcess && WaitForSingleObject(m_hProcess, 0) == WAIT_OBJECT_0; }

bool YSiSu::JoinQueue() {
  if (!m_pArea) return true;
  const ULONGLONG deadline = GetTickCount64() + m_nJoinBound;
  while (Load(m_pArea->processed) < Load(m_pArea->written)) {
    if (HelperEnded() || GetTickCount64() >= deadline) return false;
    Sleep(kPollMillis);
  }
  return true;
}

void YSiSu::StopProcess() {
  if (!m_pArea) return;
  JoinQueue();
  AddEntry(YSU_STOP, nullptr, nullptr, nullptr, nullptr);
  // The helper holds the area's name until it has gone: the next batch's area is refused while
  // it exists, so the helper's end is waited for (bounded, as a stuck helper may never go).
  if (m_hProcess) WaitForSingleObject(m_hProcess, kStopBoundMillis);
  ReleaseArea();
}

bool YSiSu::AddEntry(int type, const WCHAR* text1, const WCHAR* text2, const WCHAR* text3, const WCHAR* text4) {
  if (!m_pArea) return false;
  if (Load(m_pArea->written) >= kEntries) {
    if (!JoinQueue()) return false;
    Store(m_pArea->written, 0);
    Store(m_pArea->processed, 0);
  }
  const std::int32_t index = Load(m_pArea->written);
  YSiSuEntry& entry = m_pArea->entries[index];
  entry.type = type;
  Fill(entry.text1, text1);
  Fill(entry.text2, text2);
  Fill(entry.text3, text3);
  Fill(entry.text4, text4);
  // The count publishes the entry: the helper reads entries below it.
  Store(m_pArea->written, index + 1);
  return true;
}

void YSiSu::CopyFileW(const WCHAR* source, const WCHAR* target) { AddEntry(YSU_COPY_FILE, source, target, nullptr, nullptr); }
void YSiSu::MoveFileW(const WCHAR* source, const WCHAR* target) { AddEntry(YSU_MOVE_FILE, source, target, nullptr, nullptr); }
void YSiSu::DeleteFileW(const WCHAR* path) { AddEntry(YSU_DELETE_FILE, path, nullptr, nullptr, nullptr); }
void YSiSu::CreateDirectoryW(const WCHAR* path) { AddEntry(YSU_CREATE_DIRECTORY, path, nullptr, nullptr, nullptr); }
void YSiSu::RemoveDirectoryW(const WCHAR* path) { AddEntry(YSU_REMOVE_DIRECTORY, path, nullptr, nullptr, nullptr); }
void YSiSu::WritePrivateProfileStringW(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
  AddEntry(YSU_WRITE_PROFILE_STRING, file, value, section, key);
}
void YSiSu::WritePrivateProfileStringNULL(const WCHAR* section, const WCHAR* key, const WCHAR* file) {
  AddEntry(YSU_DELETE_PROFILE_KEY, file, nullptr, section, key);
}
void YSiSu::RegisterProgID(const WCHAR* a, const WCHAR* b, const WCHAR* c, const WCHAR* d, const WCHAR* e) {
  AddEntry(YSU_REGISTER_PROGID, Joined(a, b, c).c_str(), Cut(d, 259).c_str(), Cut(e, 255).c_str(), nullptr);
}
void YSiSu::UnRegisterProgID(const WCHAR* a, const WCHAR* b) {
  AddEntry(YSU_REGISTER_PROGID, nullptr, nullptr, a, b);
}
int YSiSu::UpgradeVista() {
  if (!AddEntry(YSU_UPGRADE_VISTA, nullptr, nullptr, nullptr, nullptr) || !JoinQueue()) return 0;
  return Load(m_pArea->result) == 0 ? 1 : 0;
}
void YSiSu::QueueRegisterProgIDEx(const WCHAR* a, const WCHAR* b, const WCHAR* c, const WCHAR* d, const WCHAR* e,
                                  const WCHAR* f) {
  AddEntry(YSU_REGISTER_PROGID, Joined(a, b, c).c_str(), Cut(d, 259).c_str(), Cut(e, 255).c_str(), Cut(f, 255).c_str());
}
void YSiSu::QueueUnRegisterProgIDEx(const WCHAR* a, const WCHAR* b, const WCHAR* c) {
  AddEntry(YSU_UNREGISTER_PROGID_EX, Joined(a, b, c).c_str(), nullptr, nullptr, nullptr);
}
void YSiSu::RegisterAPI(const WCHAR* a) { AddEntry(YSU_REGISTER_API, a, nullptr, nullptr, nullptr); }
void YSiSu::UnRegisterAPI() { AddEntry(YSU_UNREGISTER_API, nullptr, nullptr, nullptr, nullptr); }
void YSiSu::DoPostInstall(const WCHAR* module, const WCHAR* program, const WCHAR* dataFolder) {
  AddEntry(YSU_DO_POST_INSTALL, module, program, dataFolder, nullptr);
}
void YSiSu::DoPreUninstall(const WCHAR* module, const WCHAR* program, const WCHAR* dataFolder) {
  AddEntry(YSU_DO_PRE_UNINSTALL, module, program, dataFolder, nullptr);
}
