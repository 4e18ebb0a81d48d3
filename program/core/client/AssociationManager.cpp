#include "AssociationManager.h"

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ClientSettings.h"
#include "ClientShortcuts.h"
#include "ServiceParts.h"
#include "core_library/FileVersionInfo.h"
#include "core_library/HResultGuard.h"
#include "core_library/SystemInfo.h"
#include "core_library/ShellHelpers.h"
#include "core_library/YzIAssociationManager.h"
#include "core_library/YzIPlugin.h"
#include "platform/com/object.h"
#include "platform/kernel/atom.h"
#include "platform/kernel/module.h"
#include "platform/kernel/object.h"
#include "platform/kernel/path.h"
#include "platform/kernel/sync.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace client {

namespace {

constexpr char16_t kProgId[] = u"Tarnwick5";
constexpr char16_t kResultEvent[] = u"Result.IsDefaultBrowser.Ombrix";
constexpr char16_t kNotifyEvent[] = u"Notify.IsDefaultBrowser.Ombrix";
constexpr char16_t kSettingHelper[] = u"OmbrixSettingHelper.exe";

// Starts the host program hidden with one switch; nothing waits for it.
HRESULT StartHostHidden(const char16_t* switchText) {
  const std::u16string program = DirectoryPath(u"client.exec.path");
  if (program.empty()) return E_FAIL;
  return ShellExecuteOpen(nullptr, program.c_str(), switchText, nullptr, SW_HIDE) ? S_OK : E_FAIL;
}

// An event handle closed when it goes.
class EventHandle {
 public:
  explicit EventHandle(HANDLE handle) : handle_(handle) {}
  ~EventHandle() {
    if (handle_) CloseHandle(handle_);
  }
  EventHandle(const EventHandle&) = delete;
  EventHandle& operator=(const EventHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The listener's face is the manager's own: its first operation is OnEvent. IUnknown is the
// plug-in's face.
// One registration text in the user's interface language.
struct RegistrationText {
  const char16_t* key;
  const char16_t* japanese;
  const char16_t* chinese;
  const char16_t* other;
};

constexpr RegistrationText kRegistrationTexts[] = {
    {u"Description", u"Web ページを閲覧します", u"浏览网页", u"Browses the web"},
    {u"OpenWith", u"Tarnwick で開く", u"使用 Tarnwick 打开", u"Open with Tarnwick"},
    {u"Open", u"開く", u"打开", u"Open"},
    {u"OpenNewSession", u"新しいセッションで開く", u"在新会话中打开", u"Open in a new session"},
    {u"OpenSafeMode", u"セーフモードで開く", u"以安全模式打开", u"Open in safe mode"},
    {u"AppLocalizedString", u"Tarnwick 6", u"Tarnwick 6", u"Tarnwick 6"},
    {u"AppLocalizedStringNoVersion", u"Tarnwick", u"Tarnwick", u"Tarnwick"},
};
// The second table's names are one text in every language of its columns.
constexpr RegistrationText kRegistrationTexts2[] = {
    {u"AppLocalizedString2", u"Tarnwick 6", u"Tarnwick 6", u"Tarnwick 6"},
    {u"AppLocalizedStringNoVersion2", u"Tarnwick", u"Tarnwick", u"Tarnwick"},
};

std::u16string RegistrationTextFor(const char16_t* key) {
  const LANGID language = GetUiLanguageId();
  for (std::span<const RegistrationText> table :
       {std::span<const RegistrationText>(kRegistrationTexts), std::span<const RegistrationText>(kRegistrationTexts2)}) {
    for (const RegistrationText& row : table) {
      if (std::u16string_view(row.key) != key) continue;
      if (language == 1041) return row.japanese;
      if (language == 2052 || language == 4100) return row.chinese;
      return row.other;
    }
  }
  return key;
}

class AssociationManager final
    : public tw::ComObject<AssociationManager, CorePluginPart,
                           tw::AlsoAnswers<YzIAssociationManager, tw::kInterfaceId<YzIEventListener>>, YzIRunnablePlugin> {
 public:
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override { return eventId && event ? S_FALSE : E_INVALIDARG; }
  STDMETHODIMP Reserved() override { return E_NOTIMPL; }

  STDMETHODIMP IsDefaultBrowser(bool* isDefault) override {
    return GuardHResult([&]() -> HRESULT {
      auto properties = ServiceByName<YzIPropertyService>("PropertyService");
      if (!ServiceByName<IUnknown>("DirectoryService") || !properties) return E_FAIL;
      const std::u16string helper = DirectoryPath(u"client.exec") + kSettingHelper;
      if (!PathFileExistsW(helper.c_str())) return E_FAIL;
      SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      EventHandle result(CreateEventW(&inherit, TRUE, FALSE, kResultEvent));
      EventHandle notify(CreateEventW(&inherit, TRUE, FALSE, kNotifyEvent));
      if (!result.get() || !notify.get()) return E_FAIL;
      // The names are fixed: an existing event opens with the state a helper of an earlier call
      // that timed out, or another of the user's processes, left in it. Only this call's answer
      // may count.
      ResetEvent(result.get());
      ResetEvent(notify.get());
      const std::u16string assoc = ReadSettingText(properties.Get(), u"app.product.name") + u" for Windows";
      const std::array<std::u16string, 5> values = {kProgId, DirectoryPath(u"client.exec.path"), kResultEvent, kNotifyEvent,
                                                    assoc};
      std::array<ATOM, 5> atoms{};
      for (std::size_t i = 0; i < values.size(); ++i) atoms[i] = GlobalAddAtomW(values[i].c_str());
      const std::u16string parameters =
          tw::WideFormat(u"/IsDefaultBrowser /ATOM=ProgID=%d,AppPath=%d,ResultEventID=%d,NotifyEventID=%d,AssocAppName=%d,",
                         int(atoms[0]), int(atoms[1]), int(atoms[2]), int(atoms[3]), int(atoms[4]));
      ResetEvent(result.get());
      ResetEvent(notify.get());
      if (!ShellExecuteOpen(nullptr, helper.c_str(), parameters.c_str(), nullptr, SW_SHOW)) {
        // The helper owns the atoms only once it runs.
        for (ATOM atom : atoms)
          if (atom) GlobalDeleteAtom(atom);
        return E_FAIL;
      }
      if (WaitForSingleObject(notify.get(), kDefaultBrowserAnswerMs) != WAIT_OBJECT_0) return E_FAIL;
      const bool answer = WaitForSingleObject(result.get(), 0) == WAIT_OBJECT_0;
      if (isDefault) *isDefault = answer;
      return S_OK;
    });
  }

  STDMETHODIMP SetDefaultBrowser(bool set) override {
    return StartHostHidden(set ? u"/SetAsDefaultBrowser" : u"/RevertDefaultBrowser");
  }
  STDMETHODIMP RegisterProgID(bool registerId) override {
    return StartHostHidden(registerId ? u"/RegisterProgID" : u"/UnRegisterProgID");
  }
  STDMETHODIMP IsPinnedToTaskbar(bool* pinned) override {
    return GuardHResult([&] {
      const bool found = !FindPinnedShortcut(DirectoryPath(u"client.exec.path")).empty();
      if (pinned) *pinned = found;
      return found ? S_OK : E_FAIL;
    });
  }
  STDMETHODIMP PinToTaskbar(bool pin) override {
    if (pin) return StartHostHidden(u"/PinToTaskbar");
    return GuardHResult([&] {
      const std::u16string shortcut = FindPinnedShortcut(DirectoryPath(u"client.exec.path"));
      return ShellExecuteW(nullptr, u"taskbarunpin", shortcut.c_str(), nullptr, nullptr, SW_SHOW) >
                     reinterpret_cast<HINSTANCE>(32)
                 ? S_OK
                 : E_FAIL;
    });
  }

  STDMETHODIMP Run(YzIStringDictionary*, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetGUID(YzIString** guid) override { return HandOutText(guid, u"{34C2A1AA-F9D5-48EB-9C2B-2470B1CDD5E1}"); }

 private:
  ~AssociationManager() override = default;
};

}  // namespace

void RegisterWithSettingHelper(const char16_t* operation) {
  WCHAR program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const FileVersionInfo version(program);
  WCHAR folder[MAX_PATH] = {};
  tw::WideFormatTo(folder, MAX_PATH, u"%s", program);
  PathRemoveFileSpecW(folder);
  WCHAR helper[MAX_PATH] = {};
  PathCombineW(helper, folder, kSettingHelper);
  std::u16string company = version.GetCompanyName();
  while (!company.empty() && company.back() == u'.') company.pop_back();
  const std::u16string product = version.GetProductName();
  const std::pair<const char16_t*, std::u16string> values[] = {
      {u"ProgID", kProgId},
      {u"AppPath", program},
      {u"Company", company},
      {u"App", product},
      {u"Description", RegistrationTextFor(u"Description")},
      {u"OpenWith", RegistrationTextFor(u"OpenWith")},
      {u"Open", RegistrationTextFor(u"Open")},
      {u"OpenNewSession", RegistrationTextFor(u"OpenNewSession")},
      {u"OpenSafeMode", RegistrationTextFor(u"OpenSafeMode")},
      {u"AppUserModelID", u"Ombrix.Tarnwick5.Default"},
      {u"AppLocalizedString", RegistrationTextFor(u"AppLocalizedString")},
      {u"AppLocalizedStringNoVersion", RegistrationTextFor(u"AppLocalizedStringNoVersion")},
      {u"AppLocalizedString2", RegistrationTextFor(u"AppLocalizedString2")},
      {u"AppLocalizedStringNoVersion2", RegistrationTextFor(u"AppLocalizedStringNoVersion2")},
      {u"AssocAppName", product + u" for Windows"},
  };
  std::u16string parameters = u"/" + std::u16string(operation) + u" /ATOM=";
  std::vector<ATOM> atoms;
  for (const auto& [key, value] : values) {
    const ATOM atom = GlobalAddAtomW(value.c_str());
    if (!atom) continue;
    atoms.push_back(atom);
    parameters += tw::WideFormat(u"%s=%lu,", key, (unsigned long)atom);
  }
  if (!RunProgramElevatedAndWait(nullptr, helper, parameters.c_str(), nullptr, SW_SHOW, true, true, INFINITE))
    for (ATOM atom : atoms) GlobalDeleteAtom(atom);
}

}  // namespace client

IUnknown* CreateAssociationManager() {
  return static_cast<YzIPlugin*>(client::AssociationManager::Make().Detach());
}
