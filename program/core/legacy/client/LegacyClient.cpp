/*
 * Answers the old client interface on top of the core's services and the host. Module requests go
 * through a table from interface id to plug-in, settings are read as text from the property
 * service fetched at construction, and folder ids are turned into directory service keys.
 * Questions about windows, styles and plug-ins go to the host pointer, with neutral answers when
 * it is null. Timers wait in one list shared by all clients and driven by a single thread timer,
 * while the pair queue is held by the client object.
 */
#include "client/LegacyClient.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/LegacyHost.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITaskService.h"
#include "modules/threadmanager/ThreadManagerModule.h"
#include "ombrixlib/YRegularExpression.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YValue.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "ombrixlib/YyxProfile.h"
#include "platform/com/object.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// Thread pools are not built here: CreateInstance recognises the first id and uses the second to
// reach the thread manager, which makes them.
constexpr IID IID_YIThreadPool = tw::GuidFromText("DBF30784-AC91-4E45-8DE1-5A6763176AE4");
constexpr IID IID_YIThreadManager = tw::GuidFromText("D56B4748-4B32-4D5E-9BB8-699A3418149B");

// The message kinds the host's pre-translation never passes on, in the order the browser
// threads read them.
constexpr UINT kMessageIds[] = {0x0113, 0x000F, 0x0020, 0x0118, 0x8002, 0x0465, 0x0400,
                                0x02A3, 0x0200, 0x00A0, 0x0005, 0x0214, 0x0003, 0x0216};

struct ModuleRow {
  IID iid;
  const char* module;  // null: the client's own QueryInterface answers
};

// GetModuleInterface searches this table from the top and stops at the first equal id. Several ids
// may lead to one plug-in, as the two skinmanager.yx rows do. An id without a row is refused, even
// one the client's own QueryInterface would answer.
const ModuleRow kModuleRows[] = {
    {tw::GuidFromText("000F8F44-E5ED-40E2-9200-EF5B481D0F97"), "resourcemanager.yx"},
    {tw::GuidFromText("B4277955-39B5-48D4-9FED-B998183BC3AC"), "windowmanager.yx"},
    {tw::GuidFromText("E574CC8B-556B-445B-99EF-CD62A506CCA0"), "skinmanager.yx"},
    {tw::GuidFromText("70DC123B-CF93-4E3E-A8E4-883C1EEE1239"), "eventmanager.yx"},
    {tw::GuidFromText("342F6B86-B0CD-4033-A209-3A3983F03B66"), "actionmanager.yx"},
    {tw::GuidFromText("BAF645ED-55AD-4658-B0CC-AD4E86334293"), "iniprofile.yx"},
    {tw::GuidFromText("FB460820-B5CB-4F5F-8967-EEE17ED6F4D1"), "toolbarbuttonmanager.yx"},
    {tw::GuidFromText("C9BA3DE5-DCCE-4EF1-A61F-532ED7A21CE4"), "statusbaritemmanager.yx"},
    {tw::GuidFromText("7F2B5A2D-B8D0-40EE-B2A6-18D2A8CFF977"), "smartupdater.yx"},
    {tw::GuidFromText("0659D8A9-DE6D-4DAB-8B46-0E541299164F"), "searchenginemanager.yx"},
    {tw::GuidFromText("D5A7E47E-FC81-4A4A-A8C4-C262A0DEADA5"), "databasemanager.yx"},
    {tw::GuidFromText("6C3DEE9F-03DB-4672-81B3-CB929D80F6B9"), "skinmanager.yx"},
    {tw::GuidFromText("D5E59B1C-993C-43DA-9A01-52D0F730E566"), "editmenumanager.yx"},
    {tw::GuidFromText("EDA235CD-B35A-4883-B893-9D56DA7C399B"), "readclientsetting.yx"},
    {tw::GuidFromText("11EEC675-82CD-4DEC-AD58-8F59B343E261"), "dragdropmanager.yx"},
    {tw::GuidFromText("E01ED6E6-BFD6-4C26-85B9-DAFD76EB4654"), "jumplistextension.yx"},
    {tw::GuidFromText("4482CBAE-7DF8-4F6D-9115-C6951B3D767A"), nullptr},
    {tw::GuidFromText("7112E0CD-CA99-4A76-B79D-2CDE17BD1BB2"), nullptr},
    {tw::GuidFromText("A435A160-EC4D-4E26-811B-7CFDAE6BDAAF"), nullptr},
    {tw::GuidFromText("FCB14A16-E077-4C57-B368-03C54A4FF13F"), nullptr},
    {__uuidof(YIClient2), nullptr},
    {__uuidof(YIClient3), nullptr},
    {__uuidof(YIClient4), nullptr},
    {__uuidof(YIClient5), nullptr},
    {__uuidof(YIClient6), nullptr},
    {__uuidof(YIClient7), nullptr},
    {__uuidof(YIClient8), nullptr},
    {__uuidof(YIClient9), nullptr},
    {__uuidof(YIClient10), nullptr},
    {__uuidof(YIClient11), nullptr},
    {tw::GuidFromText("1287AE19-5816-48DE-9E2E-A2F62BE2DD3C"), "ombrixbookmark.yx"},
};

