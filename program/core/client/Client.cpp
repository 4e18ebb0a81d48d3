#include "Client.h"

#include <cmath>
#include <string>

#include "AssociationManager.h"
#include "ClientInstaller.h"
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
#include "core_library/YzIDockManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITranslatorService.h"
#include "platform/gdi/functions.h"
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
  // A profile that could not be built has no skin or settings: the install must not pass for done.
  if (FAILED(ExpandProfile(true))) return E_FAIL;
  LoadDefaultSettings();
  // The install accepts the terms of this version for the user.
  const unsigned long long running = ParseUnsignedText(ReadSettingText(properties, u"app.ver.code64"));
  properties->SetValue(u"client.General-AgreeVersion64", tw::WideFormat(u"%I64u", running).c_str());
  profile->SaveSection(u"client", nullptr);
  return S_OK;
}

namespace {

// One execute start-up after the process values are recorded: the steps in their order, and
// what they hand on to each other (the services, the main window's handle, the parameters of the
// client events, what the failed-start check found). Lives for one Initialize; UI thread.
class ExecuteStart {
 public:
  ExecuteStart(Client& client, StartupTimer& timer, YzIPropertyService* properties, YzIClientProfile* profile)
      : client_(client), timer_(timer), properties_(properties), profile_(profile) {}

  HRESULT Run() {
    PrepareProfile();
    if (!FindServices()) return E_FAIL;
    SetAppUserModelIdOfProduct();
    LoadLanguageAndDefaults();
    RecordVersionStatus();
    ApplyDpiAndMajorUpdate();
    if (FAILED(CheckAgreement(properties_))) return E_FAIL;
    if (!OpenMainWindow()) return E_FAIL;
    PublishMainWindow();
    SetWindowIcons();
    StartInputMethod();
    if (!LoadEarlyPlugins()) return E_FAIL;
    MakeEventParameters();
    LoadPluginsAndAnnounceLoaded();
    AddCompatibilityList();
    ImportOnFirstStart();
    ShowMainWindow();
    RecoverData();
    AnnounceInitialize();
    SaveFirstStartDone();
    InstallStartupExtensions();
    return S_OK;
  }

 private:
  void PrepareProfile() {
    timer_.Checkpoint("M00-03-01");
    SelectUiLanguage();
    client_.ExpandProfile(false);
    timer_.Checkpoint("M00-04");
  }

  bool FindServices() {
    directories_ = ServiceByName<YzIDirectoryService>("DirectoryService");
    events_ = ServiceByName<YzIEventService>("EventService");
    return directories_ && events_;
  }

  void SetAppUserModelIdOfProduct() {
    timer_.Checkpoint("M00-05");
    if (IsOsVersionAtLeast(6, 1, 0)) {
      timer_.Checkpoint("M00-05-01");
      appUserModelId_ = ReadSettingText(properties_, u"app.product.appusermodelid");
      SetAppUserModelId(appUserModelId_.c_str());
    }
  }

  void LoadLanguageAndDefaults() {
    timer_.Checkpoint("M00-06");
    if (auto translator = ServiceByName<YzITranslatorService>("TranslatorService")) {
      timer_.Checkpoint("M00-06-01");
      StringPtr language;
      translator->GetCurrentLanguage(language.Put());
      timer_.Checkpoint("M00-06-02");
      LoadTranslator(GetStdStringFromInterface(language.Get(), u""));
    }
    timer_.Checkpoint("M00-07");
    client_.LoadDefaultSettings();
    // The shell registration check repairs the http/https DDE keys of Windows before Vista only;
    // no earlier Windows is a target of this build, so there is nothing to repair.
    timer_.Checkpoint("M00-08");
  }

