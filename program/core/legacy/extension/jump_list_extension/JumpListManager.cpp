#include "extension/jump_list_extension/JumpListManager.h"

#include <algorithm>
#include <new>

#include "base/LegacyBrowserHelpers.h"
#include "core_library/FileProperties.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ShellHelpers.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueFunctions.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzITabModel.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "ombrixlib/YIClientSettingReader.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxLoadString.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/time.h"
#include "platform/root.h"
#include "platform/shell.h"
#include "platform/shell/shelllink.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kModuleGuid[] = u"{7EF7C0FB-157A-49fe-8CFB-1DD9D1272932}";
constexpr char16_t kSection[] = u"JumpListExtension";
constexpr DWORD kThrottleMs = 1000;
// A shell link's arguments are compared in buffers of this size.
constexpr int kArgumentRoom = 260;

// The tick of the last throttle mark, 0 for none; shared by every module object, as the
// task bar's list is one per process.
DWORD g_throttleMark = 0;
const bool throttleReset = (tw::RegisterPlatformResetHandler([] { g_throttleMark = 0; }), true);

bool HasJumpLists() {
  return YMisc::IsWinNT() && (YMisc::IsWinVerEqual(6, 1) || YMisc::IsWinVerUpper(6, 1));
}

template <class T>
tw::ComRef<T> CreateShellObject(REFCLSID clsid, HRESULT* result) {
  T* object = nullptr;
  *result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, tw::InterfaceIdOf<T>(),
                             reinterpret_cast<void**>(&object));
  if (FAILED(*result)) return {};
  return tw::ComRef<T>::Adopt(object);
}

tw::ComRef<IObjectArray> AsArray(IObjectCollection* collection) {
  IObjectArray* array = nullptr;
  if (FAILED(collection->QueryInterface(tw::InterfaceIdOf<IObjectArray>(), reinterpret_cast<void**>(&array))))
    return {};
  return tw::ComRef<IObjectArray>::Adopt(array);
}

std::u16string Arguments(IShellLinkW* link) {
  WCHAR text[kArgumentRoom] = {};
  if (FAILED(link->GetArguments(text, kArgumentRoom))) return {};
  return text;
}

// Whether one of the destinations the user removed is a link with these arguments.
bool UserRemoved(IObjectArray* removed, const std::u16string& arguments) {
  UINT count = 0;
  if (!removed || FAILED(removed->GetCount(&count))) return false;
  for (UINT i = 0; i < count; ++i) {
    IShellLinkW* link = nullptr;
    if (FAILED(removed->GetAt(i, IID_IShellLinkW, reinterpret_cast<void**>(&link))) || !link) continue;
    const bool same = tw::WideCompareNoCase(Arguments(link), arguments) == 0;
    link->Release();
    if (same) return true;
  }
  return false;
}

std::u16string PageIconPath() {
  YString found;
  if (!YMisc::IsFileExistInFolder(3, 8, u"page.ico", found)) return {};
  return found.c_str();
}

// A recently closed entry's text: saved tabs are dictionaries of value objects.
std::u16string EntryText(IUnknown* entry, LPCWSTR key) {
  if (auto texts = UnknownPtr(entry).As<YzIStringDictionary>()) return ParameterText(texts.Get(), key);
  auto values = UnknownPtr(entry).As<YzIDictionary>();
  UnknownPtr value;
  if (!values || FAILED(values->GetValue(key, value.Put())) || !value) return {};
  if (auto text = value.As<YzIString>()) return GetStdStringFromInterface(text.Get(), u"");
  if (auto variant = value.As<YzIVariant>()) {
    const CStringW text = VariantToStringOrDefault(variant.Get(), CStringW());
    return std::u16string(text.GetString(), text.GetLength());
  }
  return {};
}

std::u16string EventText(YzIEvent* event, LPCWSTR key) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  return ParameterText(parameters.Get(), key);
}

// The action that switches the jump list on and off. Holds a reference of its module, so
// that the module outlives every action the action module keeps.
class EnableJumpListActionData final : public YActionData {
 public:
  explicit EnableJumpListActionData(JumpListManager* module) : module_(module) {
    module_->AddRef();
    if (YStringIdManager* ids = YyxGetStringIdManager()) id_ = UINT(ids->StringToId(u"EnableJumpListAction"));
  }
  bool STDMETHODCALLTYPE Execute() override {
    module_->ToggleJumpList();
    return true;
  }
  void STDMETHODCALLTYPE OnUpdateUI(YICmdUI* commandUI) override {
    if (commandUI) commandUI->SetCheck(module_->IsJumpListEnabled() ? 1 : 0);
  }
  UINT STDMETHODCALLTYPE GetActionId() override { return id_; }
  void STDMETHODCALLTYPE GetActionName(WCHAR** text) override {
    if (text) *text = CopyStringToYyxAlloc(YyxLoadString(u"JumpListExtension.ini", u"ActionEnableJumpListName").c_str());
  }
  void STDMETHODCALLTYPE GetActionDescription(WCHAR** text) override {
    if (text)
      *text =
          CopyStringToYyxAlloc(YyxLoadString(u"JumpListExtension.ini", u"ActionEnableJumpListDescription").c_str());
  }

