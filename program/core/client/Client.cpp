#include "Client.h"

#include <cmath>
#include <string>

#include "AssociationManager.h"
#include "ClientSettings.h"
#include "ClientShortcuts.h"
#include "StartupSafeguards.h"
#include "core_library/HResultGuard.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ScreenDpi.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/TimedMessageBox.h"
#include "core_library/YzIClientProfile.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITranslatorService.h"
#include "platform/gdi/functions.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/module.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/time.h"
#include "platform/user.h"
#include "platform/user/imm.h"
#include "platform/user/window_extras.h"
#include "platform/utf16.h"

namespace client {

namespace {

// Start-up failures the user must see close themselves, so that an unattended start ends.
constexpr int kStartupBoxSeconds = 30;
constexpr DWORD kHandleInstance = 0x10000;

#define TR(text) TranslateText(text, "Client.cpp", __LINE__)

bool EndsWith(const std::u16string& text, std::u16string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// The checkpoints of one Initialize: written to the host's "DebugLog" object when there is one,
// with the milliseconds since the previous checkpoint when the command line asks for timing.
class StartupTimer {
 public:
  StartupTimer() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&last_);
    const std::u16string line = GetCommandLineW();
    timing_ = EndsWith(line, u"/StartTimeCheck") || EndsWith(line, u"/StartTimeCheckWriteFile") ||
              EndsWith(line, u"/StartTimeCheckWaitForDebugger");
    if (auto storage = ServiceByName<YzIGlobalStorageService>("GlobalStorageService")) {
      if (SUCCEEDED(storage->GetStorage(storage_.Put())) && storage_) {
        UnknownPtr log;
        if (SUCCEEDED(storage_->GetValue(u"DebugLog", log.Put())) && log) sink_ = log.As<YzIDebugLog>();
      }
    }
  }

  void Checkpoint(const char* id) {
    if (!sink_) return;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    if (timing_) {
      const double ms = double(now.QuadPart - last_.QuadPart) * 1000.0 / double(frequency_.QuadPart ? frequency_.QuadPart : 1);
      sink_->Write(tw::NarrowFormat("%8d: %s", int(std::lround(ms)), id).c_str());
    } else {
      sink_->Write(id);
    }
    // The write itself is not counted.
    QueryPerformanceCounter(&last_);
  }

  YzIDictionary* Storage() const { return storage_.Get(); }

 private:
  ComPtr<YzIDebugLog> sink_;
  ComPtr<YzIDictionary> storage_;
  bool timing_ = false;
  LARGE_INTEGER frequency_{}, last_{};
};

STDMETHODIMP Client::GetGUID(YzIString** guid) { return HandOutText(guid, u"{3BD2A1EA-2244-4833-8006-790D162930D5}"); }

STDMETHODIMP Client::Initialize(INT mode) {
  return GuardHResult([&]() -> HRESULT {
    StartupTimer timer;
    timer.Checkpoint("M00-01");
    if (YzIDictionary* storage = timer.Storage()) {
      timer.Checkpoint("M00-01-01");
      auto put = [&](const char16_t* key, const std::u16string& text) {
        ComPtr<YzIString> value = ComPtr<YzIString>::Adopt(YziString::FromStdString(text));
        storage->SetValue(key, value.Get());
      };
      put(u"app.processid", tw::WideFormat(u"%lu", (unsigned long)GetCurrentProcessId()));
      put(u"app.threadid", tw::WideFormat(u"%lu", (unsigned long)GetCurrentThreadId()));
      put(u"app.commandline", GetCommandLineW());
    }
    timer.Checkpoint("M00-01-10");
    auto profile = PluginByName<YzIClientProfile>("ClientProfile");
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (!profile || !properties) return E_FAIL;
    timer.Checkpoint("M00-02");
    if (mode == 0) {
      timer.Checkpoint("M00-02-01");
      properties->SetValue2(u"app.status.inittype", u"execute");
    } else if (mode == 1) {
      timer.Checkpoint("M00-02-02");
      properties->SetValue2(u"app.status.inittype", u"install");
    }
    timer.Checkpoint("M00-03");
    KillStrayEngineProcesses();
    timer.Checkpoint("M00-03-00");
    if (mode != 0) return InitializeInstall(timer, properties.Get(), profile.Get());
    return InitializeExecute(timer, properties.Get(), profile.Get());
  });
}

HRESULT Client::InitializeInstall(StartupTimer& timer, YzIPropertyService* properties, YzIClientProfile* profile) {
  timer.Checkpoint("M00-03-02");
  SelectUiLanguage();
  ExpandProfile(true);
  LoadDefaultSettings();
  // The install accepts the terms of this version for the user.
  const unsigned long long running = ParseUnsignedText(ReadSettingText(properties, u"app.ver.code64"));
  properties->SetValue(u"client.General-AgreeVersion64", tw::WideFormat(u"%I64u", running).c_str());
  profile->SaveSection(u"client", nullptr);
  return S_OK;
}

HRESULT Client::InitializeExecute(StartupTimer& timer, YzIPropertyService* properties, YzIClientProfile* profile) {
  timer.Checkpoint("M00-03-01");
  SelectUiLanguage();
  ExpandProfile(false);
  timer.Checkpoint("M00-04");
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!directories || !events) return E_FAIL;