// The one-shot timers of every client, on one 10 ms thread timer that runs while any wait.
struct PendingTimer {
  YyxClientCallback callback;
  // Handed back to the callback as it came and not owned here, so it has to stay valid until the
  // callback has run.
  void* argument;
  // Start count plus delay, modulo 2^32. Set at 0xFFFFFFF0 with a delay of 32, it is 0x10. At
  // count 0x10 the distance is 0 and the timer still waits; at 0x11 it is 1 and the timer runs.
  DWORD due;
};
constexpr UINT kTimerTickMs = 10;
// No lock guards the list, so timers have to be set on the one thread whose message loop delivers
// the ticks.
std::vector<PendingTimer> g_timers;
UINT_PTR g_timerId = 0;
// The thread timer belongs to the platform's state: a new root forgets it and the timers with it.
const bool timersReset = (tw::RegisterPlatformResetHandler([] {
                            g_timers.clear();
                            g_timerId = 0;
                          }),
                          true);

// Ticks arrive through the thread's message loop, so callbacks wait for as long as that thread
// handles no messages.
void TimerTick(HWND, UINT, UINT_PTR, DWORD) {
  for (std::size_t i = 0; i < g_timers.size();) {
    // Tick counts wrap after about 49 days: the due time has passed when the signed distance to
    // it is positive, whichever side of the wrap either lies.
    if (int32_t(GetTickCount() - g_timers[i].due) > 0) {
      // The copy is needed because erase destroys the entry and the callback may add timers, which
      // can move the vector's storage. Erasing before the call also keeps the timer one-shot if
      // the callback runs a message loop and this function is entered again.
      const PendingTimer timer = g_timers[i];
      g_timers.erase(g_timers.begin() + std::ptrdiff_t(i));
      // The index is not advanced afterwards, since the next timer has moved into this slot. The
      // size is read anew on each pass, so a timer the callback adds is looked at in the same
      // tick.
      timer.callback(timer.argument);
    } else {
      ++i;
    }
  }
  // Tested after the loop, so that a timer added by the last callback keeps the ticks coming. A
  // zero id makes LegacyClient::SetTimer start a new thread timer.
  if (g_timers.empty() && g_timerId) {
    KillTimer(nullptr, g_timerId);
    g_timerId = 0;
  }
}

// A missing service and a failed lookup both give an empty text. GetSpecialPath does not tell them
// apart from an empty path: it hands out a zeroed block and still returns true.
std::u16string DirectoryPath(const char16_t* key) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  StringPtr path;
  if (!directories || FAILED(directories->GetPath(key, path.Put()))) return {};
  return GetStdStringFromInterface(path.Get(), u"");
}

// Callers of the folder ids expect a block of at least 520 units; a longer path gets a block of
// its own length, so that it is never cut and never written past the block.
WCHAR* SpecialPathBlock(const std::u16string& path) {
  constexpr std::size_t kMinimumUnits = 520;
  // A path of 30 units gets the minimum of 520 units; one of 600 gets 601, the extra unit being
  // the terminator.
  const std::size_t units = std::max(kMinimumUnits, path.size() + 1);
  auto* block = static_cast<WCHAR*>(YyxAlloc(units * sizeof(WCHAR)));
  if (!block) return nullptr;
  // The zero fill supplies the terminator, because the copy below brings only the characters.
  std::fill(block, block + units, u'\0');
  std::copy(path.begin(), path.end(), block);
  return block;
}