 private:
  ~EnableJumpListActionData() override { module_->Release(); }

  JumpListManager* module_;
  UINT id_ = 0;
};

}  // namespace

// One listener of the module's events; which handler it serves follows the event's name.
class JumpListListener final : public tw::ComObject<JumpListListener, YzIEventListener> {
 public:
  explicit JumpListListener(JumpListManager* module) : module_(module) {}

  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override {
    if (!module_ || !eventId) return S_OK;
    const std::u16string name(eventId);
    if (name == u"Option.Changed") module_->OnOptionChanged();
    else if (name == u"HistoryManager.Update" || name == u"HistoryManager.Clear")
      module_->OnHistoryChanged(EventText(event, u"timing"));
    else if (name == u"TabManager.Changed")
      module_->OnTabManagerChanged(EventText(event, u"timing"), EventText(event, u"event"));
    else if (name == u"Client.Initialized") module_->OnClientInitialized();
    return S_OK;
  }
  void CutOff() { module_ = nullptr; }

 private:
  JumpListManager* module_;  // borrowed: the module cuts it off as it goes
};

JumpListManager::JumpListManager()
    : LegacyModule(kModuleGuid),
      subscriptions_(ComPtr<EventSubscriptions>(EventSubscriptions::Make())) {
  if (HasJumpLists()) {
    // The client's path of the program, as its path id 35 gives it.
    ServiceTextLookup program;
    program.InitAndLookup(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"client.exec.path");
    if (SUCCEEDED(program.GetResult())) programPath_ = program.GetText().GetString();
  }
  for (auto& listener : listeners_) listener = JumpListListener::Make(this);
  if (!subscriptions_) return;
  subscriptions_->Add(u"Option.Changed", listeners_[0].Get(), 0);
  subscriptions_->Add(u"HistoryManager.Update", listeners_[0].Get(), 0);
  subscriptions_->Add(u"HistoryManager.Clear", listeners_[0].Get(), 0);
  subscriptions_->Add(u"TabManager.Changed", listeners_[1].Get(), 0);
  subscriptions_->Add(u"Client.Initialized", listeners_[2].Get(), 0);
}

JumpListManager::~JumpListManager() {
  for (auto& listener : listeners_)
    if (listener) listener->CutOff();
  subscriptions_.Reset();
}

bool JumpListManager::InitializePlugin() {
  if (!HasJumpLists()) return true;
  graphics_ = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  if (auto profile = ClientModule<YIProfileSetting>()) {
    profile->SetSection(kSection);
    enableJumpList_ = profile->ReadBool(u"EnableJumpList", true);
    enableMostVisited_ = profile->ReadBool(u"EnableMostVisited", true);
    enableRecentlyClosed_ = profile->ReadBool(u"EnableRecentlyClosed", true);
    enableTasks_ = profile->ReadBool(u"EnableTasks", true);
  }
  if (auto settings = ClientModule<YIClientSettingReader>()) {
    WCHAR* id = nullptr;
    settings->GetString(9, &id);
    if (id) {
      appId_ = id;
      YyxFree(id);
    }
  }
  return true;
}

bool JumpListManager::FinalizePlugin() {
  if (!HasJumpLists()) return true;
  if (auto profile = ClientModule<YIProfileSetting>()) {
    profile->SetSection(kSection);
    profile->WriteBool(u"EnableJumpList", enableJumpList_);
    profile->WriteBool(u"EnableMostVisited", enableMostVisited_);
    profile->WriteBool(u"EnableRecentlyClosed", enableRecentlyClosed_);
    profile->WriteBool(u"EnableTasks", enableTasks_);
  }
  if (!enableJumpList_) DeleteList();
  return true;
}

