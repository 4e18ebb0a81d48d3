/*
 * Listens to the account events and turns each into store calls, dialogs and follow-up events.
 * Commands enter through OnAccountCommand, and both the login dialog and the new-account path end
 * in Login, which signs in at the store and starts the first sync. A logout may span two events:
 * Logout starts a last sync and sets logoutPending_, and OnPassSyncDone finishes it. The wizard
 * and the calls from pages run as delayed tasks, so the event that asked for them returns first.
 * Automatic sync is one repeating task, cancelled and posted anew whenever its settings change.
 */
#include "OmbrixPass.h"

#include "BookmarkDialogRequests.h"
#include "NewOnlineAccountDialog.h"
#include "NewOnlineAccountWizard.h"
#include "OnlineSyncAccountDialog.h"
#include "OnlineSyncLoginDialog.h"
#include "OnlineSyncMethodDialog.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/CallableAdapters.h"
#include "core_library/FunctionTask.h"
#include "core_library/InputBox.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzITaskService.h"
#include "platform/utf16.h"

#include <algorithm>

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "OmbrixPassPlugin", __LINE__)

constexpr char16_t kNoSavePassword[] = u"client.BookmarkV3-Pass3NoSavePassword";
constexpr char16_t kUserName[] = u"client.BookmarkV3-Pass3UserName";
constexpr char16_t kUseBookmark[] = u"client.OmbrixPass-UseOmbrixBookmark";
constexpr char16_t kUseConnect[] = u"client.OmbrixPass-UseOmbrixConnect";
constexpr char16_t kMethodOnLogin[] = u"client.OmbrixPass-BookmarkSyncMethodOnLogin";
constexpr char16_t kAutoUpdate[] = u"client.OnlineBookmark-AutoUpdate";
constexpr char16_t kAutoUpdateInterval[] = u"client.OnlineBookmark-AutoUpdateInterval";
constexpr char16_t kAutoSyncTask[] = u"OmbrixPass.AutoSync";
constexpr char16_t kFirstSyncTask[] = u"OmbrixPass.FirstSync";
constexpr char16_t kInitAccountTask[] = u"OmbrixPass.InitAccount";
constexpr char16_t kPrivateApi[] = u"BrowserExternalAPI.ombrixPrivateAPI";
// The shortest period of the automatic sync: a shorter one would start syncs back to back.
constexpr unsigned kShortestAutoSyncPeriod = 60000;
// The same value as IDYES, the answer a MB_YESNO box gives for Yes; any other answer counts as a
// refusal.
constexpr int kYes = 6;

ComPtr<YzIBookmarkManagerV3> Store() { return PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3"); }
ComPtr<YzIPropertyService> Properties() { return ServiceByName<YzIPropertyService>("PropertyService"); }

// Without parameters the event still carries an empty dictionary, so FireEvent gets a valid
// pointer. That dictionary is created up front because it has to live until the call returns. With
// no event service the event is dropped silently, which is why several handlers check for the
// service first.
void Fire(const char16_t* name, YzIStringDictionary* parameters = nullptr) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto empty = YziStringDictionary::Create();
  if (!parameters) parameters = empty.Get();
  if (events && parameters) events->FireEvent(name, u"", parameters, false, false, nullptr);
}

// Without a property service the value is dropped and the caller isn't told; paths that depend on
// the write check Properties() beforehand.
void SetSetting(const char16_t* key, const std::u16string& value) {
  if (auto properties = Properties()) properties->SetValue(key, value.c_str());
}

// With no store, or no error text from it, the facade is asked for the message of an empty error
// code. Call it right after the failed operation, before another store call can replace
// "lasterror".
std::u16string LastErrorMessage(YzIBookmarkManagerV3* store) {
  ComPtr<YzIString> error;
  if (store) store->GetStatus(u"lasterror", error.Put());
  return BookmarkFacadeV3::GetAccountErrorMessage(GetStdStringFromInterface(error.Get(), {}));
}

int Box(const std::u16string& text, UINT type, const std::u16string& caption) {
  return ShowMessageBox(text.c_str(), type, 0, caption.c_str(), 0, nullptr);
}

// Gives an empty string for a null event, a failed call or an absent dictionary, so callers can't
// tell these cases from an empty parameter.
std::u16string EventParameter(YzIEvent* event, const char16_t* key) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return {};
  return ParameterText(parameters.Get(), key);
}