// Null makes GetSpecialPath refuse the id. The ids that its own switch answers do not reach this
// function and so have no row here.
const char16_t* SpecialPathKey(UINT id) {
  switch (id) {
    case 1: return u"client.exec";
    case 2: return u"client.plugins";
    case 4: return u"client.scripts";
    case 5: return u"client.profile";
    case 7: return u"client.prefs";
    case 16: return u"client.styles";
    case 17: return u"rc.skins";
    case 18: return u"client.bookmarklet";
    case 19: return u"client.stylesheet";
    case 20: return u"rc.sounds";
    case 23: return u"client.smartinstaller";
    case 24: return u"si.information";
    case 25: return u"si.runonce";
    case 32: return u"user.setting.override";
    case 33: return u"si.client.update";
    case 35: return u"client.exec.path";
    case 36: return u"client.exec.name";
    case 40: return u"user.setting";
    case 41: return u"user.caches";
    case 48: return u"user.backup";
    case 49: return u"client.resources";
    case 50: return u"rc.langs";
    case 51: return u"user.setting.client";
    case 52: return u"user.setting.modules";
    default: return nullptr;
  }
}

}  // namespace

LegacyClient::LegacyClient(LegacyHost* host) : host_(host) {
  // Looked up once and kept, so the property service has to exist before the client is made.
  // SetHomePage answers E_FAIL when it did not.
  properties_ = ServiceByName<YzIPropertyService>("PropertyService");
}

LegacyClient::~LegacyClient() {
  // Comes before the pointers are cleared, so whatever the release calls back still finds them
  // set.
  ReleaseListenersAndActions();
  *self_ = nullptr;
  host_ = nullptr;
}

// The return value says whether the id is in the table, not whether an interface was delivered. A
// listed module that is missing gives true with a null object, so callers have to test the object
// as well.
bool LegacyClient::GetModuleInterface(REFIID iid, void** object) {
  if (!object) return false;
  for (const ModuleRow& row : kModuleRows) {
    if (row.iid != iid) continue;
    if (!row.module) {
      QueryInterface(iid, object);
      return true;
    }
    *object = nullptr;
    UnknownPtr module = UnknownPtr::FromHolder(GetPluginHolder(row.module));
    if (module) module->QueryInterface(iid, object);
    return true;
  }
  *object = nullptr;
  return false;
}

// For an id it does not know, this returns false and leaves the object untouched, whereas
// GetModuleInterface clears it. Callers must look at the return value before they read the object.
bool LegacyClient::CreateInstance(REFIID iid, void** object) {
  if (!object) return false;
  if (iid == IID_YIThreadPool) {
    UnknownPtr module = UnknownPtr::FromHolder(GetPluginHolder("threadmanager.yx"));
    ComPtr<YIThreadManager> manager;
    // The three tests cover a missing plug-in, a refused interface and a success code that came
    // with a null pointer.
    if (!module || FAILED(module->QueryInterface(IID_YIThreadManager, manager.PutVoid())) || !manager) return false;
    return manager->CreateInstance(iid, object);
  }
  if (iid == tw::GuidFromText("892755CD-B938-4E43-8BFF-8FC14875B7FA")) *object = YRegularExpression::CreateInstance();
  else if (iid == tw::GuidFromText("C7FB4A4A-1381-4EEC-8A25-0C6D7E91FD83")) *object = YValue::CreateInstance();
  else if (iid == tw::GuidFromText("CD3FA04D-C940-4D03-962D-D3E9B773DEAA")) *object = YValueArray::CreateInstance();
  else if (iid == tw::GuidFromText("480D6CDB-BBB0-4579-AA26-B84ECB24559E")) *object = YValueMap::CreateInstance();
  else if (iid == tw::GuidFromText("40BC153A-CF9A-4D20-943F-F51C77C86A3B")) *object = YCharPtrArray::CreateInstance();
  else return false;
  return true;
}

std::u16string LegacyClient::ReadText(const char16_t* key) { return ReadSettingText(properties_.Get(), key); }

bool LegacyClient::ReadBoolSetting(const char16_t* key) { return ReadSettingFlag(properties_.Get(), key, false); }