  timer.Checkpoint("M00-05");
  std::u16string appUserModelId;
  if (IsOsVersionAtLeast(6, 1, 0)) {
    timer.Checkpoint("M00-05-01");
    appUserModelId = ReadSettingText(properties, u"app.product.appusermodelid");
    SetAppUserModelId(appUserModelId.c_str());
  }
  timer.Checkpoint("M00-06");
  if (auto translator = ServiceByName<YzITranslatorService>("TranslatorService")) {
    timer.Checkpoint("M00-06-01");
    StringPtr language;
    translator->GetCurrentLanguage(language.Put());
    timer.Checkpoint("M00-06-02");
    LoadTranslator(GetStdStringFromInterface(language.Get(), u""));
  }
  timer.Checkpoint("M00-07");
  LoadDefaultSettings();
  // The shell registration check repairs the http/https DDE keys of Windows before Vista only;
  // no earlier Windows is a target of this build, so there is nothing to repair.
  timer.Checkpoint("M00-08");

  timer.Checkpoint("M00-09");
  const unsigned long long old =
      ParseUnsignedText(ReadSettingText(properties, u"client.General-ClientVersion64", {}, SettingLayer::User));
  const unsigned long long cur = ParseUnsignedText(ReadSettingText(properties, u"app.ver.code64"));
  const bool firstBooted = ReadSettingText(properties, u"client.ClientSetting-FirstBooted") == u"true";
  const bool dpiMigrated = ReadSettingText(properties, u"client.ClientSetting-DPIMigrated") == u"true";
  const bool firstboot = !firstBooted && old == 0;
  const bool updated = !firstboot && cur > old;
  properties->SetValue2(u"app.status.firstboot", BoolText(firstboot));
  properties->SetValue2(u"app.status.dpimigration", BoolText(!dpiMigrated));
  properties->SetValue2(u"app.status.updated", BoolText(updated));
  properties->SetValue(u"client.General-ClientVersion64", tw::WideFormat(u"%I64u", cur).c_str());
  properties->SetValue2(
      u"app.status.lastRunData",
      tw::WideFormat(u"%u",
                     unsigned(ParseUnsignedText(ReadSettingText(properties, u"client.SmartUpdater-LastCheckDate"))))
          .c_str());

  timer.Checkpoint("M00-10");
  const long long dpi = ReadSettingNumber(properties, u"client.ClientSetting-DPI", 0);
  if (GetRawScreenDpi() < dpi) {
    properties->SetValue(u"client.ClientSetting-DPI", u"0");
  } else {
    SetScreenDpiOverride(int(dpi));
  }
  UINT oldMajor = 0, curMajor = 0, unused = 0;
  SplitPackedVersion(old, &oldMajor, &unused, &unused, &unused, &unused);
  SplitPackedVersion(cur, &curMajor, &unused, &unused, &unused, &unused);
  if (updated && int(curMajor) > int(oldMajor)) {
    if (ReadSettingText(properties, u"app.product.type") == u"installer") RegisterWithSettingHelper(u"MajorUpdate");
    if (curMajor > 5) MigrateLauncherShortcut(curMajor);
  }

  if (FAILED(CheckAgreement(properties))) return E_FAIL;

  if (!CreateMainWindow()) {
    ShowTimedMessageBox(GetDesktopWindow(), u"Widget の初期化に失敗しました。", u"Error", MB_ICONINFORMATION,
                        kStartupBoxSeconds);
    return E_FAIL;
  }
  if (!mainWindow_) return E_FAIL;
  timer.Checkpoint("M00-12");
  ComPtr<YzIHandle> handle;
  if (FAILED(mainWindow_->GetHandle(handle.Put())) || !handle) {
    ShowTimedMessageBox(GetDesktopWindow(), u"Widget ハンドルが取得できません。", u"Error", MB_ICONINFORMATION,
                        kStartupBoxSeconds);
    return E_FAIL;
  }
  HANDLE raw = nullptr;
  if (FAILED(handle->GetValue(&raw))) raw = nullptr;
  const HWND hwnd = reinterpret_cast<HWND>(raw);