HRESULT JumpListManager::Update(UINT flags) {
  if (!HasJumpLists() || !enableJumpList_) return S_OK;
  // Bursts of changes (a history update per page load) build the list once.
  const DWORD now = GetTickCount();
  if (g_throttleMark == 0) {
    g_throttleMark = now;
  } else if (now - g_throttleMark < kThrottleMs) {
    g_throttleMark = now;
    return S_OK;
  } else {
    g_throttleMark = 0;
  }

  HRESULT hr = S_OK;
  auto list = CreateShellObject<ICustomDestinationList>(CLSID_DestinationList, &hr);
  if (!list) return hr;
  if (hr = list->SetAppID(appId_.c_str()); FAILED(hr)) return hr;
  UINT slots = 0;
  IObjectArray* removedRaw = nullptr;
  list->BeginList(&slots, tw::InterfaceIdOf<IObjectArray>(), reinterpret_cast<void**>(&removedRaw));
  auto removed = tw::ComRef<IObjectArray>::Adopt(removedRaw);

  // A failing category leaves the others standing.
  if (enableMostVisited_) {
    const UINT limit = enableRecentlyClosed_ ? std::max<int>(int(slots) - 3, 1) : slots;
    AppendCategory(list.Get(), mostVisited_, (flags & 1) != 0, TranslateText(u"よくアクセスするサイト", __FILE__, __LINE__),
                   [&](IObjectCollection* collection) { return FillMostVisited(collection, limit, removed.Get()); });
  }
  if (enableRecentlyClosed_) {
    const UINT limit = enableMostVisited_ ? std::max<int>(int(slots) - 7, 1) : slots;
    AppendCategory(list.Get(), recentlyClosed_, (flags & 2) != 0, TranslateText(u"最近閉じたタブ", __FILE__, __LINE__),
                   [&](IObjectCollection* collection) { return FillRecentlyClosed(collection, limit, removed.Get()); });
  }
  if (enableTasks_) AddUserTasks(list.Get(), removed.Get());
  return list->CommitList();
}

template <class Fill>
HRESULT JumpListManager::AppendCategory(ICustomDestinationList* list, tw::ComRef<IObjectCollection>& cached,
                                        bool refill, LPCWSTR title, Fill fill) {
  if (cached && refill) cached.Reset();
  if (!cached) {
    HRESULT hr = S_OK;
    auto collection = CreateShellObject<IObjectCollection>(CLSID_EnumerableObjectCollection, &hr);
    if (!collection) return hr;
    if (hr = fill(collection.Get()); FAILED(hr)) return hr;
    cached = std::move(collection);
  }
  auto array = AsArray(cached.Get());
  if (!array) return E_NOINTERFACE;
  return list->AppendCategory(title, array.Get());
}

HRESULT JumpListManager::FillMostVisited(IObjectCollection* collection, UINT limit, IObjectArray* removed) {
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  if (!history) return E_FAIL;
  ComPtr<YzIStringArray> addresses;
  if (HRESULT hr = history->GetAll(addresses.Put()); FAILED(hr)) return hr;
  UINT count = 0;
  if (addresses) addresses->GetCount(&count);
  UINT counted = 0;
  for (UINT i = 0; i < count && counted < limit; ++i) {
    StringPtr text;
    if (FAILED(addresses->GetAt(i, text.Put()))) continue;
    const std::u16string address = GetStdStringFromInterface(text.Get(), u"");
    if (address.empty()) continue;
    ComPtr<YzIStringDictionary> entry;
    if (FAILED(history->Get(address.c_str(), entry.Put())) || !entry) continue;
    const Item item{QuotedUrlArgument(address.c_str()).GetString(), ParameterText(entry.Get(), u"name"),
                    FaviconPath(address), address};
    // One the user removed still takes its place, so that the list does not grow past it.
    if (SUCCEEDED(AddItem(collection, item, removed))) ++counted;
  }
  return S_OK;
}

HRESULT JumpListManager::FillRecentlyClosed(IObjectCollection* collection, UINT limit, IObjectArray* removed) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller) return S_OK;
  ComPtr<YzIArray> entries;
  if (FAILED(controller->GetRecentlyClosedList(entries.Put())) || !entries) return S_OK;
  UINT count = 0;
  entries->GetCount(&count);
  const UINT look = std::min(count, limit);
  for (UINT i = 0; i < look; ++i) {
    UnknownPtr entry;
    if (FAILED(entries->GetAt(i, entry.Put())) || !entry) continue;
    const std::u16string title = EntryText(entry.Get(), u"title");
    const std::u16string address = EntryText(entry.Get(), u"uri");
    if (address == u"about:blank") continue;
    AddItem(collection, Item{QuotedUrlArgument(address.c_str()).GetString(), title, FaviconPath(address), address},
            removed);
  }
  return S_OK;
}