int LegacyClient::ReadIntSetting(const char16_t* key) {
  const std::u16string text = ReadText(key);
  if (text.empty()) return 0;
  // The conversion sets errno on overflow but does not clear it, so an old ERANGE would spoil a
  // good value. The text 99999999999 does not fit 32 bits and gives 0; 250 gives 250.
  errno = 0;
  const long value = tw::WideToLong32(text.c_str(), nullptr, 10);
  return errno == ERANGE ? 0 : int(value);
}

bool LegacyClient::IsNewWindowWhenNavigationLock() {
  return ReadBoolSetting(u"client.ClientSetting-NewWindowWhenNavigationLock");
}
bool LegacyClient::IsClosingNavigationLockWindowEnabled() {
  return ReadBoolSetting(u"client.ClientSetting-EnableClosingNavigationLockWindow");
}
bool LegacyClient::IsBookmarkMenuOpenNewWindow() {
  return ReadBoolSetting(u"client.ClientSetting-BookmarkMenuOpenNewWindow");
}
bool LegacyClient::IsBookmarkMenuActivateNewWindow() {
  return ReadBoolSetting(u"client.ClientSetting-BookmarkMenuActivateNewWindow");
}
bool LegacyClient::IsBookmarkMenuShowOpenThisFolder() {
  return ReadBoolSetting(u"client.ClientSetting-BookmarkMenuShowOpenThisFolder");
}
int LegacyClient::GetMaxMenuLength() { return ReadIntSetting(u"client.ClientSetting-MaxMenuLength"); }
int LegacyClient::GetMenuDisplayMethod() { return ReadBoolSetting(u"client.ClientSetting-MenuDisplayMethod") ? 1 : 0; }
int LegacyClient::GetMaxMenuItems() { return ReadBoolSetting(u"client.ClientSetting-MaxMenuItems") ? 1 : 0; }
bool LegacyClient::IsScriptEnabled() { return ReadBoolSetting(u"client.ClientSetting-EnableScript"); }
bool LegacyClient::IsShowBorderWhenClassic() { return ReadBoolSetting(u"client.ClientSetting-ShowBorderWhenClassic"); }
bool LegacyClient::IsFaviconEnabled() { return ReadBoolSetting(u"client.ClientSetting-EnableFavicon"); }

// The text is a fresh copy that belongs to the caller, as with the two getters below. A null
// pointer is ignored.
void LegacyClient::GetUserAgent(WCHAR** text) {
  if (text) *text = CopyStringToYyxAlloc(ReadText(u"app.ver.useragent"));
}
void LegacyClient::GetHomePage(WCHAR** text) {
  if (text) *text = CopyStringToYyxAlloc(ReadText(u"client.ClientSetting-HomePage"));
}
void LegacyClient::GetStyleName(WCHAR** text) {
  if (text) *text = CopyStringToYyxAlloc(host_ ? host_->StyleName() : std::u16string());
}

HWND LegacyClient::GetMainWindow() { return host_ ? host_->MainWindow() : nullptr; }

HINSTANCE LegacyClient::GetModuleInstance() {
  // Without a main window the call fails on the null handle and returns 0, so the result is a null
  // instance.
  return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(GetMainWindow(), GWLP_HINSTANCE));
}

YIPlugin* LegacyClient::FindPlugin(const WCHAR* name) { return host_ && name ? host_->FindPlugin(name) : nullptr; }
int LegacyClient::GetPluginCount() { return host_ ? host_->GetPluginCount() : 0; }
YIPlugin* LegacyClient::GetPlugin(int index) { return host_ ? host_->GetPlugin(index) : nullptr; }

bool LegacyClient::GetSpecialPath(UINT id, WCHAR** path) {
  if (!path) return false;
  switch (id) {
    case 3: {
      const std::u16string skins = DirectoryPath(u"rc.skins.default");
      // Asking for id 3 also changes state: the default skin folder is stored as rc.skins.current,
      // and later reads of that key see it.
      if (auto directories = ServiceByName<YzIDirectoryService>("DirectoryService"))
        directories->SetPath(u"rc.skins.current", skins.c_str());
      *path = SpecialPathBlock(skins);
      return true;
    }
    case 6: case 9: case 21: case 22:
      // These four ids take the route of id 50 and so all end at the key rc.langs.
      return GetSpecialPath(50, path);
    case 8:
      *path = SpecialPathBlock(DirectoryPath(u"rc.skins.default") + u"widget\\");
      return true;
    case 34:
      return true;
    case 37: case 38: case 39:
      YyxGetSpecialPath(id, path);
      return true;
    default:
      break;
  }
  const char16_t* key = SpecialPathKey(id);
  if (!key) return false;
  const std::u16string folder = DirectoryPath(key);
  // The cache and backup folders are created on request, missing parents included. The result is
  // not looked at, because a folder that already exists is reported as an error too.
  if ((id == 41 || id == 48) && !folder.empty()) SHCreateDirectory(nullptr, folder.c_str());
  *path = SpecialPathBlock(folder);
  return true;
}

