/*
 * Exercises the shell layer against real files below a platform root: special folders, starting
 * programs, file operations, URL and text helpers, the task bar, shortcuts, and functions bound by
 * module name. Most cases are tables run through one call, with the expected result code beside
 * each input. Tests about launching and change notifications read ShellExecuteLog, which is shared
 * state and is therefore cleared before the calls under test. Small helpers read and write whole
 * files and build the path lists that file operations take.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/object.h"
#include "platform/root.h"
#include "platform/kernel/module.h"
#include "platform/kernel/process.h"
#include "platform/shell.h"
#include "platform/shell/perceived.h"
#include "platform/shell/shelllink.h"
#include "platform/user.h"
#include "platform/testing/ShellExecuteLog.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace fs = std::filesystem;

namespace {

using tw::Utf16ToUtf8;
using tw::Utf8ToUtf16;

// Binary mode keeps "\r\n" as it is, which the shortcut test compares exactly. A missing file
// reads as an empty text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Missing parent folders are made first and old content is replaced. The temporary stream closes
// at the end of its statement, so the text is written out before the next call looks at the file.
void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::u16string W(const std::string& text) { return Utf8ToUtf16(text); }

// A double-NUL-terminated list of paths.
std::u16string List(std::initializer_list<std::string> paths) {
  // Each path brings its own NUL and one more ends the list: two paths "a" and "b" give a, NUL, b,
  // NUL, NUL.
  std::u16string list;
  for (const std::string& p : paths) list += W(p) + u'\0';
  return list + u'\0';
}

TEST(SpecialFolders, MapBelowThePlatformRoot) {
  const std::string root = tw::PlatformRoot();
  // The user's folder name is taken from the answer, because it depends on who runs the test. Only
  // the "/users/" in front of it is fixed.
  std::string user = Utf16ToUtf8(tw::SpecialFolderPath(CSIDL_PROFILE)).substr(root.size());
  ASSERT_EQ(user.rfind("/users/", 0), 0u);
  // The order matters. Each folder must be missing when its turn comes and is created at the end
  // of it, so parents stand before their children: Roaming before Start Menu, Local before
  // INetCache, and Windows before System32 and Fonts. A child placed first would create its parent
  // and spoil the parent's S_FALSE.
  const struct {
    int csidl;
    std::string folder;
  } cases[] = {
      {CSIDL_APPDATA, user + "/AppData/Roaming"},
      {CSIDL_LOCAL_APPDATA, user + "/AppData/Local"},
      {CSIDL_PERSONAL, user + "/Documents"},
      {CSIDL_DESKTOP, user + "/Desktop"},
      {CSIDL_FAVORITES, user + "/Favorites"},
      {CSIDL_STARTMENU, user + "/AppData/Roaming/Microsoft/Windows/Start Menu"},
      {CSIDL_INTERNET_CACHE, user + "/AppData/Local/Microsoft/Windows/INetCache"},
      {CSIDL_COMMON_APPDATA, "/ProgramData"},
      {CSIDL_COMMON_DOCUMENTS, "/users/Public/Documents"},
      {CSIDL_PROGRAM_FILES, "/Program Files"},
      {CSIDL_PROGRAM_FILESX86, "/Program Files (x86)"},
      {CSIDL_WINDOWS, "/Windows"},
      {CSIDL_SYSTEM, "/Windows/System32"},
      {CSIDL_FONTS, "/Windows/Fonts"},
  };
  // The two numbers share one folder, so this one is kept out of the table: by its turn the folder
  // would already exist.
  EXPECT_EQ(tw::SpecialFolderPath(CSIDL_DESKTOPDIRECTORY), tw::SpecialFolderPath(CSIDL_DESKTOP));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string expected = root + c.folder;
    WCHAR path[260];
    // Missing: the path comes with S_FALSE, and nothing is created.
    ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_FALSE);
    EXPECT_EQ(Utf16ToUtf8(path), expected);
    EXPECT_FALSE(fs::exists(expected));
    // This variant has no S_FALSE to report a missing folder with, so without the create argument
    // it answers FALSE.
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, c.csidl, FALSE));

    PIDLIST_ABSOLUTE list = nullptr;
    // An item list is made for a folder that does not exist yet, and it leads back to the same
    // path.
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, c.csidl, &list), S_OK);
    ASSERT_TRUE(SHGetPathFromIDListW(list, path));
    ILFree(list);
    EXPECT_EQ(Utf16ToUtf8(path), expected);

    // The create flag travels in the same argument as the folder number, so the function has to
    // separate the two before looking the number up.
    ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(Utf16ToUtf8(path), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, c.csidl, FALSE));
  }
}

TEST(SpecialFolders, KnownFoldersAndBadArguments) {
  PWSTR path = nullptr;
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // A failed call leaves null behind, so there is nothing to free here; the successful calls below
  // hand over a text that the caller frees.
  EXPECT_EQ(path, nullptr);
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path), S_OK);
  EXPECT_EQ(std::u16string(path), tw::SpecialFolderPath(CSIDL_APPDATA));
  std::free(path);
  // With this flag the folder need not exist: S_OK comes without creating it, unlike the plain
  // call above.
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppDataLow, KF_FLAG_DONT_VERIFY, nullptr, &path), S_OK);
  EXPECT_EQ(std::u16string(path), tw::SpecialFolderPath(CSIDL_LOCAL_APPDATA) + u"Low");
  std::free(path);
  // The download folder has no CSIDL: it sits in the user's profile folder.
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &path), S_OK);
  EXPECT_EQ(std::u16string(path), tw::SpecialFolderPath(CSIDL_PROFILE) + u"/Downloads");
  EXPECT_TRUE(fs::is_directory(tw::Utf16ToUtf8(path)));
  std::free(path);

  WCHAR buffer[260];
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7f, nullptr, 0, buffer), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
  // The pointer starts as a non-null address that is no list, so the null check below proves that
  // the failing call reset it.
  PIDLIST_ABSOLUTE list = reinterpret_cast<PIDLIST_ABSOLUTE>(buffer);
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 0x7f, &list), E_INVALIDARG);
  EXPECT_EQ(list, nullptr);
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, buffer));
  EXPECT_EQ(buffer[0], 0);

  const std::u16string windows = tw::SpecialFolderPath(CSIDL_WINDOWS);
  // When the buffer is large enough the result is the length without the terminator; when it is
  // too small, as with 2 below, the result is the size needed with the terminator counted.
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 260), windows.size());
  EXPECT_EQ(std::u16string(buffer), windows);
  EXPECT_EQ(GetSystemDirectoryW(buffer, 2), tw::SpecialFolderPath(CSIDL_SYSTEM).size() + 1);  // size needed
}

TEST(ShellExecute, SplitsParametersAsTheWindowsRunTimeDoes) {
  // In the last case the backslash before the final quote makes that quote literal. The group is
  // then never closed and runs to the end of the text, so the argument ends in a quote and not in
  // a backslash. Blank text gives no arguments at all, while an empty pair of quotes gives one
  // empty argument.
  const struct {
    std::u16string text;
    std::vector<std::u16string> args;
  } cases[] = {
      {u"a b\tc", {u"a", u"b", u"c"}},
      {u"  ", {}},
      {u"\"a b\" c", {u"a b", u"c"}},
      {u"\"\"", {u""}},
      {u"a\\\\b", {u"a\\\\b"}},           // backslashes before other text stay
      {u"a\\\\\"b c\"", {u"a\\b c"}},      // 2n before a quote: n, and the quote groups
      {u"a\\\"b", {u"a\"b"}},              // 2n+1: n and a literal quote
      {u"\"a\"\"b\" c", {u"a\"b", u"c"}},  // "" inside a group is a quote
      {u"\"C:\\Program Files\\\"", {u"C:\\Program Files\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(tw::SplitParameters(c.text), c.args) << Utf16ToUtf8(c.text);
}

TEST(ShellExecute, RecordsUrlsAndDocumentsAndAnswersSuccess) {
  // The log outlives a single test, and the count of two below holds only from an empty start.
  tw::testing::ShellExecuteLog::Clear();
  std::string document = tw::PlatformRoot() + "/note.txt";
  WriteFile(document, "x");
  HINSTANCE url = ShellExecuteW(nullptr, u"open", u"https://example.com/?q=1", nullptr, nullptr, SW_SHOW);
  // The null verb is passed on purpose; the log shows it as an empty text.
  HINSTANCE doc = ShellExecuteW(nullptr, nullptr, W(document).c_str(), u"-x", u"/tmp", SW_SHOWMAXIMIZED);
  // The handle is really a number: values above 32 mean success, and smaller ones are error codes
  // such as SE_ERR_FNF.
  EXPECT_GT(reinterpret_cast<INT_PTR>(url), 32);
  EXPECT_GT(reinterpret_cast<INT_PTR>(doc), 32);

  auto records = tw::testing::ShellExecuteLog::Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].verb, u"open");
  EXPECT_EQ(records[0].file, u"https://example.com/?q=1");
  EXPECT_EQ(records[0].show, SW_SHOW);
  // A URL is logged but starts no process, and the same goes for the text document below.
  EXPECT_FALSE(records[0].started);
  EXPECT_EQ(records[1].verb, u"");
  EXPECT_EQ(records[1].parameters, u"-x");
  EXPECT_EQ(records[1].directory, u"/tmp");
  EXPECT_EQ(records[1].show, SW_SHOWMAXIMIZED);
  EXPECT_FALSE(records[1].started);
}

TEST(ShellExecute, MissingProgramIsFileNotFound) {
  std::u16string missing = W(tw::PlatformRoot()) + u"\\Windows\\explorer.exe";
  // Clearing the last error first makes sure that the code read below was set by this call.
  SetLastError(0);
  HINSTANCE result = ShellExecuteW(nullptr, u"open", missing.c_str(), nullptr, nullptr, SW_SHOW);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(result), SE_ERR_FNF);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", nullptr, nullptr, nullptr, SW_SHOW)), SE_ERR_FNF);

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = missing.c_str();
  // The Ex form reports a failure in three places, which are checked together: the return value,
  // the last error and hInstApp. hProcess stays null although a handle was asked for.
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_FNF);
  EXPECT_EQ(info.hProcess, nullptr);
  EXPECT_FALSE(ShellExecuteExW(nullptr));
  // The structure's size field is checked, so a wrong size is refused.
  info.cbSize = 3;
  EXPECT_FALSE(ShellExecuteExW(&info));
}

TEST(ShellExecute, StartsARealProgramWithItsParametersAndFolder) {
  tw::testing::ShellExecuteLog::Clear();
  const std::string folder = tw::PlatformRoot() + "/work";
  fs::create_directories(folder);
  // The shell writes its first argument into the file named by the second, relative to the
  // working folder: both arguments arrive split as the Windows run-time splits them.
  const std::u16string parameters = u"-c \"printf '%s' \\\"$1\\\" > \\\"$2\\\"\" sh \"hello  \\\"world\\\"\" out.txt";
  // The parameters split into -c, the script, sh, the greeting and out.txt. The shell takes "sh"
  // as $0, so the greeting becomes $1 and out.txt becomes $2. The double space and the inner
  // quotes in the greeting would be lost if the text were split again on the way.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The first flag asks for the process handle, which the caller then owns and closes below.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.lpVerb = u"open";
  info.lpFile = u"/bin/sh";
  info.lpParameters = parameters.c_str();
  // The structure stores only a pointer, so the converted text needs a variable that lives until
  // the call.
  const std::u16string directory = W(folder);
  info.lpDirectory = directory.c_str();
  info.nShow = SW_HIDE;
  ASSERT_TRUE(ShellExecuteExW(&info));
  ASSERT_NE(info.hProcess, nullptr);
  // The wait must come before the output is read, since the program runs on its own and may not
  // have written the file yet.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
  // Starting from STILL_ACTIVE, a zero below can come only from the call.
  DWORD exitCode = STILL_ACTIVE;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &exitCode));  // a real process handle
  EXPECT_EQ(exitCode, 0u);
  EXPECT_TRUE(CloseHandle(info.hProcess));
  EXPECT_EQ(ReadFile(folder + "/out.txt"), "hello  \"world\"");

  auto records = tw::testing::ShellExecuteLog::Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].started);
  EXPECT_GT(records[0].processId, 0);
  // The log keeps the parameters as they were passed, before any splitting.
  EXPECT_EQ(records[0].parameters, parameters);
  EXPECT_EQ(records[0].show, SW_HIDE);

  // A program found on the search path, started without a handle.
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"true", nullptr, nullptr, SW_SHOW)), 32);
  // The log was not cleared in between, so the newest record is the one to look at.
  EXPECT_TRUE(tw::testing::ShellExecuteLog::Records().back().started);
}

TEST(ShellFolders, CreateDirectoryResults) {
  const std::string root = tw::PlatformRoot();
  WriteFile(root + "/file", "x");
  // The cases build on each other: the first creates a/b/c with its parents, and the second finds
  // it there. An existing folder and an existing file give different codes, and a path below a
  // file is reported as not found. The last name has 250 characters before the root is added,
  // which is too long.
  const struct {
    std::u16string path;
    int result;
  } cases[] = {
      {W(root) + u"\\a\\b\\c\\", ERROR_SUCCESS},  // both separators, a trailing one allowed
      {W(root) + u"/a/b/c", ERROR_ALREADY_EXISTS},
      {W(root) + u"/file", ERROR_FILE_EXISTS},
      {W(root) + u"/file/sub", ERROR_PATH_NOT_FOUND},
      {u"relative\\path", ERROR_BAD_PATHNAME},
      {u"", ERROR_BAD_PATHNAME},
      {W(root) + u"/" + std::u16string(250, u'x'), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, c.path.c_str(), nullptr), c.result) << Utf16ToUtf8(c.path);
  EXPECT_TRUE(fs::is_directory(root + "/a/b/c"));
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, nullptr, nullptr), ERROR_BAD_PATHNAME);
}

TEST(ShellFolders, FileOperationsCopyMoveAndDeleteSilently) {
  const std::string root = tw::PlatformRoot();
  WriteFile(root + "/src/tree/a.txt", "a");
  WriteFile(root + "/src/tree/sub/b.txt", "b");
  WriteFile(root + "/dest/tree/a.txt", "old");
  fs::create_directories(root + "/dest");
  const FILEOP_FLAGS quiet = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  // The combined value is pinned, so a changed flag constant is noticed here: 0x4 + 0x10 + 0x200 +
  // 0x400 = 0x614.
  ASSERT_EQ(quiet, 0x614);

  // Copy a folder into an existing folder, replacing what is there.
  std::u16string from = List({root + "/src/tree"}), to = List({root + "/dest"});
  SHFILEOPSTRUCTW op{nullptr, FO_COPY, from.c_str(), to.c_str(), quiet};
  EXPECT_EQ(SHFileOperationW(&op), 0);
  EXPECT_FALSE(op.fAnyOperationsAborted);
  // The source folder lands inside the destination under its own name, and the file that held
  // "old" is overwritten without a question.
  EXPECT_EQ(ReadFile(root + "/dest/tree/a.txt"), "a");
  EXPECT_EQ(ReadFile(root + "/dest/tree/sub/b.txt"), "b");

  // Copy one file to a new name; move it on; wildcards pick the sources.
  from = List({root + "/src/tree/a.txt"});
  to = List({root + "/copy.txt"});
  op = {nullptr, FO_COPY, from.c_str(), to.c_str(), quiet};
  EXPECT_EQ(SHFileOperationW(&op), 0);
  from = List({root + "/copy.txt"});
  to = List({root + "/moved.txt"});
  op = {nullptr, FO_MOVE, from.c_str(), to.c_str(), quiet};
  EXPECT_EQ(SHFileOperationW(&op), 0);
  EXPECT_FALSE(fs::exists(root + "/copy.txt"));
  EXPECT_EQ(ReadFile(root + "/moved.txt"), "a");
  WriteFile(root + "/src/x.tmp", "1");
  WriteFile(root + "/src/Y.TMP", "2");
  // The pattern is matched without regard to case, so Y.TMP goes as well, while the folder named
  // tree does not match and stays.
  from = List({root + "/src/*.tmp"});
  op = {nullptr, FO_DELETE, from.c_str(), nullptr, quiet};
  EXPECT_EQ(SHFileOperationW(&op), 0);
  EXPECT_FALSE(fs::exists(root + "/src/x.tmp"));
  EXPECT_FALSE(fs::exists(root + "/src/Y.TMP"));
  EXPECT_TRUE(fs::exists(root + "/src/tree"));

  // Delete a folder with its contents; a trailing separator is fine; missing is an error.
  from = List({root + "/dest/tree\\"});
  op = {nullptr, FO_DELETE, from.c_str(), nullptr, quiet};
  EXPECT_EQ(SHFileOperationW(&op), 0);
  EXPECT_FALSE(fs::exists(root + "/dest/tree"));
  // The same request is repeated on purpose: the first run removed the folder, so the second finds
  // nothing.
  EXPECT_EQ(SHFileOperationW(&op), ERROR_FILE_NOT_FOUND);
  // Paths must be absolute; a relative one is refused with the shell's own code instead of a
  // system error.
  from = List({"relative"});
  op = {nullptr, FO_DELETE, from.c_str(), nullptr, quiet};
  EXPECT_EQ(SHFileOperationW(&op), DE_INVALIDFILES);
  EXPECT_EQ(SHFileOperationW(nullptr), ERROR_INVALID_PARAMETER);
}

TEST(ShellFolders, MoveToAnotherFileSystemTakesTheWholeFolder) {
  const std::string root = tw::PlatformRoot();
  struct stat here {}, there {};
  // The device numbers are compared only once both stat calls have succeeded. On a single file
  // system the move could be a plain rename, and the copying this test is about would not be
  // needed.
  if (::stat(root.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  // The process id keeps test runs that happen at the same time out of each other's folder.
  const std::string away = "/dev/shm/tarnwick-move-" + std::to_string(::getpid());
  fs::remove_all(away);
  fs::create_directories(away);
  WriteFile(root + "/tree/a.txt", "a");
  WriteFile(root + "/tree/sub/b.txt", "b");
  const std::u16string from = List({root + "/tree"}), to = List({away});
  // The flag against recursion is set as well, and the subfolder must still arrive: a move takes
  // the folder as a whole.
  SHFILEOPSTRUCTW op{nullptr, FO_MOVE, from.c_str(), to.c_str(),
                     FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NORECURSION};
  EXPECT_EQ(SHFileOperationW(&op), 0);
  EXPECT_EQ(ReadFile(away + "/tree/a.txt"), "a");
  EXPECT_EQ(ReadFile(away + "/tree/sub/b.txt"), "b");
  EXPECT_FALSE(fs::exists(root + "/tree"));
  // This folder lies outside the platform root, so the test removes it itself. The checks above
  // use EXPECT, which lets the test go on to this line after a failure.
  fs::remove_all(away);
}

TEST(ShellStrings, AFileAddressGivesThePathItNamesWithItsEscapesDecoded) {
  // Escapes are decoded as UTF-8 bytes, so %E3%81%82 becomes the single character U+3042, and the
  // query is dropped. An empty host and localhost both mean this machine; another host is refused.
  // So is %00, because a NUL would end the path early.
  const struct {
    const char16_t* url;
    HRESULT result;
    const char16_t* path;
  } cases[] = {
      {u"file:///tmp/cabinet/a%20b.png", S_OK, u"/tmp/cabinet/a b.png"},
      {u"FILE://localhost/tmp/%E3%81%82.png?x=1", S_OK, u"/tmp/\u3042.png"},
      {u"file:/tmp/plain", S_OK, u"/tmp/plain"},
      {u"file://server/share/a.png", E_INVALIDARG, u""},
      {u"http://example.com/a.png", E_INVALIDARG, u""},
      {u"file:///tmp/a%00b", E_INVALIDARG, u""},
      {u"file:relative", E_INVALIDARG, u""},
  };
  for (const auto& c : cases) {
    // The size goes in as the room in characters and comes back as the length without the
    // terminator.
    WCHAR path[64] = {};
    DWORD size = 64;
    EXPECT_EQ(PathCreateFromUrlW(c.url, path, &size, 0), c.result) << tw::Utf16ToUtf8(c.url);
    if (c.result == S_OK) {
      EXPECT_EQ(std::u16string(path), c.path);
      EXPECT_EQ(size, std::u16string(c.path).size());
    }
  }
  // Too little room: the room needed, terminator included.
  WCHAR small[4];
  DWORD size = 4;
  EXPECT_EQ(PathCreateFromUrlW(u"file:///tmp/longer", small, &size, 0), E_POINTER);
  // "/tmp/longer" has 11 characters, and the terminator makes 12.
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(PathCreateFromUrlW(nullptr, small, &size, 0), E_INVALIDARG);
}

TEST(ShellStrings, UrlHashIsStableAndSpreads) {
  BYTE a16[16], b16[16], a32[32], again[32], other[32];
  ASSERT_EQ(UrlHashW(u"https://example.com/", a16, sizeof a16), S_OK);
  ASSERT_EQ(UrlHashW(u"https://example.com/", a32, sizeof a32), S_OK);
  ASSERT_EQ(UrlHashW(u"https://example.com/", again, sizeof again), S_OK);
  ASSERT_EQ(UrlHashW(u"https://example.com", other, sizeof other), S_OK);
  ASSERT_EQ(UrlHashW(u"https://example.com/", b16, sizeof b16), S_OK);
  EXPECT_EQ(0, std::memcmp(a32, again, 32));
  EXPECT_EQ(0, std::memcmp(a16, b16, 16));
  EXPECT_EQ(0, std::memcmp(a16, a32, 16));  // the short form is the long one cut
  // One missing slash at the end must already change the hash.
  EXPECT_NE(0, std::memcmp(a32, other, 32));
  // A fixed value, so that hashes kept in files stay valid across builds.
  BYTE empty[4];
  ASSERT_EQ(UrlHashW(u"", empty, sizeof empty), S_OK);
  EXPECT_EQ(empty[0], 0xe3);  // SHA-256 of no bytes begins e3 b0 c4 42
  EXPECT_EQ(empty[3], 0x42);
  // This is eight times the 32 bytes SHA-256 yields. The second block must differ from the first,
  // so longer results are not the same digest repeated. 256 bytes is the largest size accepted;
  // 257 is refused below.
  BYTE big[256];
  EXPECT_EQ(UrlHashW(u"x", big, sizeof big), S_OK);
  EXPECT_NE(0, std::memcmp(big, big + 32, 32));

  EXPECT_EQ(UrlHashW(nullptr, a16, 16), E_INVALIDARG);
  EXPECT_EQ(UrlHashW(u"x", nullptr, 16), E_INVALIDARG);
  EXPECT_EQ(UrlHashW(u"x", a16, 0), E_INVALIDARG);
  EXPECT_EQ(UrlHashW(u"x", big, 257), E_INVALIDARG);
}

TEST(ShellStrings, StrDupCopiesAndRefusesNull) {
  LPWSTR copy = nullptr;
  ASSERT_EQ(SHStrDupW(u"text", &copy), S_OK);
  EXPECT_EQ(std::u16string(copy), u"text");
  std::free(copy);
  EXPECT_EQ(SHStrDupW(nullptr, &copy), E_INVALIDARG);
  // The pointer still held the freed address from above, so null here shows that the refusing call
  // clears it.
  EXPECT_EQ(copy, nullptr);
}

TEST(ShellStrings, StrToIntReadsASignAndLeadingDigitsOnly) {
  struct Case {
    const char16_t* text;
    int expected;
  };
  // Reading stops at the first character that is no digit, so "-17px" gives -17. Leading blanks
  // are not skipped, which makes " 5" zero. The large value is 2^32 + 1, which leaves 1.
  const Case cases[] = {
      {u"42", 42},        {u"-17px", -17}, {u"+8", 8},   {u" 5", 0},  {u"x1", 0},
      {u"", 0},           {u"-", 0},       {u"007", 7},  {u"2147483647", 2147483647},
      {u"4294967297", 1},  // wraps in 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(StrToIntW(c.text), c.expected) << tw::Utf16ToUtf8(c.text);
  EXPECT_EQ(StrToIntW(nullptr), 0);
}

std::u16string Combined(const char16_t* base, const char16_t* relative, DWORD flags = 0) {
  DWORD size = 0;
  EXPECT_EQ(UrlCombineW(base, relative, nullptr, &size, flags), E_POINTER);
  std::u16string out(size, u'\0');
  EXPECT_EQ(UrlCombineW(base, relative, out.data(), &size, flags), S_OK);
  EXPECT_EQ(size + 1, out.size());
  out.resize(size);
  return out;
}

TEST(ShellUrls, CombineResolvesReferencesAgainstTheBase) {
  // The reference-resolution examples of RFC 3986.
  const char16_t* base = u"http://a/b/c/d;p?q";
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"g:h", u"g:h"},
      {u"g", u"http://a/b/c/g"},
      {u"./g", u"http://a/b/c/g"},
      {u"g/", u"http://a/b/c/g/"},
      {u"/g", u"http://a/g"},
      {u"//g", u"http://g"},
      {u"?y", u"http://a/b/c/d;p?y"},
      {u"g?y#s", u"http://a/b/c/g?y#s"},
      {u"#s", u"http://a/b/c/d;p?q#s"},
      {u"", u"http://a/b/c/d;p?q"},
      {u"..", u"http://a/b/"},
      {u"../../g", u"http://a/g"},
      {u"../../../../g", u"http://a/g"},
      {u"/./g", u"http://a/g"},
      {u"g/../h", u"http://a/b/c/h"},
      {u"g;x=1/./y", u"http://a/b/c/g;x=1/y"},
  };
  for (const auto& [relative, expected] : cases) EXPECT_EQ(Combined(base, relative), expected) << tw::Utf16ToUtf8(relative);
  EXPECT_EQ(Combined(u"https://example.jp/osd/", u"search.xml"), u"https://example.jp/osd/search.xml");
  // With this flag the paths are still joined, but the dot segments stay.
  EXPECT_EQ(Combined(base, u"../g", URL_DONT_SIMPLIFY), u"http://a/b/c/../g");

  DWORD size = 4;
  WCHAR small[4];
  EXPECT_EQ(UrlCombineW(base, u"g", small, &size, 0), E_POINTER);
  EXPECT_EQ(size, 15u);  // "http://a/b/c/g" and its terminator
  // A base without a scheme cannot be resolved against, and this is reported before the size of
  // the buffer matters.
  EXPECT_EQ(UrlCombineW(u"no-scheme", u"g", small, &size, 0), E_INVALIDARG);
  EXPECT_EQ(UrlCombineW(nullptr, u"g", small, &size, 0), E_INVALIDARG);
}

TEST(ShellAppBars, TheTaskBarAnswersFromTheModelThatShapesTheWorkArea) {
  APPBARDATA data{};
  data.cbSize = sizeof data;
  // For the auto-hide question the edge is an input; for the position request below it is an
  // answer.
  data.uEdge = ABE_BOTTOM;
  EXPECT_EQ(SHAppBarMessage(ABM_GETAUTOHIDEBAR, &data), 0u);  // the default bar does not hide
  ASSERT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), UINT_PTR(TRUE));
  EXPECT_EQ(data.uEdge, UINT(ABE_BOTTOM));
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  // The bar sits at the bottom, so its upper edge is where the work area ends.
  EXPECT_EQ(data.rc.top, work.bottom);
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &data), UINT_PTR(ABS_ALWAYSONTOP));

  // The current model is copied and one field changed, so the bar keeps its edge and its window.
  tw::TaskBarModel hidden = tw::GetTaskBarModel();
  hidden.autoHide = true;
  tw::SetTaskBarModel(hidden);
  // The answer is the bar's window handle carried as an integer, and it is given only for the edge
  // the bar is on: asking for the top yields 0.
  EXPECT_EQ(SHAppBarMessage(ABM_GETAUTOHIDEBAR, &data), reinterpret_cast<UINT_PTR>(hidden.window));
  data.uEdge = ABE_TOP;
  EXPECT_EQ(SHAppBarMessage(ABM_GETAUTOHIDEBAR, &data), 0u);

  data.cbSize = 4;
  EXPECT_EQ(SHAppBarMessage(ABM_REMOVE, &data), 0u);
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, nullptr), 0u);
}

TEST(Shortcuts, InternetShortcutRoundTrip) {
  const std::string path = tw::PlatformRoot() + "/Favorites/Example.url";
  fs::create_directories(fs::path(path).parent_path());
  // The address mixes characters outside ASCII with an escape. The file must hold the former as
  // UTF-8 and leave %20 undecoded.
  const std::u16string url = u"https://例え.jp/a?b=c&d=%20";
  ASSERT_EQ(tw::WriteInternetShortcut(W(path).c_str(), url.c_str()), S_OK);
  EXPECT_EQ(ReadFile(path), "[InternetShortcut]\r\nURL=" + Utf16ToUtf8(url) + "\r\n");
  std::u16string read;
  ASSERT_EQ(tw::ReadInternetShortcut(W(path).c_str(), read), S_OK);
  EXPECT_EQ(read, url);

  // Files written by other tools: other sections and keys first, the key in another case.
  WriteFile(path, "[DEFAULT]\r\nBASEURL=http://other/\r\n[InternetShortcut]\r\nIconIndex=0\r\nurl=http://x/\r\n");
  // BASEURL ends in the wanted key and stands in an earlier section, so it would be picked up by a
  // search that ignored whole key names or sections.
  ASSERT_EQ(tw::ReadInternetShortcut(W(path).c_str(), read), S_OK);
  EXPECT_EQ(read, u"http://x/");
  WriteFile(path, "[InternetShortcut]\r\n");
  // A shortcut without an address is no failure, but S_FALSE and the emptied text set it apart
  // from a found one. The text still held the address read before.
  EXPECT_EQ(tw::ReadInternetShortcut(W(path).c_str(), read), S_FALSE);
  EXPECT_EQ(read, u"");
  EXPECT_EQ(tw::ReadInternetShortcut((W(path) + u"x").c_str(), read), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // The line break would add a second URL line to the file, so such an address is refused.
  EXPECT_EQ(tw::WriteInternetShortcut(W(path).c_str(), u"http://a/\r\nURL=http://b/"), E_INVALIDARG);
  EXPECT_EQ(tw::WriteInternetShortcut(nullptr, u"x"), E_INVALIDARG);
}

TEST(Shortcuts, ShellLinkRoundTrip) {
  const std::u16string path = W(tw::PlatformRoot()) + u"/Tarnwick.lnk";
  tw::ShellLinkData link;
  link.target = u"/opt/tarnwick/Tarnwick.exe";
  // Quotes, the lone backslash and the line break in the description must come back unchanged, so
  // the link file has to keep them without splitting or trimming.
  link.arguments = u"-new \"a b\" \\x";
  link.workingDirectory = u"/opt/tarnwick";
  link.description = u"two\nlines";
  link.iconLocation = u"/opt/tarnwick/Tarnwick.exe";
  link.iconIndex = 2;
  link.showCommand = SW_SHOWMAXIMIZED;
  link.hotkey = 0x0654;
  ASSERT_EQ(tw::WriteShellLink(path.c_str(), link), S_OK);
  tw::ShellLinkData read;
  ASSERT_EQ(tw::ReadShellLink(path.c_str(), read), S_OK);
  EXPECT_EQ(read.target, link.target);
  EXPECT_EQ(read.arguments, link.arguments);
  EXPECT_EQ(read.workingDirectory, link.workingDirectory);
  EXPECT_EQ(read.description, link.description);
  EXPECT_EQ(read.iconLocation, link.iconLocation);
  EXPECT_EQ(read.iconIndex, 2);
  EXPECT_EQ(read.showCommand, SW_SHOWMAXIMIZED);
  EXPECT_EQ(read.hotkey, 0x0654);
  // The file exists but has foreign content, which is reported as invalid data and not as a
  // missing file.
  WriteFile(Utf16ToUtf8(path), "not a link");
  EXPECT_EQ(tw::ReadShellLink(path.c_str(), read), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
}

// Callers bind the property system by module name; its modules stand beside this library and
// open the stores of link files.
TEST(ShellPropertySystem, ItsModulesLoadByNameAndOpenLinkFileStores) {
  HMODULE propsys = LoadLibraryW(u"propsys.dll");
  HMODULE shell = LoadLibraryW(u"Shell32.dll");  // the callers' spellings differ in case
  ASSERT_NE(propsys, nullptr);
  ASSERT_NE(shell, nullptr);
  // The signature is written out by hand here, as the compiler cannot compare it with the exported
  // function. It has to match exactly, because a wrong one would show only when called.
  auto* keyFromName = tw::ProcAddressAs<HRESULT(LPCWSTR, PROPERTYKEY*)>(propsys, "PSGetPropertyKeyFromName");
  auto* format = tw::ProcAddressAs<HRESULT(REFPROPERTYKEY, REFPROPVARIANT, PROPDESC_FORMAT_FLAGS, LPWSTR*)>(
      propsys, "PSFormatForDisplayAlloc");
  auto* storeFromName = tw::ProcAddressAs<HRESULT(LPCWSTR, IBindCtx*, GETPROPERTYSTOREFLAGS, REFIID, void**)>(
      shell, "SHGetPropertyStoreFromParsingName");
  ASSERT_TRUE(keyFromName && format && storeFromName);

  PROPERTYKEY key{};
  ASSERT_EQ(keyFromName(u"System.AppUserModel.ID", &key), S_OK);
  EXPECT_TRUE(key == PKEY_AppUserModel_ID);
  EXPECT_EQ(keyFromName(u"System.NoSuchProperty", &key), TYPE_E_ELEMENTNOTFOUND);

  tw::testing::ScopedTempDir folder;
  const std::u16string link = Utf8ToUtf16(folder.path() + "/pinned.lnk");
  tw::ShellLinkData data;
  data.target = u"/opt/tarnwick/tarnwick";
  data.appUserModelId = u"Ombrix.Tarnwick5.Default";
  ASSERT_EQ(tw::WriteShellLink(link.c_str(), data), S_OK);
  IPropertyStore* store = nullptr;
  ASSERT_EQ(storeFromName(link.c_str(), nullptr, GPS_DEFAULT, IID_IPropertyStore, reinterpret_cast<void**>(&store)),
            S_OK);
  PROPVARIANT value;
  PropVariantInit(&value);
  ASSERT_EQ(store->GetValue(PKEY_AppUserModel_ID, &value), S_OK);
  // The store can go before the value is used: the value owns its text, which PropVariantClear
  // frees further down.
  store->Release();
  LPWSTR text = nullptr;
  ASSERT_EQ(format(PKEY_AppUserModel_ID, value, PDFF_DEFAULT, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"Ombrix.Tarnwick5.Default");
  CoTaskMemFree(text);
  PropVariantClear(&value);

  // Texts are shown as they are, an empty value as the empty text; other values are not
  // formatted here.
  struct Case {
    VARTYPE vt;
    const char16_t* text;
    HRESULT result;
    const char16_t* shown;
  } cases[] = {
      {VT_EMPTY, nullptr, S_OK, u""},
      {VT_LPWSTR, u"Tarnwick.Browser", S_OK, u"Tarnwick.Browser"},
      {VT_BSTR, u"Tarnwick.Browser", S_OK, u"Tarnwick.Browser"},
      {VT_I4, nullptr, E_NOTIMPL, nullptr},
  };
  for (const Case& c : cases) {
    PROPVARIANT shown;
    PropVariantInit(&shown);
    shown.vt = c.vt;
    // Each text is allocated the way its type requires, because PropVariantClear frees a VT_LPWSTR
    // as task memory and a VT_BSTR as a BSTR.
    if (c.vt == VT_LPWSTR) SHStrDupW(c.text, &shown.pwszVal);
    if (c.vt == VT_BSTR) shown.bstrVal = SysAllocString(c.text);
    // An address that is neither null nor usable goes in, so the null check in the failing case
    // proves that the function wrote to it.
    text = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(format(PKEY_AppUserModel_ID, shown, PDFF_DEFAULT, &text), c.result) << c.vt;
    if (c.shown) {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), c.shown) << c.vt;
      CoTaskMemFree(text);
    } else {
      EXPECT_EQ(text, nullptr) << c.vt;
    }
    PropVariantClear(&shown);
  }

  // Only links have a store here, and a missing file has none.
  const std::u16string page = Utf8ToUtf16(folder.path() + "/page.url");
  ASSERT_EQ(tw::WriteInternetShortcut(page.c_str(), u"https://example.org/"), S_OK);
  EXPECT_EQ(storeFromName(page.c_str(), nullptr, GPS_DEFAULT, IID_IPropertyStore, reinterpret_cast<void**>(&store)),
            E_NOINTERFACE);
  EXPECT_EQ(storeFromName((link + u".gone").c_str(), nullptr, GPS_DEFAULT, IID_IPropertyStore,
                          reinterpret_cast<void**>(&store)),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // Before these two failing calls the pointer still named the store released above, so null means
  // it was reset.
  EXPECT_EQ(store, nullptr);
  // The modules are let go last, since the function pointers taken from them lead into their code.
  FreeLibrary(shell);
  FreeLibrary(propsys);
}

TEST(ShellNotify, ChangeNotificationsAreRecorded) {
  tw::testing::ShellExecuteLog::Clear();
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  // The whole list is compared, so a second or repeated notification would fail the test as well.
  EXPECT_EQ(tw::testing::ShellExecuteLog::ChangeNotifications(), (std::vector<LONG>{SHCNE_ASSOCCHANGED}));
}

}  // namespace

// Callers bind the perceived-type function by name in "shlwapi.dll".
TEST(ShellPerceivedTypes, AnExtensionGivesItsKindWithoutRegardToCase) {
  HMODULE shlwapi = LoadLibraryW(u"shlwapi.dll");
  ASSERT_NE(shlwapi, nullptr);
  auto* perceived = tw::ProcAddressAs<AssocGetPerceivedTypeFunction>(shlwapi, "AssocGetPerceivedType");
  ASSERT_NE(perceived, nullptr);
  // Two failures are told apart: ".qqq" is well formed but unknown and gives E_FAIL, while "png"
  // lacks its dot and is refused as an argument.
  struct Case {
    const char16_t* extension;
    HRESULT result;
    PERCEIVED type;
    const char16_t* text;
  } cases[] = {
      {u".png", S_OK, PERCEIVED_TYPE_IMAGE, u"image"},     {u".PNG", S_OK, PERCEIVED_TYPE_IMAGE, u"image"},
      {u".mp3", S_OK, PERCEIVED_TYPE_AUDIO, u"audio"},     {u".Mp4", S_OK, PERCEIVED_TYPE_VIDEO, u"video"},
      {u".txt", S_OK, PERCEIVED_TYPE_TEXT, u"text"},       {u".zip", S_OK, PERCEIVED_TYPE_COMPRESSED, u"compressed"},
      {u".qqq", E_FAIL, PERCEIVED_TYPE_UNSPECIFIED, nullptr}, {u"png", E_INVALIDARG, PERCEIVED_TYPE_UNSPECIFIED, nullptr},
  };
  for (const Case& c : cases) {
    PERCEIVED type = PERCEIVED_TYPE_UNSPECIFIED;
    PERCEIVEDFLAG flag = 0;
    LPWSTR text = nullptr;
    EXPECT_EQ(perceived(c.extension, &type, &flag, &text), c.result) << Utf16ToUtf8(c.extension);
    EXPECT_EQ(type, c.type) << Utf16ToUtf8(c.extension);
    // A null text cannot be put into a string, so on both sides null is compared as the empty
    // text.
    EXPECT_EQ(text ? std::u16string(text) : std::u16string(), c.text ? c.text : u"") << Utf16ToUtf8(c.extension);
    // The caller owns the returned text; for the failing cases this is null, which CoTaskMemFree
    // accepts.
    CoTaskMemFree(text);
  }
  FreeLibrary(shlwapi);
}
