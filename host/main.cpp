// The host program: loads the core from its own folder on the main thread, which becomes the UI
// thread, gives it the process values, and drives the service core and the "Client" plug-in.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HandOver.h"
#include "HostDirectories.h"
#include "HostOptions.h"
#include "HostStartup.h"
#include "ProfileLock.h"
#include "SessionEndSignals.h"
#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIValueObjects.h"
#include "platform/com/object.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

// Exit statuses: 0 after a normal run and after a hand-over to the browser running on the
// profile, 1 when the client's start failed, 2 when the command line cannot be used or the core
// could not be loaded, 3 when there is no "Client" plug-in to start, 4 when the profile is in use
// and cannot be used or handed over to, 5 when an install finds the installation incomplete.
constexpr int kExitStartFailed = 1;
constexpr int kExitBadCommandLine = 2;
constexpr int kExitNoCore = 2;
constexpr int kExitNoClient = 3;
constexpr int kExitProfileInUse = 4;
constexpr int kExitInstallationIncomplete = 5;

// Start-up failures the user must see; headless, the platform writes them to standard error.
void ShowStartupMessage(const char* text, const char* caption, UINT icon) {
  MessageBoxA(nullptr, text, caption, MB_OK | icon);
}

// The profile folder as an absolute path: a relative one given on the command line is taken from
// the current folder, once, before anything may change it.
std::u16string ProfileFolder(const HostOptions& options) {
  const std::u16string given = options.profileFolder.empty() ? DefaultProfileFolder() : options.profileFolder;
  WCHAR full[MAX_PATH] = {};
  return _wfullpath(full, given.c_str(), MAX_PATH) ? std::u16string(full) : given;
}

// The folder the program lies in: the installation folder.
std::u16string ProgramFolder() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  PathRemoveFileSpecW(path);
  return path;
}

// The installation file a profile is expanded from that is not there; empty when the
// installation has it. Without the skin archive an install would make a profile with no skin,
// settings or texts and still look successful.
std::u16string MissingInstallationFile(const std::u16string& profile) {
  // Where the profile's builder looks for it.
  std::u16string modules;
  for (const HostDirectory& entry : HostDirectoryTable(ProgramFolder(), profile))
    if (std::u16string_view(entry.key) == u"client.modules") modules = entry.path;
  WCHAR archive[MAX_PATH] = {};
  PathCombineW(archive, modules.c_str(), u"base.yz");
  return PathFileExistsW(archive) ? std::u16string() : std::u16string(archive);
}

// Writes the client's start-up checkpoints to standard error.
class StartupLog final : public tw::ComObject<StartupLog, YzIDebugLog> {
 public:
  STDMETHODIMP Write(LPCSTR text) override {
    if (!text) return E_INVALIDARG;
    std::fprintf(stderr, "%s\n", text);
    return S_OK;
  }
};

// The name the run's named objects start with, the engines' channels among them: one of its own
// for each profile folder (FNV-1a of its text), so that browsers of two profiles run side by
// side without meeting each other's channels.
std::u16string RunObjectName(const std::u16string& profile) {
  unsigned long long hash = 14695981039346656037ULL;
  for (char16_t unit : profile) {
    hash ^= unit;
    hash *= 1099511628211ULL;
  }
  return tw::WideFormat(u"Tarnwick.StartupExists.%016I64X", hash);
}

void StoreProcessValues(YzIServiceCore* core, const std::u16string& profile) {
  auto properties = GetService<YzIPropertyService>(core, "PropertyService");
  if (!properties) return;
  const unsigned major = TARNWICK_VERSION_MAJOR, minor = TARNWICK_VERSION_MINOR, patch = TARNWICK_VERSION_PATCH;
  // High half: major, minor and patch as one number; low half: build and revision (none here).
  const unsigned long long code64 = (static_cast<unsigned long long>(major * 10000 + minor * 100 + patch) << 32);
  const struct {
    const char16_t* key;
    std::u16string value;
  } values[] = {
      {u"app.ver.code64", tw::WideFormat(u"%I64u", code64)},
      {u"app.ver.major", tw::WideFormat(u"%u", major)},
      {u"app.ver.minor", tw::WideFormat(u"%u", minor)},
      {u"app.ver.revision", tw::WideFormat(u"%u", patch)},
      {u"app.ver.kind", u"0"},
      {u"app.product.name", u"Tarnwick"},
      {u"app.product.version", tw::WideFormat(u"%u.%u.%u", major, minor, patch)},
      {u"app.product.type", u"standard"},
      {u"app.product.appusermodelid", u"Tarnwick.Browser"},
      {u"app.user.storage", profile},
      {u"app.mutex.startupexists", RunObjectName(profile)},
  };
  for (const auto& value : values) properties->SetValue(value.key, value.value.c_str());
}

// The installation's and the profile's folders and files, by key, for every component.
void StoreDirectories(YzIServiceCore* core, const std::u16string& profile) {
  auto directories = GetService<YzIDirectoryService>(core, "DirectoryService");
  if (!directories) return;
  FillDirectoryService(directories.Get(), HostDirectoryTable(ProgramFolder(), profile));
}