bool LegacyClient::SetTimer(YyxClientCallback callback, void* argument, DWORD delay) {
  // The leading colons select the Win32 function; without them the name would mean this member.
  // With a null window the system picks the id, which KillTimer needs later.
  if (!g_timerId) g_timerId = ::SetTimer(nullptr, 0, kTimerTickMs, &TimerTick);
  // Even a delay of 0 waits for a tick, so the callback does not run inside this call. Delays have
  // to stay within 2^31 ms, about 24.8 days, or the signed distance in TimerTick counts them as
  // already due.
  g_timers.push_back({callback, argument, GetTickCount() + delay});
  return true;
}

void LegacyClient::ExecInMainThread(YyxClientCallback callback, void* argument) {
  // The task holds copies of the two pointers and not the client. The argument must stay valid
  // until the task has run, and the caller is not told if nothing could be posted.
  ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeLegacyTask([callback, argument] { callback(argument); }));
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (task && tasks) tasks->PostTask(task.Get(), u"ExecInMainThread", 0);
}

int LegacyClient::StringToId(const WCHAR* text) {
  YStringIdManager* ids = YyxGetStringIdManager();
  return ids ? ids->StringToId(text) : 0;
}

void LegacyClient::IdToString(int id, WCHAR** text) {
  if (!text) return;
  YStringIdManager* ids = YyxGetStringIdManager();
  // An unknown id or a missing table gives an empty text, not null. A text that is found is
  // copied, so the caller does not hold the table's own.
  const WCHAR* found = ids ? ids->IdToString(id) : nullptr;
  *text = CopyStringToYyxAlloc(found ? found : u"");
}

HRESULT LegacyClient::SetHomePage(const WCHAR* address) {
  if (!properties_) return E_FAIL;
  // A null address clears the home page by storing an empty text.
  return properties_->SetValue(u"client.ClientSetting-HomePage", address ? address : u"");
}

bool LegacyClient::PreTranslateMessage(MSG* message) { return host_ && message && host_->PreTranslateMessage(*message); }
int LegacyClient::GetMessageIdCount() { return int(std::size(kMessageIds)); }
UINT LegacyClient::GetMessageIdAt(int index) {
  // Valid indexes run from 0 to 13; others, negative ones included, give 0.
  return index >= 0 && std::size_t(index) < std::size(kMessageIds) ? kMessageIds[index] : 0;
}
// The pairs form a queue: this adds at the back and PopPair takes from the front. After (1, 2) and
// (3, 4) are pushed, the first pop gives (1, 2).
void LegacyClient::PushPair(int first, int second) { pairs_.emplace_back(first, second); }
void LegacyClient::PopPair(int* first, int* second) {
  // An empty queue gives (0, 0), which looks the same as a stored pair of zeros. A null output is
  // skipped, but the pair is removed all the same.
  std::pair<int, int> pair{0, 0};
  if (!pairs_.empty()) {
    pair = pairs_.front();
    pairs_.pop_front();
  }
  if (first) *first = pair.first;
  if (second) *second = pair.second;
}
void LegacyClient::RemovePair(int first, int second) {
  for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
    if (it->first == first && it->second == second) {
      // Only the oldest equal pair goes; later duplicates stay. The return has to follow at once,
      // because erase invalidates the iterator.
      pairs_.erase(it);
      return;
    }
  }
}

// Memory comes straight from the C heap, uninitialised, and is null when none is left. It has to
// go back through Free or DebugFree, not through the release function of another allocator.
void* LegacyClient::Alloc(SIZE_T size) { return std::malloc(size); }
void LegacyClient::Free(void* block) { std::free(block); }
// The two extra arguments are ignored, so debug and plain blocks are interchangeable.
void* LegacyClient::DebugAlloc(SIZE_T size, const WCHAR*, int) { return std::malloc(size); }
void LegacyClient::DebugFree(void* block) { std::free(block); }