// The period of the automatic sync from the settings: 0 when missing or not an unsigned number.
unsigned AutoSyncInterval() {
  const std::u16string text = ReadSettingText(Properties().Get(), kAutoUpdateInterval);
  // The largest unsigned value, 4294967295, has ten digits, so longer texts are refused before the
  // loop. Ten digits can't overflow the 64-bit sum: "4294967296" is added up correctly and then
  // turned into 0 by the last line, while "60000" gives 60000 and "-5" gives 0 at its first
  // character.
  if (text.empty() || text.size() > 10) return 0;
  unsigned long long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + unsigned(c - u'0');
  }
  return value > 0xFFFFFFFFull ? 0 : unsigned(value);
}

}  // namespace

// The task and the listeners capture the bare this and hold no reference to the plug-in; the
// destructor has to cancel and remove them. Without a subscriptions object the plug-in exists but
// reacts to nothing.
OmbrixPass::OmbrixPass() : subscriptions_(EventSubscriptions::Make()) {
  autoSyncTask_ = ComPtr<YzITask>::Adopt(MakeTask([this] { AutoSyncTick(); }));
  if (!subscriptions_) return;
  auto add = [this](const char16_t* name, EventListenerFunction function) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener(std::move(function)));
    if (listener) subscriptions_->Add(name, listener.Get(), 0);
  };
  add(u"Option.Changed", [this](LPCWSTR, YzIEvent*) { return OnOptionChanged(); });
  add(u"OmbrixPass.SyncStart", [this](LPCWSTR, YzIEvent*) { return OnSyncStart(); });
  // One listener body serves seven events and tells them apart by the event name it is handed. A
  // null name becomes an empty one, which matches no command.
  auto account = [this](LPCWSTR id, YzIEvent* event) { return OnAccountCommand(id ? id : u"", event); };
  for (const char16_t* name : {u"OmbrixPass.LoginLogout", u"OmbrixPass.Login", u"OmbrixPass.Logout", u"OmbrixPass.NewAccount",
                               u"OmbrixPass.EditAccount", u"OmbrixPass.InitAccount", kPrivateApi})
    add(name, account);
  add(u"OmbrixPass.UseOmbrixConnect", [this](LPCWSTR, YzIEvent*) { return OnUseConnect(); });
  add(u"BookmarkManagerV3.PassSync", [this](LPCWSTR, YzIEvent* event) { return OnPassSyncDone(event); });
  add(u"OmbrixPass.ToggleAutoSync", [this](LPCWSTR, YzIEvent*) { return ToggleAutoSync(); });
}

// Tasks still waiting hold this, so they are cancelled by name before the members go. A task
// posted under a new name has to be added to this list, or it could run on a destroyed object.
OmbrixPass::~OmbrixPass() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    for (const char16_t* name : {kAutoSyncTask, kFirstSyncTask, kInitAccountTask, kPrivateApi}) tasks->CancelTask(name);
  }
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP OmbrixPass::GetGUID(YzIString** guid) { return HandOutText(guid, u"{70350481-6498-4BB8-80A1-CFCC7D6D7314}"); }

// Any failure gives an empty string. Callers compare with u"connected", so a missing store or a
// failed query reads as not connected.
std::u16string OmbrixPass::Status(const char16_t* key) const {
  auto store = Store();
  ComPtr<YzIString> value;
  if (!store || FAILED(store->GetStatus(key, value.Put()))) return {};
  return GetStdStringFromInterface(value.Get(), {});
}

// Signs in and starts the first sync with the given method. The choice about keeping the password
// is written before the store's login runs, so it is already in place then. The pending values are
// reset only on success; after a failure they stay for the next attempt.
HRESULT OmbrixPass::Login(const std::u16string& user, const std::u16string& password, bool doNotSave,
                          const std::u16string& method) {
  auto store = Store();
  if (!store) return E_FAIL;
  SetSetting(kNoSavePassword, doNotSave ? u"true" : u"false");
  if (FAILED(store->Login(user.c_str(), password.c_str()))) {
    Box(std::u16string(TR(u"ログインに失敗しました。")) + u"\n\n" + LastErrorMessage(store.Get()), MB_OK,
        TR(u"Ombrix Pass - ログイン"));
    // Remembered for the dialog that the event below opens: OnAccountCommand answers
    // OmbrixPass.Login with ShowLoginDialog, which falls back to this name when the settings hold
    // none. A failed login therefore asks again until it succeeds or the user cancels.
    pendingUserName_ = user;
    Fire(u"OmbrixPass.Login");
    return E_FAIL;
  }
  store->StartSync(SyncMethodNumber(method));
  pendingUserName_.clear();
  pendingSyncMethod_ = u"auto";
  return S_OK;
}