void InstallStartupLog(YzIServiceCore* core) {
  auto storage = GetService<YzIGlobalStorageService>(core, "GlobalStorageService");
  ComPtr<YzIDictionary> dictionary;
  if (!storage || FAILED(storage->GetStorage(dictionary.Put()))) return;
  ComPtr<YzIDebugLog> log = StartupLog::Make();
  dictionary->SetValue(u"DebugLog", log.Get());
}

// Loads Core.yx from the program's folder and hands out its service core; null after a failure
// that has been shown to the user.
ComPtr<YzIServiceCore> LoadCore() {
  WCHAR corePath[260] = {};
  PathCombineW(corePath, ProgramFolder().c_str(), u"Core.yx");
  if (!PathFileExistsW(corePath)) ShowStartupMessage("'Core.yx' is not exists in the same folder!", "WARNING", MB_ICONWARNING);

  HMODULE core = LoadLibraryW(corePath);
  if (!core) {
    char text[256];
    std::snprintf(text, sizeof(text), "Failed LoadLibrary 'Core.yx'! (ErrorCode=%lu)",
                  static_cast<unsigned long>(GetLastError()));
    ShowStartupMessage(text, "ERROR", MB_ICONERROR);
    return {};
  }
  auto getFunction = tw::ProcAddressAs<std::remove_pointer_t<GetFunctionFunction>>(core, "GetFunction");
  if (!getFunction) {
    ShowStartupMessage("'Core.yx' is broken! There hasn't GetFunction()!", "ERROR", MB_ICONERROR);
    return {};
  }
  auto getServiceCore = reinterpret_cast<GetServiceCoreFunction>(getFunction("GetServiceCore"));
  if (!getServiceCore) {
    ShowStartupMessage("'Core.yx' is broken! Error in GetFunction()!", "ERROR", MB_ICONERROR);
    return {};
  }
  ComPtr<YzIServiceCore> serviceCore;
  if (FAILED(getServiceCore(serviceCore.Put())) || !serviceCore) {
    ShowStartupMessage("'Core.yx' isn't return ServiceCore...", "ERROR", MB_ICONERROR);
    return {};
  }
  return serviceCore;
}

// The main window the client made, from the "app.hwnd" handle it leaves in the storage.
HWND ClientMainWindow(YzIServiceCore* core) {
  auto storage = GetService<YzIGlobalStorageService>(core, "GlobalStorageService");
  ComPtr<YzIDictionary> dictionary;
  if (!storage || FAILED(storage->GetStorage(dictionary.Put())) || !dictionary) return nullptr;
  UnknownPtr value;
  if (FAILED(dictionary->GetValue(u"app.hwnd", value.Put())) || !value) return nullptr;
  ComPtr<YzIHandle> handle = value.As<YzIHandle>();
  HANDLE raw = nullptr;
  if (!handle || FAILED(handle->GetValue(&raw))) return nullptr;
  return reinterpret_cast<HWND>(raw);
}

// Takes the profile for this process, or hands the start-up items to the browser that holds it.
// Empty when this start goes on with the profile locked; otherwise the status to end with.
std::optional<int> TakeProfile(ProfileLock& lock, const HostOptions& options, const std::vector<std::u16string>& params,
                               const std::u16string& profile) {
  if (lock.TryAcquire()) return std::nullopt;
  const std::string folder = tw::Utf16ToUtf8(profile);
  if (!lock.HeldElsewhere()) {
    // Not held by a browser of ours that we could talk to: a file we may not use.
    std::fprintf(stderr, "tarnwick: the profile %s cannot be locked (%s); nothing was started.\n", folder.c_str(),
                 lock.Error().c_str());
    return kExitProfileInUse;
  }
  if (options.install) {
    std::fprintf(stderr,
                 "tarnwick: the profile %s is in use by a running browser; close it before installing into the "
                 "profile.\n",
                 folder.c_str());
    return kExitProfileInUse;
  }
  std::string error;
  switch (HandOverToRunningBrowser(lock, HandOverCommand(params), error)) {
    case HandOverResult::Delivered:
      return 0;
    case HandOverResult::ProfileFree:
      return std::nullopt;
    case HandOverResult::NoAnswer:
      break;
  }
  std::fprintf(stderr, "tarnwick: %s; nothing was opened, and the profile %s was left to it.\n", error.c_str(),
               folder.c_str());
  return kExitProfileInUse;
}

// The failed-start marker as this start found it, and whether the start has written its own;
// guarded by the lock, as the signal watch may read them while the main thread writes them.
std::mutex& StartMarkerLock() {
  static std::mutex lock;
  return lock;
}
std::optional<std::string>& StartMarkerBefore() {
  static std::optional<std::string> before;
  return before;
}
bool startMarked = false;

