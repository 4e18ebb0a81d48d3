/*
 * Checks the UTF-8 and UTF-16 text file helpers against real files in a temporary directory. A
 * test writes raw bytes with standard streams, calls a helper, then compares the returned text or
 * stored bytes, the result code and the number of retry waits. The fixture swaps the retry wait
 * for a counter, so a retrying read does not sleep and a held file can be released at a chosen
 * wait. Counter, release point and held handle are static and shared by every test, so they are
 * reset before each one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core_library/TextFiles.h"
#include "platform/kernel/file.h"
#include "platform/testing/FileFaults.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

class TextFiles : public ::testing::Test {
 protected:
  // The wait hook is a plain function pointer without an object, which is why the state it touches
  // is static and has to be put back here instead of in a constructor.
  void SetUp() override {
    waits = 0;
    releaseAfter = -1;
    holder = INVALID_HANDLE_VALUE;
    SetTextFileRetryWaitForTesting(&CountWait);
  }
  // A read that runs out of attempts leaves the holder open, so it is closed here after the real
  // wait is restored.
  void TearDown() override {
    SetTextFileRetryWaitForTesting(nullptr);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
  }

  std::u16string Path(const std::string& name) const { return tw::Utf8ToUtf16(dir_.path() + "/" + name); }
  std::string Native(const std::string& name) const { return dir_.path() + "/" + name; }
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(Native(name), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Keeps the file open for writing without sharing, as another writer would.
  void HoldForWriting(const std::string& name) {
    // Share mode 0 makes other opens fail with a sharing violation until this handle is closed,
    // which is the condition the reader retries on.
    holder = CreateFileW(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  }

  // Stands in for the wait between two open attempts. With releaseAfter at 5, the fifth call
  // closes the holder and the next open succeeds; at -1 the count, which rises from 0, does not
  // match and the file stays held.
  static void CountWait(DWORD millis) {
    EXPECT_EQ(millis, kTextFileRetryMillis);
    if (++waits == releaseAfter) {
      CloseHandle(holder);
      holder = INVALID_HANDLE_VALUE;
    }
  }

  static inline int waits = 0;
  static inline int releaseAfter = -1;
  static inline HANDLE holder = INVALID_HANDLE_VALUE;
  tw::testing::ScopedTempDir dir_;
};

TEST_F(TextFiles, Utf8ReaderSkipsTheMarkAndStopsAtTheFirstNul) {
  // Explicit lengths keep the embedded NUL bytes, which a bare literal would end at. The mark is a
  // separate literal because a hex escape would otherwise swallow the "a" after it as another
  // digit.
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"a=1\r\n\xE3\x81\x82", u"a=1\r\n\u3042"},
      {"\xEF\xBB\xBF" "a=1\r\n\xE3\x81\x82", u"a=1\r\n\u3042"},
      {"\xEF\xBB\xBF", u""},
      {"", u""},
      {std::string("ab\0cd", 5), u"ab"},
      {std::string("\xEF\xBB\xBF\0x", 5), u""},
  };
  for (const auto& c : cases) {
    WriteBytes("t.txt", c.bytes);
    std::u16string text;
    EXPECT_EQ(ReadUtf8TextFileChecked(Path("t.txt").c_str(), text), S_OK);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ReadUtf8TextFile(Path("t.txt").c_str()), c.text);
  }
  EXPECT_EQ(waits, 0);
}

TEST_F(TextFiles, MissingFilesAndEmptyPathsReadAsEmptyWithoutWaiting) {
  // The old text shows that a missing file clears the output instead of leaving the caller's
  // value, while S_FALSE tells absence from an error.
  std::u16string text = u"old";
  EXPECT_EQ(ReadUtf8TextFileChecked(Path("missing").c_str(), text), S_FALSE);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(ReadUtf8TextFileChecked(nullptr, text), S_FALSE);
  EXPECT_EQ(ReadUtf8TextFileChecked(u"", text), S_FALSE);
  EXPECT_EQ(ReadUtf8TextFile(nullptr), u"");
  EXPECT_EQ(ReadUtf16TextFileChecked(Path("missing").c_str(), text), S_FALSE);
  EXPECT_EQ(ReadUtf16TextFile(nullptr), u"");
  EXPECT_EQ(waits, 0);
}

TEST_F(TextFiles, AFolderOrARefusedFileFailsAtOnce) {
  ASSERT_EQ(::mkdir(Native("folder").c_str(), 0700), 0);
  WriteBytes("refused.ini", "k=v");
  ASSERT_EQ(::chmod(Native("refused.ini").c_str(), 0), 0);
  // The folder is tried with and without a trailing slash; both must give access denied at once,
  // since waiting would not turn a folder into a file.
  std::vector<std::string> names = {"folder", "folder/"};
  // Root reads a file of any mode.
  if (::geteuid() != 0) names.push_back("refused.ini");
  for (const std::string& name : names) {
    std::u16string text = u"old";
    EXPECT_EQ(ReadUtf8TextFileChecked(Path(name).c_str(), text), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) << name;
    EXPECT_EQ(text, u"");
    EXPECT_EQ(ReadUtf8TextFile(Path(name).c_str()), u"");
  }
  EXPECT_EQ(waits, 0);
}

TEST_F(TextFiles, Utf8ReaderWaitsForAWriterThatHoldsTheFile) {
  WriteBytes("held.ini", "k=v");
  HoldForWriting("held.ini");
  releaseAfter = 5;
  EXPECT_EQ(ReadUtf8TextFile(Path("held.ini").c_str()), u"k=v");
  // Five opens fail, each followed by a wait, and the sixth reads the file.
  EXPECT_EQ(waits, 5);
}

TEST_F(TextFiles, Utf8ReaderGivesUpAfterItsAttemptsAndSaysTheFileExists) {
  WriteBytes("held.ini", "k=v");
  HoldForWriting("held.ini");
  std::u16string text;
  EXPECT_EQ(ReadUtf8TextFileChecked(Path("held.ini").c_str(), text), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(text, u"");
  // No wait follows the last attempt, so there is one wait fewer than attempts. The count is
  // compared before the second read, which meets the same held file.
  EXPECT_EQ(waits, kTextFileOpenAttempts - 1);
  EXPECT_EQ(ReadUtf8TextFile(Path("held.ini").c_str()), u"");
}

TEST_F(TextFiles, Utf8WriterReplacesTheContentWithoutAMark) {
  // The old content is longer than the new, so bytes left over from an overwrite without
  // truncation would show.
  WriteBytes("out.txt", "a much longer old content");
  EXPECT_EQ(WriteUtf8TextFile(Path("out.txt").c_str(), u"k=\u3042\r\n"), S_OK);
  EXPECT_EQ(ReadBytes("out.txt"), "k=\xE3\x81\x82\r\n");
  EXPECT_EQ(WriteUtf8TextFile(Path("new.txt").c_str(), u""), S_OK);
  EXPECT_EQ(ReadBytes("new.txt"), "");
  // ASCII runs before, between and after other units, a pair and a lone surrogate.
  const struct {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"{\"uri\":\"http://a/\"}", "{\"uri\":\"http://a/\"}"},
      {u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
      {u"ab\U0001F600cd", "ab\xF0\x9F\x98\x80" "cd"},
      {std::u16string(u"x") + char16_t(0xD800) + u"y", "x\xEF\xBF\xBDy"},
  };
  // The lone surrogate 0xD800 has no UTF-8 form and is written as U+FFFD, the bytes EF BF BD,
  // while the valid pair becomes one four-byte sequence.
  for (const auto& c : cases) {
    EXPECT_EQ(WriteUtf8TextFile(Path("out.txt").c_str(), c.text.c_str()), S_OK);
    EXPECT_EQ(ReadBytes("out.txt"), c.bytes);
  }
  EXPECT_EQ(WriteUtf8TextFile(nullptr, u"x"), E_INVALIDARG);
  // Null text is an invalid argument, whereas empty text above is valid and produces an empty
  // file.
  EXPECT_EQ(WriteUtf8TextFile(Path("out.txt").c_str(), nullptr), E_INVALIDARG);
  EXPECT_EQ(WriteUtf8TextFile(Path("no/such/folder/x.txt").c_str(), u"x"), E_FAIL);
}

TEST_F(TextFiles, AFailedWriteKeepsTheOldContentAndLeavesNoTemporaryFile) {
  WriteBytes("keep.txt", "old");
  tw::testing::ScopedFileFault fault(tw::FileFaultKind::Write, 1, ERROR_DISK_FULL);
  EXPECT_EQ(WriteUtf8TextFile(Path("keep.txt").c_str(), u"new"), E_FAIL);
  EXPECT_EQ(ReadBytes("keep.txt"), "old");
  // A search without a match returns INVALID_HANDLE_VALUE, so that value means no temporary file
  // stayed behind.
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(Path("*.tmp").c_str(), &found);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST_F(TextFiles, AFailedRenameKeepsTheOldContent) {
  WriteBytes("keep.txt", "old");
  // The fault hits the step that puts the new content in place, so the old file must still be
  // whole when that step fails.
  tw::testing::ScopedFileFault fault(tw::FileFaultKind::Rename, 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(WriteUtf8TextFile(Path("keep.txt").c_str(), u"new"), E_FAIL);
  EXPECT_EQ(ReadBytes("keep.txt"), "old");
}

TEST_F(TextFiles, AReplacedFileKeepsItsAccessAndReadOnlyFilesStay) {
  WriteBytes("private.txt", "old");
  ASSERT_EQ(::chmod(Native("private.txt").c_str(), 0600), 0);
  EXPECT_EQ(WriteUtf8TextFile(Path("private.txt").c_str(), u"new"), S_OK);
  struct stat st {};
  ASSERT_EQ(::stat(Native("private.txt").c_str(), &st), 0);
  // The mask drops the file type bits. A replacement that took default permissions would open a
  // private file to other users.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  WriteBytes("locked.txt", "old");
  ASSERT_TRUE(SetFileAttributesW(Path("locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(WriteUtf8TextFile(Path("locked.txt").c_str(), u"new"), E_FAIL);
  EXPECT_EQ(ReadBytes("locked.txt"), "old");
}

TEST_F(TextFiles, Utf16ReaderDropsTheMarkAndStopsAtTheFirstNul) {
  // Units are little-endian: the bytes "B0" are 0x42 0x30 and read as U+3042. In the three-byte
  // row the odd last byte still counts, as a unit whose high byte is zero.
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {std::string("\xFF\xFE" "a\0=\0" "B0", 8), u"a=\u3042"},
      {std::string("a\0b\0", 4), u"ab"},
      {std::string("a\0\0\0b\0", 6), u"a"},
      {std::string("a\0b", 3), u"ab"},
      {std::string("\xFF\xFE", 2), u""},
  };
  for (const auto& c : cases) {
    WriteBytes("u.txt", c.bytes);
    EXPECT_EQ(ReadUtf16TextFile(Path("u.txt").c_str()), c.text);
  }
  EXPECT_EQ(waits, 0);
}

}  // namespace