// Adds the success event to Login, which fires none itself. The services are checked first so that
// a login doesn't go through without its setting being written or its event sent.
HRESULT OmbrixPass::LoginWithCredentials(const std::u16string& user, const std::u16string& password, bool doNotSave) {
  if (!ServiceByName<YzIEventService>("EventService") || !Properties()) return E_FAIL;
  const HRESULT result = Login(user, password, doNotSave, pendingSyncMethod_);
  if (SUCCEEDED(result)) Fire(u"OmbrixPass.Login.Succeed");
  return result;
}

// A page that hands over credentials only fills the dialog in: signing in, and the sync that
// follows it, wait for the user's OK.
HRESULT OmbrixPass::ShowLoginDialog(const std::u16string& user, const std::u16string& password) {
  auto properties = Properties();
  if (!properties) return E_FAIL;
  const bool doNotSave = ReadSettingFlag(properties.Get(), kNoSavePassword, false);
  // The name handed in wins, then the one in the settings, then the one from a failed attempt.
  std::u16string shown = !user.empty() ? user : ReadSettingText(properties.Get(), kUserName);
  if (shown.empty()) shown = pendingUserName_;
  // A password is filled in only together with the name it came with; beside a name from the
  // settings the field starts empty.
  OnlineSyncLoginDialog dialog(shown, doNotSave, pendingSyncMethod_, user.empty() ? std::u16string() : password);
  if (dialog.DoModal(GetActiveWindow()) != IDOK) {
    // Cancel ends the whole attempt, so the name and method kept from earlier tries are dropped
    // and the next dialog starts afresh.
    pendingUserName_.clear();
    pendingSyncMethod_ = u"auto";
    Fire(u"OmbrixPass.Login.Cancel");
    return S_FALSE;
  }
  pendingSyncMethod_ = dialog.syncMethodText();
  return LoginWithCredentials(dialog.userName(), dialog.password(), dialog.doNotSavePassword());
}

// Returns S_FALSE when nobody is logged in or the user declines. S_OK can also mean that the
// logout is merely under way; OmbrixPass.Logout.Succeed marks its real end.
HRESULT OmbrixPass::Logout() {
  auto store = Store();
  if (!store) return E_FAIL;
  if (Status(u"status") != u"connected") return S_FALSE;
  const bool syncing = Status(u"bookmark.status") == u"connected";
  if (Box(TR(u"Ombrix Pass からログアウトしますか？"), MB_YESNO | MB_ICONQUESTION, TR(u"Ombrix Pass - ログアウト")) != kYes)
    return S_FALSE;
  // With bookmark sync on, a last merge goes first: the logout waits for its end.
  if (syncing && SUCCEEDED(store->StartSync(1))) {
    logoutPending_ = true;
    return S_OK;
  }
  // Reached when bookmark sync is off or the last sync could not be started. No PassSync event is
  // to be waited for then, so the logout runs here and the flag is cleared.
  logoutPending_ = false;
  store->Logout();
  Fire(u"OmbrixPass.Logout.Succeed");
  return S_OK;
}

// A new account signs in at once, also when the user left the last page with Cancel: the
// account exists by then.
HRESULT OmbrixPass::NewAccount() {
  if (!Properties()) return S_FALSE;
  NewOnlineAccountDialog dialog;
  const INT_PTR result = dialog.DoModal(GetActiveWindow());
  // Whether the account was created decides, not the dialog's result: with Cancel after the
  // sign-up the code goes on, but skips the question about bookmark sync.
  if (!dialog.accountCreated()) return S_FALSE;
  pendingSyncMethod_ = u"auto";
  // Becomes true only when the dialog ended with OK, sync was chosen there and the method dialog
  // was confirmed too. If the user asks for sync but cancels the method dialog, it stays false and
  // the method stays "auto"; the login below still runs.
  bool useSync = false;
  if (result == IDOK && dialog.useBookmarkSync()) {
    OnlineSyncMethodDialog method;
    if (method.DoModal(GetActiveWindow()) == IDOK) {
      pendingSyncMethod_ = SyncMethodText(method.result());
      useSync = true;
    }
  }
  SetSetting(kUseBookmark, useSync ? u"true" : u"false");
  SetSetting(kUseConnect, u"false");
  SetSetting(kMethodOnLogin, pendingSyncMethod_);
  const HRESULT login = Login(dialog.userName(), dialog.password(), false, pendingSyncMethod_);
  if (SUCCEEDED(login)) Fire(u"OmbrixPass.Login.Succeed");
  return login;
}

