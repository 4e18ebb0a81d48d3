#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/file.h"
#include "platform/root.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/FileFaults.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

class Files : public ::testing::Test {
 protected:
  std::u16string Path(const std::string& name) const { return tw::Utf8ToUtf16(dir_.path() + "/" + name); }
  std::string Native(const std::string& name) const { return dir_.path() + "/" + name; }
  void Write(const std::string& name, const std::string& content) const { std::ofstream(Native(name)) << content; }
  std::string Read(const std::string& name) const {
    std::ifstream in(Native(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileW(Path(name).c_str(), access, share, nullptr, disposition, flags, nullptr);
  }

  tw::testing::ScopedTempDir dir_;
};

TEST_F(Files, DispositionsCreateOpenAndTruncateWithTheirCodes) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;  // the last error after the call
    const char* contentAfter;
  };
  const Case cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = "f" + std::to_string(i++);
    if (c.exists) Write(name, "old");
    SetLastError(12345);
    HANDLE file = Open(name, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << name;
    EXPECT_EQ(GetLastError(), c.error) << name;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    struct stat st {};
    EXPECT_EQ(::stat(Native(name).c_str(), &st) == 0, c.contentAfter != nullptr) << name;
    if (c.contentAfter) {
      EXPECT_EQ(Read(name), c.contentAfter) << name;
    }
  }
  EXPECT_EQ(CreateFileW(Path("none/x").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(Open("f0", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);  // truncating needs write access
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateFileW(tw::Utf8ToUtf16(dir_.path()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);  // a folder opens only with backup semantics
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Files, ShareModesOfOpenHandlesDecideWhetherASecondOpenSucceeds) {
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  };
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  const Case cases[] = {
      {R, SR, R, SR, true},       {R, 0, R, SR, false},          {R, SR, W, SR | SW, false},
      {W, SR, R, SR, false},      {W, SR, R, SR | SW, true},     {R | W, SR | SW, R | W, SR | SW, true},
      {R, SR | SW, W, SW, false},  // the second must let the first go on reading
      {0, 0, R | W, 0, true},      // a handle for attributes only takes no part in sharing
  };
  Write("shared", "data");
  int i = 0;
  for (const Case& c : cases) {
    HANDLE first = Open("shared", c.firstAccess, c.firstShare, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE) << i;
    HANDLE second = Open("shared", c.secondAccess, c.secondShare, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens) << i;
    if (second == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << i;
    } else {
      CloseHandle(second);
    }
    CloseHandle(first);
    ++i;
  }
  // A conflicting CREATE_ALWAYS must not truncate the file it is refused.
  HANDLE reader = Open("shared", R, 0, OPEN_EXISTING);
  EXPECT_EQ(Open("shared", W, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Read("shared"), "data");
  // Nor may the file be deleted or replaced while a handle denies it.
  EXPECT_FALSE(DeleteFileW(Path("shared").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(reader);
  HANDLE again = Open("shared", R | W, 0, OPEN_EXISTING);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);  // closing released the share
  CloseHandle(again);
}

// Holds the file open for readers only until its input ends; prints "y" once it holds it.
TW_CHILD_MODE(hold_for_readers) {
  HANDLE file = CreateFileW(tw::Utf8ToUtf16(arguments.at(0)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::printf("%s\n", file != INVALID_HANDLE_VALUE ? "y" : "n");
  std::fflush(stdout);
  std::string rest;
  std::getline(std::cin, rest);
  return 0;
}

TEST_F(Files, ShareModesHoldBetweenProcesses) {
  Write("locked", "data");
  auto holder = tw::testing::ChildProcess::InMode("hold_for_readers", {Native("locked")},
                                                  {.readOutput = true, .writeInput = true});
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.ReadLine(), "y");
  HANDLE reader = Open("locked", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  EXPECT_EQ(Open("locked", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  holder.CloseInput();
  EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(Files, ReadWriteSeekAndSize) {
  HANDLE file = Open("data", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(file, "hello world", 11, &done, nullptr));
  EXPECT_EQ(done, 11u);
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 11u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_END), 6u);
  char buffer[16] = {};
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "world");
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(SetFilePointer(file, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));

  LARGE_INTEGER to{}, at{};
  to.QuadPart = 5;
  EXPECT_TRUE(SetFilePointerEx(file, to, &at, FILE_BEGIN));
  EXPECT_EQ(at.QuadPart, 5);
  EXPECT_TRUE(SetEndOfFile(file));
  LARGE_INTEGER size{};
  EXPECT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 5);
  EXPECT_TRUE(FlushFileBuffers(file));

  OVERLAPPED where{};
  where.Offset = 1;
  EXPECT_TRUE(ReadFile(file, buffer, 3, nullptr, &where));
  EXPECT_EQ(std::string(buffer, 3), "ell");
  where.Offset = 50;
  EXPECT_FALSE(ReadFile(file, buffer, 3, nullptr, &where));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));

  FILETIME written{};
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
  const FILETIME older = tw::Int64ToFileTime(tw::FileTimeToInt64(written) - 36000000000LL);
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &older));
  FILETIME after{};
  GetFileTime(file, nullptr, nullptr, &after);
  EXPECT_EQ(CompareFileTime(&after, &older), 0);
  CloseHandle(file);
  EXPECT_EQ(Read("data"), "hello");

  HANDLE readOnly = Open("data", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(readOnly, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(ReadFile(readOnly, buffer, 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(readOnly);

  HANDLE bogus = reinterpret_cast<HANDLE>(0x7770);
  EXPECT_FALSE(ReadFile(bogus, buffer, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, DeleteOnCloseRemovesOnlyTheFileThatWasOpened) {
  // A refused open deletes nothing.
  Write("kept.txt", "data");
  HANDLE holder = Open("kept.txt", GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("kept.txt", GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                 FILE_FLAG_DELETE_ON_CLOSE),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(holder);
  EXPECT_EQ(Read("kept.txt"), "data");

  // A file that took the name after a rename stays; the handle's own file goes.
  HANDLE temp = Open("temp.txt", GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(temp, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(MoveFileExW(Path("temp.txt").c_str(), Path("renamed.txt").c_str(), 0));
  Write("temp.txt", "new");
  CloseHandle(temp);
  EXPECT_EQ(Read("temp.txt"), "new");
  temp = Open("gone.txt", GENERIC_WRITE | DELETE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(temp, INVALID_HANDLE_VALUE);
  CloseHandle(temp);
  EXPECT_EQ(GetFileAttributesW(Path("gone.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Files, MoveFileExReplacesAtomicallyOnlyWhenAsked) {
  Write("new", "fresh");
  Write("target", "stale");
  EXPECT_FALSE(MoveFileExW(Path("new").c_str(), Path("target").c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(MoveFileW(Path("new").c_str(), Path("target").c_str()));
  EXPECT_EQ(Read("target"), "stale");

  EXPECT_TRUE(MoveFileExW(Path("new").c_str(), Path("target").c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(Read("target"), "fresh");
  EXPECT_EQ(GetFileAttributesW(Path("new").c_str()), INVALID_FILE_ATTRIBUTES);

  EXPECT_TRUE(MoveFileW(Path("target").c_str(), Path("moved").c_str()));
  EXPECT_FALSE(MoveFileExW(Path("target").c_str(), Path("x").c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // A read-only target is not replaced, as Windows refuses it.
  Write("other", "o");
  ASSERT_TRUE(SetFileAttributesW(Path("moved").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(MoveFileExW(Path("other").c_str(), Path("moved").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Files, InjectedFaultsFailTheNextWritesAndRenamesAndChangeNothing) {
  Write("a", "A");
  {
    tw::testing::ScopedFileFault fault(tw::FileFaultKind::Rename, 1, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(MoveFileExW(Path("a").c_str(), Path("b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Read("a"), "A");
    EXPECT_TRUE(MoveFileExW(Path("a").c_str(), Path("b").c_str(), MOVEFILE_REPLACE_EXISTING));  // only the next one
  }
  HANDLE file = Open("w", GENERIC_WRITE, 0, CREATE_ALWAYS);
  {
    tw::testing::ScopedFileFault fault(tw::FileFaultKind::Write, 2, ERROR_DISK_FULL);
    DWORD done = 99;
    EXPECT_FALSE(WriteFile(file, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(CopyFileW(Path("b").c_str(), Path("copy").c_str(), FALSE));
    EXPECT_EQ(GetFileAttributesW(Path("copy").c_str()), INVALID_FILE_ATTRIBUTES);  // no partial copy left
    EXPECT_TRUE(WriteFile(file, "y", 1, &done, nullptr));
  }
  CloseHandle(file);
  EXPECT_EQ(Read("w"), "y");
}

TEST_F(Files, AttributesCopyDeleteAndFolders) {
  Write("plain", "p");
  Write(".dotted", "d");
  EXPECT_EQ(GetFileAttributesW(Path("plain").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(Path(".dotted").c_str()), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesW(tw::Utf8ToUtf16(dir_.path()).c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(Path("missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  ASSERT_TRUE(SetFileAttributesW(Path("plain").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(Path("plain").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  struct stat st {};
  ::stat(Native("plain").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // Read-only holds even for a user the file system lets write anything.
  EXPECT_EQ(Open("plain", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileW(Path("plain").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  EXPECT_TRUE(CopyFileW(Path("plain").c_str(), Path("copy").c_str(), TRUE));
  EXPECT_EQ(Read("copy"), "p");
  EXPECT_EQ(GetFileAttributesW(Path("copy").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(CopyFileW(Path(".dotted").c_str(), Path("copy").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

  ASSERT_TRUE(SetFileAttributesW(Path("plain").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(Path("plain").c_str()), FILE_ATTRIBUTE_NORMAL);
  ::stat(Native("plain").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0222, 0200u);  // writable again by the owner only
  EXPECT_TRUE(DeleteFileW(Path("plain").c_str()));
  EXPECT_FALSE(DeleteFileW(Path("plain").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(GetFileAttributesExW(Path(".dotted").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 1u);

  EXPECT_TRUE(CreateDirectoryW(Path("sub").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(Path("sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryW(Path("no/sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  Write("sub/f", "f");
  EXPECT_FALSE(DeleteFileW(Path("sub").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(RemoveDirectoryW(Path("sub").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectoryW(Path("copy").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_TRUE(DeleteFileW(Path("sub/f").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(Path("sub").c_str()));
}

TEST_F(Files, FindListsMatchingEntriesInWindowsOrder) {
  Write("b.txt", "bb");
  Write("A.TXT", "a");
  Write("c.ini", "c");
  ::mkdir(Native("Folder").c_str(), 0700);
  auto list = [&](const std::u16string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(tw::Utf16ToUtf8(data.cFileName));
    while (FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return names;
  };
  EXPECT_EQ(list(Path("*.*")), (std::vector<std::string>{".", "..", "A.TXT", "b.txt", "c.ini", "Folder"}));
  EXPECT_EQ(list(Path("*.txt")), (std::vector<std::string>{"A.TXT", "b.txt"}));
  EXPECT_EQ(list(tw::NormalizeSeparators(Path("")) + u"?.ini"), (std::vector<std::string>{"c.ini"}));
  EXPECT_EQ(list(Path("folder")), (std::vector<std::string>{"Folder"}));

  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(Path("b.*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 2u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  FindClose(find);
  find = FindFirstFileW(Path("Fold*").c_str(), &data);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(find);

  EXPECT_EQ(FindFirstFileW(Path("*.dat").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(Path("none/*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, FindListsLinksAsReparsePointsOfTheirOwn) {
  Write("data.txt", "12345");
  ::mkdir(Native("real").c_str(), 0700);
  ASSERT_EQ(::symlink(Native("data.txt").c_str(), Native("to-file").c_str()), 0);
  ASSERT_EQ(::symlink(Native("real").c_str(), Native("to-folder").c_str()), 0);
  ASSERT_EQ(::symlink(Native("gone").c_str(), Native("to-nothing").c_str()), 0);
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD size;
    DWORD tag;
  };
  const Case cases[] = {
      {"data.txt", FILE_ATTRIBUTE_NORMAL, 5, 0},
      {"real", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
      {"to-file", FILE_ATTRIBUTE_REPARSE_POINT, 0, IO_REPARSE_TAG_SYMLINK},
      {"to-folder", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0, IO_REPARSE_TAG_SYMLINK},
      {"to-nothing", FILE_ATTRIBUTE_REPARSE_POINT, 0, IO_REPARSE_TAG_SYMLINK},
  };
  for (const Case& c : cases) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(Path(c.name).c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(data.dwFileAttributes, c.attributes) << c.name;
    EXPECT_EQ(data.nFileSizeLow, c.size) << c.name;
    EXPECT_EQ(data.dwReserved0, c.tag) << c.name;
    FindClose(find);
  }
}

TEST(TempFiles, TempPathIsAnOwnerOnlyFolderUnderThePlatformRoot) {
  WCHAR buffer[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, buffer);
  ASSERT_GT(length, 0u);
  const std::string path = tw::Utf16ToUtf8(std::u16string(buffer, length));
  EXPECT_EQ(path.rfind(tw::testing::CurrentTestRoot() + "/", 0), 0u) << path;
  EXPECT_EQ(path.back(), '/');
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(GetTempPathW(2, buffer), length + 1);

  ::chmod(path.c_str(), 0777);  // a folder left wide is narrowed again
  GetTempPathW(MAX_PATH, buffer);
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  WCHAR name[MAX_PATH];
  std::set<UINT> numbers;
  for (int i = 0; i < 3; ++i) {
    const UINT number = GetTempFileNameW(buffer, u"tarnwick", 0, name);
    ASSERT_NE(number, 0u);
    numbers.insert(number);
    const std::u16string text(name);
    EXPECT_EQ(text.substr(length, 3), u"tar");
    EXPECT_EQ(text.substr(text.size() - 4), u".tmp");
    EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // created
  }
  EXPECT_EQ(numbers.size(), 3u);
  EXPECT_EQ(GetTempFileNameW(buffer, u"ab", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(std::u16string(name).substr(length), u"ab1A2B.tmp");
  EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // a given number creates nothing
  EXPECT_EQ(GetTempFileNameW(buffer, nullptr, 0x100AB, name), 0xABu);  // 16 bits, four digits
  EXPECT_EQ(std::u16string(name).substr(length), u"00AB.tmp");
  EXPECT_EQ(GetTempFileNameW(u"/no/such/folder", u"x", 0, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

}  // namespace