  // The first start, an update and the DPI migration as "app.status." values, and this version
  // as the one the user last ran.
  void RecordVersionStatus() {
    timer_.Checkpoint("M00-09");
    old_ = ParseUnsignedText(ReadSettingText(properties_, u"client.General-ClientVersion64", {}, SettingLayer::User));
    cur_ = ParseUnsignedText(ReadSettingText(properties_, u"app.ver.code64"));
    const bool firstBooted = ReadSettingText(properties_, u"client.ClientSetting-FirstBooted") == u"true";
    const bool dpiMigrated = ReadSettingText(properties_, u"client.ClientSetting-DPIMigrated") == u"true";
    const bool firstboot = !firstBooted && old_ == 0;
    updated_ = !firstboot && cur_ > old_;
    properties_->SetValue2(u"app.status.firstboot", BoolText(firstboot));
    properties_->SetValue2(u"app.status.dpimigration", BoolText(!dpiMigrated));
    properties_->SetValue2(u"app.status.updated", BoolText(updated_));
    properties_->SetValue(u"client.General-ClientVersion64", tw::WideFormat(u"%I64u", cur_).c_str());
    properties_->SetValue2(
        u"app.status.lastRunData",
        tw::WideFormat(u"%u",
                       unsigned(ParseUnsignedText(ReadSettingText(properties_, u"client.SmartUpdater-LastCheckDate"))))
            .c_str());
  }

  void ApplyDpiAndMajorUpdate() {
    timer_.Checkpoint("M00-10");
    const long long dpi = ReadSettingNumber(properties_, u"client.ClientSetting-DPI", 0);
    if (GetRawScreenDpi() < dpi) {
      properties_->SetValue(u"client.ClientSetting-DPI", u"0");
    } else {
      SetScreenDpiOverride(int(dpi));
    }
    UINT oldMajor = 0, curMajor = 0, unused = 0;
    SplitPackedVersion(old_, &oldMajor, &unused, &unused, &unused, &unused);
    SplitPackedVersion(cur_, &curMajor, &unused, &unused, &unused, &unused);
    if (updated_ && int(curMajor) > int(oldMajor)) {
      if (ReadSettingText(properties_, u"app.product.type") == u"installer") RegisterWithSettingHelper(u"MajorUpdate");
      if (curMajor > 5) MigrateLauncherShortcut(curMajor);
    }
  }

  // False, after telling the user where that is due, when the main window or its handle cannot
  // be had.
  bool OpenMainWindow() {
    if (!client_.CreateMainWindow()) {
      ShowTimedMessageBox(GetDesktopWindow(), u"Widget の初期化に失敗しました。", u"Error", MB_ICONINFORMATION,
                          kStartupBoxSeconds);
      return false;
    }
    if (!client_.MainWindow()) return false;
    timer_.Checkpoint("M00-12");
    if (FAILED(client_.MainWindow()->GetHandle(handle_.Put())) || !handle_) {
      ShowTimedMessageBox(GetDesktopWindow(), u"Widget ハンドルが取得できません。", u"Error", MB_ICONINFORMATION,
                          kStartupBoxSeconds);
      return false;
    }
    HANDLE raw = nullptr;
    if (FAILED(handle_->GetValue(&raw))) raw = nullptr;
    hwnd_ = reinterpret_cast<HWND>(raw);
    return true;
  }

  // The window and the program instance go to the host's global storage.
  void PublishMainWindow() {
    timer_.Checkpoint("M00-13");
    if (YzIDictionary* storage = timer_.Storage()) {
      timer_.Checkpoint("M00-13-01");
      storage->SetValue(u"app.hwnd", handle_.Get());
      ComPtr<YziHandle> instance = YziHandle::Create(GetModuleHandleW(nullptr), kHandleInstance, false, nullptr);
      storage->SetValue(u"app.hinstance", static_cast<YzIHandle*>(instance.Get()));
    }
  }

  void SetWindowIcons() {
    timer_.Checkpoint("M00-13-10");
    if (hwnd_) SetProgramIcons(hwnd_);
  }

  void StartInputMethod() {
    timer_.Checkpoint("M00-14");
    if (!hwnd_) return;
    // The input method starts in the state the window's context had.
    WINNLSEnableIME(hwnd_, TRUE);
    if (HIMC context = ImmGetContext(hwnd_)) {
      DWORD conversion = 0, sentence = 0;
      ImmGetConversionStatus(context, &conversion, &sentence);
      ImmSetOpenStatus(context, ImmGetOpenStatus(context));
      ImmSetConversionStatus(context, conversion, sentence);
      ImmReleaseContext(hwnd_, context);
    }
  }