HRESULT OmbrixPass::EditAccount() {
  if (Status(u"status") == u"connected") {
    OnlineSyncAccountDialog dialog;
    dialog.DoModal(GetActiveWindow());
    return S_OK;
  }
  Box(TR(u"ログインせずにアカウントの編集はできません。"), MB_OK, std::u16string(u"Ombrix Pass - ") + TR(u"アカウント編集"));
  return S_OK;
}

// Opens the wizard 200 ms later, as a single run, so that the event's handler returns before a
// modal window starts its own message loop.
HRESULT OmbrixPass::PostInitAccount() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  auto task = ComPtr<YzITask>::Adopt(MakeTask([this] { RunInitAccount(); }));
  if (!tasks || !task) return E_FAIL;
  return tasks->PostDelayedTask(task.Get(), kInitAccountTask, 200, false);
}

// Each of the three known results has its word in the closing event; any other leaves "result"
// empty. After a registration the login runs first, and the closing event follows whether or not
// it succeeded, so "register" tells of the new account, not of a login.
void OmbrixPass::RunInitAccount() {
  NewOnlineAccountWizard wizard;
  NewOnlineAccountWizardResult result;
  wizard.Run(result);
  const char16_t* outcome = u"";
  if (result.code == NewOnlineAccountWizardResult::kRegistered) {
    outcome = u"register";
    pendingSyncMethod_ = u"auto";
    LoginWithCredentials(result.userName, result.password, false);
  } else if (result.code == NewOnlineAccountWizardResult::kLogin) {
    outcome = u"login";
  } else if (result.code == NewOnlineAccountWizardResult::kLater) {
    outcome = u"later";
  }
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"result", outcome);
  parameters->SetValue(u"timing", u"after");
  Fire(u"OmbrixPass.InitAccount.Closed", parameters.Get());
}

HRESULT OmbrixPass::OnAccountCommand(const std::u16string& eventId, YzIEvent* event) {
  if (!Properties() || !Store()) return E_FAIL;
  std::u16string command = eventId;
  // The combined command is settled by the state at this moment and then handled like the plain
  // one. An event name that matches nothing below returns S_OK.
  if (command == u"OmbrixPass.LoginLogout")
    command = Status(u"status") == u"connected" ? u"OmbrixPass.Logout" : u"OmbrixPass.Login";
  if (command == u"OmbrixPass.Login") return ShowLoginDialog({}, {});
  if (command == u"OmbrixPass.Logout") return Logout();
  if (command == u"OmbrixPass.NewAccount") return NewAccount();
  if (command == u"OmbrixPass.EditAccount") return EditAccount();
  if (command == u"OmbrixPass.InitAccount") return PostInitAccount();
  if (command == kPrivateApi) OnPrivateApi(event);
  return S_OK;
}

// Runs the call once, 200 ms later, outside the event that asked for it. All these calls share one
// task name, under which the destructor cancels them; without a task service the call is dropped.
void OmbrixPass::PostPrivateApiCall(std::function<void()> call) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  auto task = ComPtr<YzITask>::Adopt(MakeTask(std::move(call)));
  if (tasks && task) tasks->PostDelayedTask(task.Get(), kPrivateApi, 200, false);
}