// Runs on the signal watch's thread while the main thread may wait in a start-up box or dialog;
// ends the process with 0, as the end of a session is no failure.
[[noreturn]] void AbandonStart(const std::u16string& profile) {
  {
    std::lock_guard hold(StartMarkerLock());
    if (startMarked) RestoreFailedStartMarker(profile, StartMarkerBefore());
  }
  std::fprintf(stderr, "tarnwick: the session ended during the start-up; the start was abandoned.\n");
  std::fflush(stderr);
  std::_Exit(0);
}

ComPtr<YzIClient> GetClient(YzIServiceCore* core) {
  auto plugins = GetService<YzIPluginService>(core, "PluginService");
  if (!plugins) return {};
  UnknownPtr client;
  if (FAILED(plugins->GetPlugin(MakeContract("Client").c_str(), core, client.Put()))) return {};
  return client.As<YzIClient>();
}

// Blocks of this size and more are mapped on their own (see main).
constexpr int kOwnPagesFromBytes = 1 << 20;

}  // namespace

int main(int argc, char** argv) {
  // Pictures of a megabyte and more (surfaces, snapshots, a page's pixels on their way) each get
  // pages of their own, given back to the system when freed. The C library's own threshold
  // rises to the largest block freed so far, after which such pictures are cut from the heap,
  // whose holes it keeps: with ten tabs shown that held 6-7 MB more.
  mallopt(M_MMAP_THRESHOLD, kOwnPagesFromBytes);
  const HostOptions options = ParseHostOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "tarnwick: %s\nusage: tarnwick [--profile FOLDER] [install] [/Switch ...] [ADDRESS-OR-FILE ...]\n",
                 options.error.c_str());
    return kExitBadCommandLine;
  }
  if (!options.registrationSwitch.empty()) {
    // Started hidden by the default-browser settings; there is no Windows shell here to register
    // with, and this start must never open a second browser.
    std::fprintf(stderr, "tarnwick: %s: there is no Windows shell to register with here; nothing to do.\n",
                 tw::Utf16ToUtf8(options.registrationSwitch).c_str());
    return 0;
  }
  // Made absolute before anything may change the current folder.
  const std::vector<std::u16string> params = StartupParams(options.items);
  const std::u16string profile = ProfileFolder(options);
  if (options.install) {
    // Checked before the profile is locked or made, so that a failed install leaves no folder
    // behind and an existing profile as it was.
    const std::u16string missing = MissingInstallationFile(profile);
    if (!missing.empty()) {
      std::fprintf(stderr,
                   "tarnwick: the installation is incomplete: the skin archive %s is missing (it is built by the "
                   "target base_module); nothing was installed into the profile %s.\n",
                   tw::Utf16ToUtf8(missing).c_str(), tw::Utf16ToUtf8(profile).c_str());
      return kExitInstallationIncomplete;
    }
  }
  // One browser per profile: held until the process ends, before anything reads the profile.
  ProfileLock lock(profile);
  if (const std::optional<int> ended = TakeProfile(lock, options, params, profile)) return *ended;
  // The programs this browser starts run on its profile too: the restart program starts the
  // browser again with no command line of its own, and the new start finds the profile here.
  setenv("TARNWICK_PROFILE", tw::Utf16ToUtf8(profile).c_str(), 1);
  // Before the core makes its threads, so that a signal reaches none of them. A session that ends
  // before the main window runs abandons the start, as a cancelled box would, with the
  // failed-start marker put back as the start found it: the next start asks as this one did.
  std::optional<SessionEndSignals> endSignals;
  if (!options.install) endSignals.emplace([&profile] { AbandonStart(profile); });
  ComPtr<YzIServiceCore> core = LoadCore();
  if (!core) return kExitNoCore;

  core->InitServices();
  StoreProcessValues(core.Get(), profile);
  StoreDirectories(core.Get(), profile);
  StoreStartupParams(core.Get(), params);
  if (options.startTimeCheck) InstallStartupLog(core.Get());
  {
    std::lock_guard hold(StartMarkerLock());
    StartMarkerBefore() = MarkStartUnderWay(core.Get(), profile);
    startMarked = true;
  }

  int status = 0;
  if (ComPtr<YzIClient> client = GetClient(core.Get())) {
    HRESULT started = client->Initialize(options.install ? 1 : 0);
    if (SUCCEEDED(started) && !options.install) {
      // From now on a second start hands its addresses to this window.
      HWND window = ClientMainWindow(core.Get());
      if (window) lock.PublishMainWindow(window);
      if (window) {
        endSignals->Watch(window);
      } else {
        endSignals->Release();
      }
      client->Run();
      endSignals->Stop();
    }
    if (endSignals && FAILED(started)) endSignals->Release();
    client->Finalize();
    status = SUCCEEDED(started) ? 0 : kExitStartFailed;
    if (FAILED(started) && options.install)
      std::fprintf(stderr, "tarnwick: the profile %s could not be built from the installation's archives.\n",
                   tw::Utf16ToUtf8(profile).c_str());
  } else {
    std::fprintf(stderr, "tarnwick: the \"Client\" plug-in is not available; nothing to start.\n");
    status = kExitNoClient;
  }
  ClearFailedStartMarker(profile);
  core->TerminateServices();
  return status;
}