  timer.Checkpoint("M00-13");
  if (YzIDictionary* storage = timer.Storage()) {
    timer.Checkpoint("M00-13-01");
    storage->SetValue(u"app.hwnd", handle.Get());
    ComPtr<YziHandle> instance = YziHandle::Create(GetModuleHandleW(nullptr), kHandleInstance, false, nullptr);
    storage->SetValue(u"app.hinstance", static_cast<YzIHandle*>(instance.Get()));
  }
  timer.Checkpoint("M00-13-10");
  if (hwnd) {
    HINSTANCE program = GetModuleHandleW(nullptr);
    if (HANDLE small = LoadImageW(program, MAKEINTRESOURCEW(128), IMAGE_ICON, 16, 16, 0))
      SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    if (HANDLE big = LoadImageW(program, MAKEINTRESOURCEW(128), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                GetSystemMetrics(SM_CYICON), 0))
      SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  }
  timer.Checkpoint("M00-14");
  if (hwnd) {
    // The input method starts in the state the window's context had.
    WINNLSEnableIME(hwnd, TRUE);
    if (HIMC context = ImmGetContext(hwnd)) {
      DWORD conversion = 0, sentence = 0;
      ImmGetConversionStatus(context, &conversion, &sentence);
      ImmSetOpenStatus(context, ImmGetOpenStatus(context));
      ImmSetConversionStatus(context, conversion, sentence);
      ImmReleaseContext(hwnd, context);
    }
  }

  timer.Checkpoint("M00-15");
  PluginByName<IUnknown>("FaviconManagerV3");
  timer.Checkpoint("M00-15-10");
  PluginByName<IUnknown>("SearchManager");
  timer.Checkpoint("M00-15-20");
  const std::u16string pluginFolder = DirectoryPath(u"user.exec");
  directories->SetPath(u"plugin.user", pluginFolder.c_str());
  PreloadPluginRuntime(pluginFolder);
  timer.Checkpoint("M00-15-30");
  PluginByName<IUnknown>("InputHandler");
  timer.Checkpoint("M00-15-50");
  if (auto legacy = PluginByName<YzIV2Client>("V2Client")) {
    if (FAILED(legacy->Initialize(0, handle.Get()))) {
      ShowTimedMessageBox(GetDesktopWindow(), TR(u"クライアントの初期化に失敗しました。"), TR(u"エラー"),
                          MB_ICONINFORMATION, kStartupBoxSeconds);
      return E_FAIL;
    }
    // The search dock joins the dock manager, which comes with the side panels.
  }

  timer.Checkpoint("M00-16");
  auto parameters = YziStringDictionary::Create();
  if (parameters) {
    parameters->SetValue(u"id", u"MainWindow");
    parameters->SetValue(u"window-id", u"MainWindow");
    parameters->SetValue(u"timing", u"after");
  }
  timer.Checkpoint("M00-17");
  PluginByName<IUnknown>("ActionImpl");
  timer.Checkpoint("M00-17-50");
  PluginByName<IUnknown>("BookmarkManagerV3");
  timer.Checkpoint("M00-18");
  PluginByName<IUnknown>("UserAgentManager");
  timer.Checkpoint("M00-18-25");
  PluginByName<IUnknown>("ConfirmDialogPlugin");
  timer.Checkpoint("M00-18-50");
  for (const char* name : {"PortalFieldPlugin", "SiteUpdatesManager", "CabinetManager", "MenuBarWidget", "StatusTextBar",
                           "SecurityStatusItem", "OmbrixPassPlugin", "PopupFrameManager"})
    PluginByName<IUnknown>(name);
  timer.Checkpoint("M00-18-80");
  timer.Checkpoint("M00-19");
  PluginByName<IUnknown>("ClipboardViewer");
  events->FireEventNow(u"Client.Loaded", parameters.Get(), nullptr);