void OmbrixPass::OnPrivateApi(YzIEvent* event) {
  const std::u16string name = EventParameter(event, u"funcname");
  if (name == u"VaultLinkCreateAccount") {
    if (EventParameter(event, u"p1") == u"VaultLink") PostPrivateApiCall([this] { NewAccount(); });
  } else if (name == u"VaultLinkLogin") {
    // The name and password are copied into the task, because the event may be gone by the time it
    // runs.
    PostPrivateApiCall([this, user = EventParameter(event, u"p2"), password = EventParameter(event, u"p3")] {
      ShowLoginDialog(user, password);
    });
  } else if (name == u"VaultLinkLogout") {
    PostPrivateApiCall([this] { Logout(); });
  } else if (name == u"VaultLinkGetStatus" && event) {
    // Answered at once and not through a task, since the result has to be in the event before its
    // sender reads it. "connected" here means that a user name is stored and the connect setting
    // is on; the store isn't asked.
    auto properties = Properties();
    const bool connected = !ReadSettingText(properties.Get(), kUserName).empty() &&
                           ReadSettingFlag(properties.Get(), kUseConnect, false);
    event->AddResult(connected ? u"connected" : u"disconnected");
  }
}

// Three states lead to three answers: with bookmark sync on, it syncs; logged out, it asks for a
// login; logged in without bookmark sync, it offers to turn that on and then syncs with the method
// the user picks.
HRESULT OmbrixPass::OnSyncStart() {
  auto store = Store();
  if (!store || !ServiceByName<YzIEventService>("EventService")) return E_FAIL;
  if (Status(u"bookmark.status") == u"connected") {
    // A password that was not kept across a restart is asked for again, with the user's name.
    if (FAILED(store->StartSync(1))) Fire(u"OmbrixPass.Login");
    return S_OK;
  }
  if (Status(u"status") != u"connected") {
    Fire(u"OmbrixPass.Login");
    return S_OK;
  }
  if (Box(TR(u"ブックマーク同期を利用するには Ombrix Pass Bookmark \nを有効にする必要が有ります。\n有効にしますか？"),
          MB_YESNO | MB_ICONQUESTION, TR(u"Ombrix Pass")) != kYes)
    return S_OK;
  OnlineSyncMethodDialog method;
  if (method.DoModal(GetActiveWindow()) != IDOK) {
    // Cancelling the method dialog also writes the setting as off, whereas answering No to the
    // question before it leaves the setting as it was.
    SetSetting(kUseBookmark, u"false");
    return S_OK;
  }
  SetSetting(kUseBookmark, u"true");
  store->StartSync(SyncMethodNumber(SyncMethodText(method.result())));
  return S_OK;
}

HRESULT OmbrixPass::OnPassSyncDone(YzIEvent* event) {
  auto store = Store();
  if (!store || !event || !ServiceByName<YzIEventService>("EventService")) return E_FAIL;
  const std::u16string result = EventParameter(event, u"result");
  // A negative number in "result" means the sync failed: "-1" sends the error event, "0" doesn't.
  // The message goes out as an event, so this handler opens no box of its own.
  if (tw::WideToLong32(result.c_str(), nullptr, 10) < 0) {
    auto parameters = YziStringDictionary::Create();
    if (parameters) {
      const std::u16string failed = TR(u"同期に失敗しました。");
      parameters->SetValue(u"title", (std::u16string(u"Ombrix Pass - ") + TR(u"ブックマークの同期")).c_str());
      parameters->SetValue(u"message", failed.c_str());
      parameters->SetValue(u"detail", (failed + u"\n\n" + LastErrorMessage(store.Get())).c_str());
      Fire(u"OmbrixPass.Error", parameters.Get());
    }
  }
  // Finishes the logout that Logout put off, also after a failed sync, so a broken connection
  // can't keep the user logged in. The flag is cleared first; another PassSync event during the
  // logout then doesn't run it twice.
  if (logoutPending_) {
    logoutPending_ = false;
    store->Logout();
    Fire(u"OmbrixPass.Logout.Succeed");
  }
  return S_OK;
}

HRESULT OmbrixPass::OnUseConnect() {
  if (Box(TR(u"Ombrix Vault Link を有効にしますか？"), MB_YESNO | MB_ICONQUESTION, TR(u"Ombrix Pass")) != kYes) return S_OK;
  SetSetting(kUseConnect, u"true");
  Fire(u"OmbrixPass.Status.Change");
  return S_OK;
}

// While bookmark sync is off the tick does nothing, but the repeating task stays posted and takes
// up syncing again once the state is "connected".
void OmbrixPass::AutoSyncTick() {
  if (Status(u"bookmark.status") != u"connected") return;
  if (auto store = Store()) store->StartSync(1);
}