  // The plug-ins the legacy host needs, then the legacy host itself; false, after telling the
  // user, when it cannot start.
  bool LoadEarlyPlugins() {
    timer_.Checkpoint("M00-15");
    PluginByName<IUnknown>("FaviconManagerV3");
    timer_.Checkpoint("M00-15-10");
    PluginByName<IUnknown>("SearchManager");
    timer_.Checkpoint("M00-15-20");
    const std::u16string pluginFolder = DirectoryPath(u"user.exec");
    directories_->SetPath(u"plugin.user", pluginFolder.c_str());
    PreloadPluginRuntime(pluginFolder);
    timer_.Checkpoint("M00-15-30");
    PluginByName<IUnknown>("InputHandler");
    timer_.Checkpoint("M00-15-50");
    if (auto legacy = PluginByName<YzIV2Client>("V2Client")) {
      if (FAILED(legacy->Initialize(0, handle_.Get()))) {
        ShowTimedMessageBox(GetDesktopWindow(), TR(u"クライアントの初期化に失敗しました。"), TR(u"エラー"),
                            MB_ICONINFORMATION, kStartupBoxSeconds);
        return false;
      }
      PlaceSearchDock();
      // Before the plug-ins load, so that those the pending changes install load this start.
      StartExtensionInstaller(hwnd_);
    }
    return true;
  }

  // The page-search dock joins the dock manager, above the page or below it as the user chose.
  void PlaceSearchDock() {
    auto docks = PluginByName<YzIDockManager>("DockManager");
    if (!docks) return;
    const bool top = ReadSettingText(properties_, u"client.SearchDock-TopDocking") == u"true";
    constexpr char16_t kSearchDock[] = u"{ECDD7DCE-E7D9-4612-8D43-BEF3C9D7D98B}";
    docks->AddDock(kSearchDock, u"searchdock.yx");
    docks->SetDockPosition(kSearchDock, top ? kYzDockTop : kYzDockBottom);
  }

  void MakeEventParameters() {
    timer_.Checkpoint("M00-16");
    parameters_ = YziStringDictionary::Create();
    if (parameters_) {
      parameters_->SetValue(u"id", u"MainWindow");
      parameters_->SetValue(u"window-id", u"MainWindow");
      parameters_->SetValue(u"timing", u"after");
    }
  }

  void LoadPluginsAndAnnounceLoaded() {
    timer_.Checkpoint("M00-17");
    PluginByName<IUnknown>("ActionImpl");
    timer_.Checkpoint("M00-17-50");
    PluginByName<IUnknown>("BookmarkManagerV3");
    timer_.Checkpoint("M00-18");
    PluginByName<IUnknown>("UserAgentManager");
    timer_.Checkpoint("M00-18-25");
    PluginByName<IUnknown>("ConfirmDialogPlugin");
    timer_.Checkpoint("M00-18-50");
    for (const char* name : {"PortalFieldPlugin", "SiteUpdatesManager", "CabinetManager", "MenuBarWidget",
                             "StatusTextBar", "SecurityStatusItem", "OmbrixPassPlugin", "PopupFrameManager",
                             "TasktrayPlugin"})
      PluginByName<IUnknown>(name);
    timer_.Checkpoint("M00-18-80");
    timer_.Checkpoint("M00-19");
    PluginByName<IUnknown>("ClipboardViewer");
    // The side panel's widget makes the bookmark dialogs' plug-in; until it exists the plug-in
    // is made here, so that "AddToBookmark" is there from the start.
    PluginByName<IUnknown>("BookmarkDialog");
    // The tab bar widget carries out the tab commands ("TabBar.NewTab", "TabBar.CloseTab" ...)
    // that actions, keys and menus fire; the tab strip that makes it is not in the skin yet, so
    // it is made here, or a new tab or a closed one from the keyboard would do nothing.
    PluginByName<IUnknown>("TabBarWidget");
    events_->FireEventNow(u"Client.Loaded", parameters_.Get(), nullptr);
  }

  void AddCompatibilityList() {
    timer_.Checkpoint("M00-20");
    if (ReadSettingText(properties_, u"client.IEBrowser-IncludesOmbrixCompatibilityView", u"true") == u"true") {
      auto empty = YziStringDictionary::Create();
      events_->FireEventNow(u"YTridentDatabase.Add.OmbrixCompatList", empty.Get(), nullptr);
    }
    timer_.Checkpoint("M00-21");
    PluginByName<IUnknown>("WindowOrderManager");
  }

