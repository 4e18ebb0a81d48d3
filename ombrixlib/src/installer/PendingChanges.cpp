/*
 * Handles extension changes in two stages. RunDownloadTask fetches a package into the temporary
 * folder, verifies it and moves description, archive and signature into the pending folder of its
 * kind. ProcessPendingFolder decides whether what waits there can be applied now and has
 * RunPendingPass do so behind the progress window, removals before installs. A marker file beside
 * the pending folders records the user's setting folder; while it is missing, the changes stay
 * pending. The path from the marker is cached in g_userFolder.
 */
#include "installer/PendingChanges.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "installer/InstallerSupport.h"
#include "installer/LayeredProgressDialog.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxMemory.h"
#include "installer/PackageSignature.h"
#include "installer/SarArchive.h"
#include "ombrixlib/YyxProfile.h"
#include "platform/kernel/file.h"
#include "platform/kernel/object.h"
#include "platform/kernel/process.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kProductName[] = u"Tarnwick 6";
constexpr char16_t kMarkerName[] = u"UserSettingFolder.txt";

// Without a value the folder is not known yet. It is set only after the marker was written or read
// in full, and dropped by ForgetUserSettingFolder and the platform reset handler.
std::optional<std::u16string> g_userFolder;

void ResetPendingState() { g_userFolder.reset(); }
struct ResetRegistration {
  ResetRegistration() { tw::RegisterPlatformResetHandler(&ResetPendingState); }
} g_resetRegistration;

std::u16string MarkerPath() { return installer::Folder(u"si.runonce") + kMarkerName; }

