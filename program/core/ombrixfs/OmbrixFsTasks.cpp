#include "OmbrixFsTasks.h"

#include "OmbrixFsCom.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/TextFiles.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/user.h"

namespace ombrixfs {

namespace {

constexpr char kExtensionHandlers[] =
    "[{72D2E19A-D12D-4FD9-9971-F906E3564373}]\r\n"
    ".sjsn={E201D0ED-BEFA-48A0-9755-4109CA4BC64E}\r\n"
    "\r\n"
    "[{31C9DD68-01C2-4C4A-979B-B89C3A3A934A}]\r\n"
    ".sjsn={39EBC61A-129E-46EB-8BDF-F0220E40E673}\r\n"
    "\r\n"
    "[{501AE6BF-07EC-4D66-B259-DD658E64080F}]\r\n"
    ".sjsn={29837866-11EC-4FEF-A28A-18CBD11464DD}\r\n"
    ".url={9118C67E-328C-4846-A3DF-AFF0D315F95A}\r\n"
    ".website={9118C67E-328C-4846-A3DF-AFF0D315F95A}\r\n";
// The form of our first-set-up files; a profile with this version or later has them.
constexpr int kProfileFormatVersion = 3;

ComPtr<IOmbrixFsLauncher> Launcher() { return CreateOmbrixFsObject<IOmbrixFsLauncher>(CLSID_OmbrixFsLauncher); }

// The leading decimal number of "version.txt"; 0 when the file is missing or holds none.
int ProfileFormatVersion(const std::u16string& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char buffer[16];
  DWORD read = 0;
  if (ReadFile(file, buffer, sizeof buffer, &read, nullptr)) bytes.assign(buffer, read);
  CloseHandle(file);
  int version = 0;
  for (char c : bytes) {
    if (c < '0' || c > '9' || version > 100000) break;
    version = version * 10 + (c - '0');
  }
  return version;
}

}  // namespace

std::u16string BuildOmbrixFsCommandLine(const OmbrixFsLaunchRequest& request) {
  std::u16string line = u"\"" + request.program + u"\" --default_noupdate";
  if (request.clientType == 3) line += u" --client_type 3";
  if (request.clientType == 4) line += u" --client_type 4";
  line += u" --langid " + request.language;
  line += u" --profile \"" + (request.connection ? request.connection->name : std::u16string()) + u"\"";
  line += u" --singleprofile";
  return line;
}

void LaunchOmbrixFsTask::Run(const OmbrixFsLaunchRequest& request, HRESULT& result) {
  OmbrixFsStepFrame frame(QueueStart::kPeek);
  try {
    auto launcher = Launcher();
    if (!launcher) return;
    CComBSTR line(BuildOmbrixFsCommandLine(request).c_str());
    CComBSTR application(request.connection->applicationText.c_str());
    CComBSTR name(request.connection->name.c_str());
    result = launcher->Start(line, application, name);
  } catch (const OmbrixFsCallFailed&) {
  }
}

void CloseOmbrixFsTask::Run(OmbrixFsProfile& connection) {
  OmbrixFsStepFrame frame(QueueStart::kPeek);
  auto launcher = Launcher();
  if (!launcher) return;
  CComBSTR application(connection.applicationText.c_str());
  CComBSTR name(connection.name.c_str());
  launcher->Close(application, name);
}

HRESULT PrepareOmbrixFsProfileTask::Run(OmbrixFsProfile& connection, const std::u16string& profileName,
                                        std::u16string& profileFolder, bool& firstSetUp) {
  OmbrixFsStepFrame frame(QueueStart::kPeek);
  connection.name = profileName;
  ComPtr<IOmbrixFsApplication> application;
  if (auto source = CreateOmbrixFsObject<IOmbrixFsApplicationSource>(CLSID_OmbrixFsApplicationSource)) {
    IDispatch* made = nullptr;
    if (SUCCEEDED(source->GetApplication(0, &made)) && made)
      application = ComPtr<IDispatch>::Adopt(made).As<IOmbrixFsApplication>();
  } else {
    application = CreateOmbrixFsObject<IOmbrixFsApplication>(CLSID_OmbrixFsApplication);
  }
  if (!application) return E_FAIL;
  auto profiles = application.As<IOmbrixFsProfiles>();
  if (!profiles) return E_FAIL;
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  ComPtr<IOmbrixFsProfile> profile;
  ComPtr<IOmbrixFsProfileState> state;
  {
    CComBSTR name(connection.name.c_str());
    IDispatch* opened = nullptr;
    LONG unused = 0;
    if (SUCCEEDED(profiles->OpenProfile(name, &unused, &opened)) && opened) {
      ComPtr<IDispatch> held = ComPtr<IDispatch>::Adopt(opened);
      profile = held.As<IOmbrixFsProfile>();
      state = held.As<IOmbrixFsProfileState>();
    }
  }
  if (!profile || !state) return E_FAIL;
  try {
    const std::u16string folder = ReadText([&](BSTR* out) { return profile->GetFolder(out); });
    connection.applicationText = ReadText([&](BSTR* out) { return application->GetApplicationText(out); });
    const std::u16string ours = folder + u"tarnwick/";
    EnsureFolderExists(ours.c_str());
    DATE modified = 0;
    Check(state->GetLastModified(&modified));
    connection.timeStamp = OleDateToSeconds(modified);
    profileFolder = folder;
    firstSetUp = ProfileFormatVersion(ours + u"version.txt") < kProfileFormatVersion;
    if (firstSetUp) {
      ReplaceFileBytes((folder + u"exthandlers.ini").c_str(), kExtensionHandlers);
      ReplaceFileBytes((ours + u"version.txt").c_str(), std::to_string(kProfileFormatVersion));
    }
  } catch (const OmbrixFsCallFailed&) {
  }
  return S_OK;
}

HRESULT ReadOmbrixFsLastModifiedTask::Run(OmbrixFsProfile& connection, std::u16string& text) {
  OmbrixFsStepFrame frame(QueueStart::kDispatchAll);
  text.clear();
  HRESULT result = S_OK;
  {
    OpenedOmbrixFsProfile opened;
    if (FAILED(OpenOmbrixFsProfile(connection.name, opened))) {
      result = E_FAIL;
    } else {
      DATE modified = 0;
      CComBSTR formatted;
      if (SUCCEEDED(opened.state->GetLastModified(&modified)) &&
          SUCCEEDED(VarBstrFromDate(modified, LOCALE_USER_DEFAULT, 0, &formatted)))
        text = TextOf(formatted);
    }
  }
  DispatchWaitingMessages();
  return result;
}

bool HasOmbrixFsLocalMarker(const std::u16string& programPath) {
  const auto last = programPath.find_last_of(u'/');
  if (last == std::u16string::npos || last == 0) return false;
  return PathFileExistsW((programPath.substr(0, last) + u"/OmbrixFS.local").c_str()) != FALSE;
}

bool IsOmbrixFsInForeground() {
  HWND organiser = FindWindowW(kOmbrixFsMainWindowClass, nullptr);
  if (!organiser) return false;
  HWND foreground = GetForegroundWindow();
  if (!foreground) return false;
  DWORD organiserProcess = 0, foregroundProcess = 0;
  GetWindowThreadProcessId(organiser, &organiserProcess);
  GetWindowThreadProcessId(foreground, &foregroundProcess);
  return organiserProcess != 0 && organiserProcess == foregroundProcess;
}

}  // namespace ombrixfs