  void ImportOnFirstStart() {
    timer_.Checkpoint("M00-22");
    if (ReadSettingText(properties_, u"app.status.firstboot") != u"true") return;
    if (auto importer = PluginByName<YzIRunnablePlugin>("ImporterPlugin")) {
      auto arguments = YziStringDictionary::Create();
      if (arguments) arguments->SetValue(u"initiate", u"true");
      UnknownPtr result;
      importer->Run(arguments.Get(), result.Put());
    }
  }

  void ShowMainWindow() {
    timer_.Checkpoint("M00-30");
    const std::u16string show = ReadSettingText(properties_, u"client.Window-ShowCmd");
    const int showCmd = show.empty() ? SW_SHOWNORMAL : tw::WideToInt(show.c_str());
    if (hwnd_) {
      ShowWindow(hwnd_, showCmd);
      RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    timer_.Checkpoint("M00-31");
    events_->FireEventNow(u"Client.Visible", parameters_.Get(), nullptr);
  }

  // The bookmark backup a recovery left, and the check for starts that failed before.
  void RecoverData() {
    timer_.Checkpoint("M00-32");
    const std::u16string bookmarkBackup =
        ReadSettingText(properties_, u"client.Recovery-BookmarkBackup", {}, SettingLayer::User);
    if (!bookmarkBackup.empty()) {
      timer_.Checkpoint("M00-32-00");
      RestoreBookmarkBackup(bookmarkBackup);
      properties_->RemoveValue(u"client.Recovery-BookmarkBackup");
    }
    if (ReadSettingText(properties_, u"client.Recovery-TabBackup", {}, SettingLayer::User).empty()) {
      timer_.Checkpoint("M00-32-10");
      RecoverFromFailedStart(failedStart_);
    }
  }

  // "Client.Initialize" and "Client.Initialized", with the main window's frame held between.
  void AnnounceInitialize() {
    timer_.Checkpoint("M00-33");
    timer_.Checkpoint("M00-40");
    client_.MainWindow()->HoldActiveFrame(true);
    events_->FireEventNow(u"Client.Initialize", parameters_.Get(), nullptr);
    timer_.Checkpoint("M00-41");
    if (auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory")) {
      if (failedStart_.count >= 2) {
        timer_.Checkpoint("M00-41-01");
        factory->UpdateMainWindow();
      }
    }
    timer_.Checkpoint("M00-42");
    timer_.Checkpoint("M00-43");
    FixPinnedShortcutIds(appUserModelId_);
    timer_.Checkpoint("M00-44");
    timer_.Checkpoint("M00-50");
    events_->FireEventNow(u"Client.Initialized", parameters_.Get(), nullptr);
    timer_.Checkpoint("M00-51");
    if (failedStart_.failed) {
      timer_.Checkpoint("M00-51-01");
      // The restore chosen after a failed start applies to this start only.
      RestorePreviousRestoreSetting(properties_, failedStart_);
    }
    timer_.Checkpoint("M00-52");
    client_.MainWindow()->HoldActiveFrame(false);
  }

  void SaveFirstStartDone() {
    properties_->SetValue(u"client.ClientSetting-FirstBooted", u"true");
    properties_->SetValue(u"client.ClientSetting-DPIMigrated", u"true");
    timer_.Checkpoint("M00-60");
    profile_->SaveSection(u"client", nullptr);
    timer_.Checkpoint("M00-99");
  }

  Client& client_;
  StartupTimer& timer_;
  YzIPropertyService* properties_;
  YzIClientProfile* profile_;
  ComPtr<YzIDirectoryService> directories_;
  ComPtr<YzIEventService> events_;
  std::u16string appUserModelId_;
  unsigned long long old_ = 0, cur_ = 0;  // the packed versions last run and running
  bool updated_ = false;
  ComPtr<YzIHandle> handle_;
  HWND hwnd_ = nullptr;
  ComPtr<YziStringDictionary> parameters_;
  FailedStartState failedStart_;
};

}  // namespace

HRESULT Client::InitializeExecute(StartupTimer& timer, YzIPropertyService* properties, YzIClientProfile* profile) {
  return ExecuteStart(*this, timer, properties, profile).Run();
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
    FinishExtensionInstaller();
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