std::vector<std::u16string> PendingDescriptions(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW((folder + u"*.si").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::u16string name = found.cFileName;
    // In a do loop, continue jumps to the condition, so a skipped entry still moves the search on.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (name.size() < 3 || name.compare(name.size() - 3, 3, u".si") != 0) continue;
    // Removals go first, so that an update that removes and installs the same files ends
    // with the new ones.
    if (name.find(u"uninstall_") != std::u16string::npos) {
      // Each removal goes to the very front, so removals end up in reverse: b.si, uninstall_c.si,
      // uninstall_d.si becomes uninstall_d.si, uninstall_c.si, b.si.
      names.insert(names.begin(), name);
    } else {
      names.push_back(name);
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

std::string ExecutableOf(const std::string& process) {
  char buffer[4096];
  // readlink adds no terminator, so its result bounds the string. On failure the empty result
  // matches no program path, and the process counts as a different program.
  const ssize_t n = ::readlink(process.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// The wait keeps the current text on screen for a while; without a window there is nothing to read
// and no wait.
void Pause(InstallerProgress* progress, DWORD millis) {
  if (progress) Sleep(millis);
}

// Both arrays are indexed by kind, in the order of the tables in WriteSummary: 0 plug-ins, 1
// skins, 2 styles.
struct FailureCounts {
  int installs[3] = {};
  int removals[3] = {};
};

void WriteSummary(std::FILE* log, const FailureCounts& counts) {
  static const char16_t* const kInstall[3][2] = {
      {u"Install %d Plugins Failed.", u"%d 個のプラグインのインストールに失敗しました。"},
      {u"Install %d Skins Failed.", u"%d 個のスキンのインストールに失敗しました。"},
      {u"Install %d Styles Failed.", u"%d 個のデザインのインストールに失敗しました。"}};
  static const char16_t* const kRemove[3][2] = {
      {u"UnInstall %d Plugins Failed.", u"%d 個のプラグインのアンインストールに失敗しました。"},
      {u"UnInstall %d Skins Failed.", u"%d 個のスキンのアンインストールに失敗しました。"},
      {u"UnInstall %d Styles Failed.", u"%d 個のデザインのアンインストールに失敗しました。"}};
  for (int kind = 0; kind < 3; ++kind) {
    for (int direction = 0; direction < 2; ++direction) {
      const int count = direction == 0 ? counts.installs[kind] : counts.removals[kind];
      // A zero count writes nothing, so a pass without failures can leave the log empty, and
      // RunPendingPass then deletes it.
      if (!count) continue;
      const char16_t* const* pair = direction == 0 ? kInstall[kind] : kRemove[kind];
      const std::u16string line = tw::WideFormat(SelectLocalizedText(pair[0], pair[1]).c_str(), count);
      WriteInstallLog(log, line.c_str());
    }
  }
}

}  // namespace

bool IsEmptyFile(const std::u16string& path) {
  // For a missing file the call fails and the answer is false. Both halves of the size count: a
  // file of exactly 4 GiB has a low half of 0.
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeLow == 0 &&
         data.nFileSizeHigh == 0;
}

std::u16string TemporaryLogPath() {
  return installer::ParentFolder(installer::Folder(u"si.runonce")) + u"SmartInstallerTmp.log";
}

std::u16string SignatureFailureMessage() {
  return SelectLocalizedText(u"The signature of this extension package is not valid. Nothing was installed.",
                             u"このエクステンションパッケージの署名が正しくありません。何もインストールされませんでした。")
      .c_str();
}

bool WriteUserSettingMarker() {
  const std::u16string profile = installer::Folder(u"client.profile");
  const std::u16string exec = installer::Folder(u"client.exec");
  if (profile.empty()) return false;
  std::string bytes;
  const bool appData = YyxIsAppData();
  // The relative form holds only when the profile lies in the program's folder; elsewhere the
  // absolute path is written, which the reader takes as it stands.
  if (!appData && !exec.empty() && profile.compare(0, exec.size(), exec) == 0) {
    // With the program in /opt/tw/ and the profile in /opt/tw/user/ the marker holds *0user/ and a
    // newline.
    bytes = "*0" + tw::Utf16ToUtf8(profile.substr(exec.size())) + "\n";
  } else if (appData) {
    bytes = "*1" + tw::Utf16ToUtf8(profile) + "\n";
  } else {
    bytes = tw::Utf16ToUtf8(profile) + "\n";
  }
  std::FILE* file = std::fopen(tw::Utf16ToUtf8(MarkerPath()).c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose flushes the buffer, so a write error may show only here. The cache is set after that,
  // never for a marker that failed.
  if (std::fclose(file) != 0 || !written) return false;
  g_userFolder = profile;
  return true;
}

// An unreadable file gives nullopt, an empty one an empty string; GetUserSettingFolder fails only
// for the first.
std::optional<std::u16string> ReadUserSettingMarker(const std::u16string& path) {
  std::FILE* file = std::fopen(tw::Utf16ToUtf8(path).c_str(), "rb");
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  std::u16string text;
  if (bytes.size() >= 2 && bytes[0] == '*') {
    text = tw::Utf8ToUtf16(bytes.substr(2));
    // The relative form is joined to the program's folder as it is now, so it still fits after the
    // whole installation has been moved. After another mark the rest is taken as it stands.
    if (bytes[1] == '0') text = installer::Folder(u"client.exec") + text;
  } else {
    text = tw::Utf8ToUtf16(bytes);
  }
  return text;
}

bool GetUserSettingFolder(std::u16string& folder) {
  if (g_userFolder) {
    folder = *g_userFolder;
    return true;
  }
  // Without a marker the profile folder is the answer, but it is not cached, so a marker that
  // appears later is still noticed.
  if (!installer::FileExists(MarkerPath())) {
    folder = installer::Folder(u"client.profile");
    return true;
  }
  const std::optional<std::u16string> text = ReadUserSettingMarker(MarkerPath());
  if (!text) return false;
  g_userFolder = *text;
  folder = *text;
  return true;
}

void ForgetUserSettingFolder() { g_userFolder.reset(); }

bool IsAnotherInstanceRunning() {
  // The installation's program, by its full path: a browser of another installation is no
  // second copy of this one, and neither is a process that only loads this library.
  char resolved[4096];
  // The links under /proc name resolved files, so the program's own path is resolved before the
  // two are compared. If that fails, or no process list can be had, the answer is false.
  if (!::realpath(tw::Utf16ToUtf8(installer::Folder(u"client.exec.path")).c_str(), resolved)) return false;
  const std::string program = resolved;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  bool found = false;
  const DWORD own = GetCurrentProcessId();
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == own) continue;
    found = ExecutableOf("/proc/" + std::to_string(entry.th32ProcessID) + "/exe") == program;
  }
  CloseHandle(snapshot);
  return found;
}

// Returns false only when CanChangeFiles refuses. A failed install or removal is logged, and the
// pass goes on with the next description.
bool RunPendingPass(int kind, InstallerProgress* progress) {
  const std::u16string folder = installer::Folder(u"si.runonce") + YSiDescription::KindFolder(kind);
  if (progress) {
    progress->SetTitle(std::u16string(kProductName) + SelectLocalizedText(u"Update System...", u" システムの更新中...").c_str());
    progress->SetPercentage(0);
  }
  Pause(progress, 1000);
  const std::vector<std::u16string> names = PendingDescriptions(folder);
  std::FILE* log = nullptr;
  // Opened for appending, so lines from earlier passes stay, and only when there is work.
  if (!names.empty()) log = std::fopen(tw::Utf16ToUtf8(TemporaryLogPath()).c_str(), "ab");
  FailureCounts counts;
  bool ok = true;
  for (std::size_t index = 0; index < names.size() && ok; ++index) {
    YSiDescription description;
    description.log = log;
    const std::u16string path = folder + names[index];
    description.Load(path.c_str());
    // A kind outside 0 to 2 is counted as 0, which keeps the index inside the arrays.
    const int slot = description.kind >= 0 && description.kind <= 2 ? description.kind : 0;
    if (names[index].find(u"uninstall_") != std::u16string::npos) {
      if (!description.Uninstall()) {
        WriteInstallLog(log, SelectLocalizedText(u"UnInstall %s Failed.", u"%s のアンインストールに失敗しました。\r\n").c_str(),
                        description.productName.c_str());
        ++counts.removals[slot];
      }
      installer::ElevationScope scope;
      if (!installer::CanChangeFiles()) {
        ok = false;
        break;
      }
      // The description is deleted even after a failed removal; left in place, it would be run
      // again by the next pass.
      installer::PrivilegedDeleteFile(path);
      installer::PrivilegedJoin();
    } else if (!description.Install()) {
      if (progress) progress->Hide();
      WriteInstallLog(log, SelectLocalizedText(u"Install %s Failed.", u"%s のインストールに失敗しました。\r\n").c_str(),
                      description.productName.c_str());
      description.RemovePackageFiles(true);
      ++counts.installs[slot];
    } else if (!description.RemovePackageFiles(false)) {
      if (progress) progress->Hide();
      WriteInstallLog(log, u"Failed Delete si,sar File.");
      WriteInstallLog(log, SelectLocalizedText(u"Install %s Failed.", u"%s のインストールに失敗しました。\r\n").c_str(),
                      description.productName.c_str());
    }
    // Three descriptions give 0, 50 and 100. With a single one the divisor would be 0, so no step
    // is shown.
    if (progress && names.size() > 1) progress->SetPercentage(static_cast<int>(index * 100 / (names.size() - 1)));
  }
  if (log) {
    WriteSummary(log, counts);
    // The log is closed before its size is asked for, since lines may still sit in the buffer.
    std::fclose(log);
    if (IsEmptyFile(TemporaryLogPath())) DeleteFileW(TemporaryLogPath().c_str());
  }
  if (!ok) return false;
  if (progress) {
    progress->SetFinalMessage(std::u16string(kProductName) +
                              SelectLocalizedText(u"Update System Completed", u" システムの更新完了").c_str());
    progress->SetPercentage(100);
  }
  Pause(progress, 500);
  return true;
}

// True also covers nothing to do and changes put off, where the files stay for a later call. The
// elevation scope is opened before CanChangeFiles is asked and lasts until the pass is over.
bool ProcessPendingFolder(int kind) {
  const std::u16string folder = installer::Folder(u"si.runonce") + YSiDescription::KindFolder(kind);
  if (PendingDescriptions(folder).empty()) return true;
  installer::ElevationScope scope;
  if (!installer::CanChangeFiles()) return false;
  // Another copy of this program may be using what the pass would change: the changes wait
  // for a start that is alone.
  if (IsAnotherInstanceRunning()) return true;
  if (!installer::FileExists(MarkerPath())) return true;
  // A lambda with captures would not convert to the plain function pointer, so the kind travels
  // through data. The struct can live on this stack because the caller waits in the window while
  // the task runs.
  struct Pass {
    int kind;
  } pass{kind};
  YIClient* client = YyxGetClient();
  return RunWithProgress(client ? client->GetMainWindow() : nullptr,
                         [](InstallerProgress& progress, void* data) {
                           return RunPendingPass(static_cast<Pass*>(data)->kind, &progress);
                         },
                         &pass);
}

bool RunDownloadTask(YSiDescription& description, InstallerProgress* progress, std::u16string& message) {
  if (progress) {
    progress->SetTitle(SelectLocalizedText(u" Downloading...", u"ダウンロード中...").c_str());
    progress->SetPercentage(0);
  }
  Pause(progress, 1000);
  const std::u16string kindFolder = YSiDescription::KindFolder(description.kind);
  const std::u16string source(description.path.c_str());
  // The failures below leave through this helper: the window is hidden first, then the text is
  // handed to the caller in message.
  auto fail = [&](std::u16string text) {
    if (progress) progress->Hide();
    message = std::move(text);
    return false;
  };
  if (kindFolder.empty()) {
    return fail(SelectLocalizedText(u"This Extension Can Not Install In This Version.\nUpdate the Client.",
                                    u"このバージョンではインストールできないエクステンションです\nクライアントをアップデートしてください")
                    .c_str());
  }
  const std::u16string pending = installer::Folder(u"si.runonce") + kindFolder;
  installer::MakeFolders(pending);
  if (progress) progress->SetPercentage(20);
  const WCHAR* siName = GetLastPathSegment(description.siUri.c_str());
  const std::u16string archiveTarget = description.PendingArchivePath();
  const std::u16string siFailure =
      SelectLocalizedText(u"Can Not Get si File.\n Install Failed.", u"si ファイルが取得できませんでした。\nインストールに失敗しました。").c_str();
  // The name comes from an address and becomes part of a path, so it is checked before the archive
  // is fetched.
  if (!siName || !IsSafeFileName(siName) || archiveTarget.empty()) return fail(siFailure);
  if (progress) progress->SetPercentage(60);
  // The archive and its signature are fetched beside the description in the temporary
  // folder and checked there: only a package that passes enters "si.runonce".
  YString archiveUri;
  description.GetUnicodeSarUri(archiveUri);
  const std::u16string archiveUrl(archiveUri.c_str());
  const WCHAR* archiveName = GetLastPathSegment(description.sarUri.c_str());
  const std::u16string fetched = installer::TempFolder() + (archiveName ? archiveName : u"");
  // For an address ending in pack.sar.gz, pack.sar is the name that is verified and moved, with
  // pack.sar.sig beside it; the signature's address keeps the longer form, pack.sar.gz.sig.
  std::u16string unpacked = fetched;
  if (unpacked.size() > 3 && unpacked.compare(unpacked.size() - 3, 3, u".gz") == 0) unpacked.erase(unpacked.size() - 3);
  const std::u16string fetchedSignature = SignaturePathOf(unpacked);
  auto dropFetched = [&] {
    DeleteFileW(fetched.c_str());
    DeleteFileW(unpacked.c_str());
    DeleteFileW(fetchedSignature.c_str());
  };
  if (!DownloadSar(archiveUrl, fetched)) {
    dropFetched();
    return fail(SelectLocalizedText(u"Can Not Get SmartInstaller Archive File.\nInstall Extension Failed.",
                                    u"SmartInstaller アーカイブファイルが取得できませんでした\nエクステンションのインストールに失敗しました")
                    .c_str());
  }
  // The test for a valid package runs only once the signature has arrived. When either step fails
  // the description is deleted too, while a failed archive download above leaves it in place.
  if (!DownloadTrustedFile(archiveUrl + u".sig", fetchedSignature) ||
      !VerifyPackage(fetchedSignature, source, unpacked)) {
    dropFetched();
    DeleteFileW(source.c_str());
    return fail(SignatureFailureMessage());
  }
  const std::u16string siTarget = pending + siName;
  if (installer::FileExists(siTarget)) DeleteFileW(siTarget.c_str());
  if (installer::FileExists(archiveTarget)) DeleteFileW(archiveTarget.c_str());
  // MOVEFILE_COPY_ALLOWED is needed because the temporary and pending folders may lie on different
  // volumes, where a plain rename fails.
  if (!MoveFileExW(source.c_str(), siTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    dropFetched();
    return fail(siFailure);
  }
  if (!MoveFileExW(unpacked.c_str(), archiveTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) ||
      !MoveFileExW(fetchedSignature.c_str(), SignaturePathOf(archiveTarget).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    dropFetched();
    // The description has already been moved, so it is taken back out: left without its archive or
    // signature, it would still be picked up by the next pass.
    DeleteFileW(siTarget.c_str());
    DeleteFileW(archiveTarget.c_str());
    return fail(siFailure);
  }
  // Set only when the three files are in place, so on failure the path still names the temporary
  // copy.
  description.path = siTarget.c_str();
  if (progress) progress->SetPercentage(80);
  if (progress) {
    progress->SetPercentage(100);
    progress->SetFinalMessage(SelectLocalizedText(u"Download Completed", u"ダウンロード完了").c_str());
  }
  Pause(progress, 500);
  return true;
}