  timer.Checkpoint("M00-20");
  if (ReadSettingText(properties, u"client.IEBrowser-IncludesOmbrixCompatibilityView", u"true") == u"true") {
    auto empty = YziStringDictionary::Create();
    events->FireEventNow(u"YTridentDatabase.Add.OmbrixCompatList", empty.Get(), nullptr);
  }
  timer.Checkpoint("M00-21");
  PluginByName<IUnknown>("WindowOrderManager");
  timer.Checkpoint("M00-22");
  if (ReadSettingText(properties, u"app.status.firstboot") == u"true") {
    if (auto importer = PluginByName<YzIRunnablePlugin>("ImporterPlugin")) {
      auto arguments = YziStringDictionary::Create();
      if (arguments) arguments->SetValue(u"initiate", u"true");
      UnknownPtr result;
      importer->Run(arguments.Get(), result.Put());
    }
  }

  timer.Checkpoint("M00-30");
  const std::u16string show = ReadSettingText(properties, u"client.Window-ShowCmd");
  const int showCmd = show.empty() ? SW_SHOWNORMAL : tw::WideToInt(show.c_str());
  if (hwnd) {
    ShowWindow(hwnd, showCmd);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  timer.Checkpoint("M00-31");
  events->FireEventNow(u"Client.Visible", parameters.Get(), nullptr);

  timer.Checkpoint("M00-32");
  const std::u16string bookmarkBackup =
      ReadSettingText(properties, u"client.Recovery-BookmarkBackup", {}, SettingLayer::User);
  if (!bookmarkBackup.empty()) {
    timer.Checkpoint("M00-32-00");
    RestoreBookmarkBackup(bookmarkBackup);
    properties->RemoveValue(u"client.Recovery-BookmarkBackup");
  }
  FailedStartState failedStart;
  if (ReadSettingText(properties, u"client.Recovery-TabBackup", {}, SettingLayer::User).empty()) {
    timer.Checkpoint("M00-32-10");
    RecoverFromFailedStart(failedStart);
  }

  timer.Checkpoint("M00-33");
  timer.Checkpoint("M00-40");
  mainWindow_->HoldActiveFrame(true);
  events->FireEventNow(u"Client.Initialize", parameters.Get(), nullptr);
  timer.Checkpoint("M00-41");
  if (auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory")) {
    if (failedStart.count >= 2) {
      timer.Checkpoint("M00-41-01");
      factory->UpdateMainWindow();
    }
  }
  timer.Checkpoint("M00-42");
  timer.Checkpoint("M00-43");
  FixPinnedShortcutIds(appUserModelId);
  timer.Checkpoint("M00-44");
  timer.Checkpoint("M00-50");
  events->FireEventNow(u"Client.Initialized", parameters.Get(), nullptr);
  timer.Checkpoint("M00-51");
  if (failedStart.failed) {
    timer.Checkpoint("M00-51-01");
    // The restore chosen after a failed start applies to this start only.
    RestorePreviousRestoreSetting(properties, failedStart);
  }
  timer.Checkpoint("M00-52");
  mainWindow_->HoldActiveFrame(false);
  properties->SetValue(u"client.ClientSetting-FirstBooted", u"true");
  properties->SetValue(u"client.ClientSetting-DPIMigrated", u"true");
  timer.Checkpoint("M00-60");
  profile->SaveSection(u"client", nullptr);
  timer.Checkpoint("M00-99");
  return S_OK;
}

STDMETHODIMP Client::Run() {
  return GuardHResult([&] {
    if (auto events = ServiceByName<YzIEventService>("EventService")) {
      auto empty = YziStringDictionary::Create();
      events->FireEventNow(u"Client.PreRun", empty.Get(), nullptr);
    }
    if (auto legacy = PluginByName<YzIV2Client>("V2Client")) legacy->Run();
    return S_OK;
  });
}

STDMETHODIMP Client::Finalize() {
  return GuardHResult([&] {
    if (mainWindow_) mainWindow_->SetVisible(false);
    auto parameters = YziStringDictionary::Create();
    if (parameters) {
      parameters->SetValue(u"id", u"MainWindow");
      parameters->SetValue(u"window-id", u"MainWindow");
      parameters->SetValue(u"timing", u"before");
    }
    if (auto events = ServiceByName<YzIEventService>("EventService"))
      events->FireEventNow(u"Client.Finalize", parameters.Get(), nullptr);
    if (auto legacy = PluginByName<YzIV2Client>("V2Client")) legacy->Terminate();
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (properties && ReadSettingText(properties.Get(), u"app.status.inittype") == u"execute") {
      if (auto profile = PluginByName<YzIClientProfile>("ClientProfile"))
        profile->SaveSection(u"client", DirectoryPath(u"file.user.ini").c_str());
    }
    return S_OK;
  });
}

}  // namespace client

IUnknown* CreateClient() { return static_cast<YzIClient*>(client::Client::Make().Detach()); }