HRESULT JumpListManager::AddUserTasks(ICustomDestinationList* list, IObjectArray* removed) {
  if (!tasks_) {
    HRESULT hr = S_OK;
    auto collection = CreateShellObject<IObjectCollection>(CLSID_EnumerableObjectCollection, &hr);
    if (!collection) return hr;
    AddItem(collection.Get(), Item{u"about:blank", TranslateText(u"新しいタブを開く", __FILE__, __LINE__), PageIconPath(), {}},
            removed);
    std::u16string fullScreenIcon;
    if (graphics_) {
      StringPtr path;
      if (SUCCEEDED(graphics_->GetResourcePath(u"skin://widget/module/FullScreen/FullScreen.ico", path.Put(), 0)))
        fullScreenIcon = GetStdStringFromInterface(path.Get(), u"");
    }
    AddItem(collection.Get(), Item{u"/fullscreen", TranslateText(u"フルスクリーン表示", __FILE__, __LINE__), fullScreenIcon, {}},
            removed);
    tasks_ = std::move(collection);
  }
  auto array = AsArray(tasks_.Get());
  if (!array) return E_NOINTERFACE;
  return list->AddUserTasks(array.Get());
}

HRESULT JumpListManager::AddItem(IObjectCollection* collection, const Item& item, IObjectArray* removed) {
  HRESULT hr = S_OK;
  auto link = CreateShellObject<IShellLinkW>(CLSID_ShellLink, &hr);
  if (!link) return hr;
  if (hr = link->SetPath(programPath_.c_str()); FAILED(hr)) return hr;
  if (!item.arguments.empty())
    if (hr = link->SetArguments(item.arguments.c_str()); FAILED(hr)) return hr;
  if (!item.iconPath.empty()) {
    std::u16string icon = item.iconPath;
    if (!PathFileExistsW(icon.c_str())) icon = PageIconPath();
    if (hr = link->SetIconLocation(icon.c_str(), 0); FAILED(hr)) return hr;
  }
  IPropertyStore* storeRaw = nullptr;
  if (hr = link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&storeRaw)); FAILED(hr)) return hr;
  auto store = tw::ComRef<IPropertyStore>::Adopt(storeRaw);
  if (!item.title.empty()) {
    PROPERTYKEY key{};
    if (hr = PSGetPropertyKeyFromNameDynamic(u"System.Title", &key); FAILED(hr)) return hr;
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_LPWSTR;
    value.pwszVal = const_cast<LPWSTR>(item.title.c_str());  // borrowed: the store copies it
    if (hr = store->SetValue(key, value); FAILED(hr)) return hr;
  }
  if (!item.description.empty())
    if (hr = link->SetDescription(item.description.c_str()); FAILED(hr)) return hr;
  if (hr = store->Commit(); FAILED(hr)) return hr;
  if (removed && UserRemoved(removed, Arguments(link.Get()))) return S_FALSE;
  return collection->AddObject(link.Get());
}

std::u16string JumpListManager::FaviconPath(const std::u16string& address) {
  if (!graphics_) return {};
  StringPtr path;
  if (FAILED(graphics_->GetResourcePath((u"favicon://" + address).c_str(), path.Put(), 0))) return {};
  return GetStdStringFromInterface(path.Get(), u"");
}

void JumpListManager::DeleteList() {
  HRESULT hr = S_OK;
  if (auto list = CreateShellObject<ICustomDestinationList>(CLSID_DestinationList, &hr))
    list->DeleteList(appId_.c_str());
}

bool JumpListManager::IsEventEnabled(REFGUID eventId) {
  return HasJumpLists() && eventId == __uuidof(YIJumpListRefreshSink);
}

YIActionData2* JumpListManager::CreateAction(int) {
  auto* action = new (std::nothrow) EnableJumpListActionData(this);
  if (!action) return nullptr;
  action->AddRef();
  return action;
}

void JumpListManager::ToggleJumpList() {
  enableJumpList_ = !enableJumpList_;
  DeleteList();
  if (enableJumpList_) Update(3);
}

void JumpListManager::OnOptionChanged() {
  bool enabled = false;
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    StringPtr value;
    if (SUCCEEDED(properties->GetValue(u"client.JumpListExtension-EnableJumpList", value.Put())) && value)
      enabled = GetStdStringFromInterface(value.Get(), u"") == u"true";
  }
  if (enabled == enableJumpList_) return;
  enableJumpList_ = enabled;
  DeleteList();
  if (enableJumpList_) Update(3);
}

void JumpListManager::OnHistoryChanged(const std::u16string& timing) {
  if (timing == u"after") Update(1);
}

void JumpListManager::OnTabManagerChanged(const std::u16string& timing, const std::u16string& event) {
  if (timing == u"after" && event == u"DeleteTab") Update(2);
}

void JumpListManager::OnClientInitialized() { Update(2); }