// Posts the repeating sync with the period of the settings; a period of 0 posts nothing (it
// would start syncs back to back), and one under a minute counts as a minute.
void OmbrixPass::PostAutoSync() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  const unsigned interval = AutoSyncInterval();
  if (!tasks || !autoSyncTask_ || interval == 0) return;
  tasks->PostDelayedTask(autoSyncTask_.Get(), kAutoSyncTask, std::max(interval, kShortestAutoSyncPeriod), true);
}

// Cancels before it posts, so a changed period replaces the running one, and switching the option
// off leaves no task behind.
void OmbrixPass::RescheduleAutoSync() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks || !autoSyncTask_) return;
  tasks->CancelTask(kAutoSyncTask);
  if (ReadSettingFlag(Properties().Get(), kAutoUpdate, false)) PostAutoSync();
}

// Waits five seconds, then reschedules. The settings are read when the task runs, not when the
// event arrives, so changes written in between count too.
HRESULT OmbrixPass::OnOptionChanged() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  auto task = ComPtr<YzITask>::Adopt(MakeTask([this] { RescheduleAutoSync(); }));
  if (!tasks || !task) return E_FAIL;
  return tasks->PostDelayedTask(task.Get(), kFirstSyncTask, 5000, false);
}

HRESULT OmbrixPass::ToggleAutoSync() {
  auto properties = Properties();
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!properties || !tasks) return E_FAIL;
  // The new state is the opposite of the stored one, and a missing setting counts as off, so the
  // first toggle turns automatic sync on.
  const bool on = !ReadSettingFlag(properties.Get(), kAutoUpdate, false);
  properties->SetValue(kAutoUpdate, on ? u"true" : u"false");
  tasks->CancelTask(kAutoSyncTask);
  if (on) PostAutoSync();
  return S_OK;
}

HRESULT OmbrixPass::OnTestSync(YzIEvent* event) {
  auto store = Store();
  if (!store) return E_FAIL;
  const std::u16string type = EventParameter(event, u"type");
  // Without a "type" the method is 1, the same that the automatic sync uses; otherwise the number
  // is passed to the store as given.
  const int method = type.empty() ? 1 : int(tw::WideToLong32(type.c_str(), nullptr, 10));
  if (Status(u"status") != u"connected") {
    std::u16string answers[2];
    const char16_t* prompts[2] = {u"ユーザー名を入力してください。", u"パスワードを入力してください。"};
    for (int i = 0; i < 2; ++i) {
      InputBox input;
      input.SetCaption(u"OmbrixPassV3.OmbrixPass.TestSync");
      input.SetMessage(TR(prompts[i]));
      input.SetInput(true, u"", false, i == 1);
      if (input.DoModal(GetActiveWindow()) != IDOK) return S_FALSE;
      answers[i] = input.GetInputText();
    }
    store->Login(answers[0].c_str(), answers[1].c_str());
  }
  return store->StartSync(method);
}

// Logs out directly, without the question and the last sync that Logout has.
HRESULT OmbrixPass::OnTestDataClear() {
  auto store = Store();
  if (!store) return E_FAIL;
  store->Logout();
  Fire(u"OmbrixPass.Logout.Succeed");
  return S_OK;
}

// The listeners keep the bare pointer on purpose of lifetime: the plug-in owns the subscriptions
// that own them, so a counted reference would form a cycle and it would never be freed. Its
// destructor removes them with the others.
void RegisterOmbrixPassTestHooks(OmbrixPass* plugin) {
  if (!plugin || !plugin->subscriptions()) return;
  auto add = [plugin](const char16_t* name, EventListenerFunction function) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener(std::move(function)));
    if (listener) plugin->subscriptions()->Add(name, listener.Get(), 0);
  };
  add(u"OmbrixPassV3.OmbrixPass.Test.Sync", [plugin](LPCWSTR, YzIEvent* event) { return plugin->OnTestSync(event); });
  add(u"OmbrixPassV3.OmbrixPass.Test.DataClear", [plugin](LPCWSTR, YzIEvent*) { return plugin->OnTestDataClear(); });
}

}  // namespace bookmark_dialogs

// Detach passes the one reference on to the caller, who has to release it.
IUnknown* CreateOmbrixPass() { return static_cast<YzIPlugin*>(bookmark_dialogs::OmbrixPass::Make().Detach()); }
