#include "core_library/TextFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string>

#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace {

std::atomic<TextFileRetryWait> retryWait{nullptr};

void WaitBeforeRetry() {
  if (TextFileRetryWait wait = retryWait.load()) {
    wait(kTextFileRetryMillis);
  } else {
    Sleep(kTextFileRetryMillis);
  }
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

HRESULT ErrorResult(DWORD error) { return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error); }

// Opens an existing file for reading, trying `attempts` times. S_OK with the handle, S_FALSE
// when the file is missing, otherwise the error of the last attempt.
HRESULT OpenForReading(LPCWSTR path, DWORD share, int attempts, HANDLE& file) {
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) WaitBeforeRetry();
    file = CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return S_OK;
    error = GetLastError();
  }
  return IsMissing(error) ? S_FALSE : ErrorResult(error);
}

// Reads the whole of an open file and closes it.
HRESULT ReadAllAndClose(HANDLE file, std::string& bytes) {
  LARGE_INTEGER size{};
  HRESULT result = S_OK;
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > std::numeric_limits<std::size_t>::max() / 2) {
    result = ErrorResult(GetLastError());
  } else {
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      DWORD read = 0;
      if (!ReadFile(file, bytes.data() + done, chunk, &read, nullptr)) {
        result = ErrorResult(GetLastError());
        break;
      }
      if (read == 0) break;  // the file shrank meanwhile
      done += read;
    }
    bytes.resize(done);
  }
  CloseHandle(file);
  return result;
}

bool IsEmptyPath(LPCWSTR path) { return !path || !*path; }

}  // namespace

HRESULT ReadUtf8TextFileChecked(LPCWSTR path, std::u16string& text) {
  text.clear();
  if (IsEmptyPath(path) || !PathFileExistsW(path)) return S_FALSE;
  HANDLE file = INVALID_HANDLE_VALUE;
  const HRESULT opened = OpenForReading(path, FILE_SHARE_READ, kTextFileOpenAttempts, file);
  if (opened != S_OK) return opened;
  std::string bytes;
  const HRESULT read = ReadAllAndClose(file, bytes);
  if (FAILED(read)) return read;

  std::string_view content(bytes);
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  content = content.substr(0, content.find('\0'));
  text = tw::Utf8ToUtf16(content);
  return S_OK;
}

std::u16string ReadUtf8TextFile(LPCWSTR path) {
  std::u16string text;
  ReadUtf8TextFileChecked(path, text);
  return text;
}

HRESULT ReadUtf16TextFileChecked(LPCWSTR path, std::u16string& text) {
  text.clear();
  if (IsEmptyPath(path)) return S_FALSE;
  HANDLE file = INVALID_HANDLE_VALUE;
  const HRESULT opened = OpenForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE, 1, file);
  if (opened != S_OK) return opened;
  std::string bytes;
  const HRESULT read = ReadAllAndClose(file, bytes);
  if (FAILED(read)) return read;

  // An odd last byte is the low half of a unit whose high half is zero.
  text.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i]);
    const auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
    const auto unit = static_cast<char16_t>(low | (high << 8));
    if (unit == 0) break;
    if (i == 0 && unit == 0xFEFF) continue;
    text.push_back(unit);
  }
  return S_OK;
}

std::u16string ReadUtf16TextFile(LPCWSTR path) {
  std::u16string text;
  ReadUtf16TextFileChecked(path, text);
  return text;
}

HRESULT ReplaceFileBytes(LPCWSTR path, std::string_view bytes) {
  if (!path) return E_INVALIDARG;
  if (!*path) return E_FAIL;
  // Writing in place would fail on a read-only file; the rename must not get round that.
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    return E_FAIL;
  }
  static std::atomic<unsigned> counter{0};
  std::u16string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = tw::WideFormat(u"%s.%lx-%x.tmp", path, GetCurrentProcessId(), counter.fetch_add(1));
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return E_FAIL;

  bool written = true;
  std::size_t done = 0;
  while (written && done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD count = 0;
    written = WriteFile(file, bytes.data() + done, chunk, &count, nullptr) && count == chunk;
    done += count;
  }
  CloseHandle(file);
  // The new content keeps the access of the file it replaces, as a write in place would.
  struct stat existing {};
  if (written && ::stat(tw::Utf16ToUtf8(tw::NormalizeSeparators(path)).c_str(), &existing) == 0) {
    ::chmod(tw::Utf16ToUtf8(tw::NormalizeSeparators(temporary)).c_str(), existing.st_mode & 07777);
  }
  if (written && MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return S_OK;
  }
  DeleteFileW(temporary.c_str());
  return E_FAIL;
}

HRESULT WriteUtf8TextFile(LPCWSTR path, LPCWSTR text) {
  if (!path || !text) return E_INVALIDARG;
  return ReplaceFileBytes(path, tw::Utf16ToUtf8(text));
}

void SetTextFileRetryWaitForTesting(TextFileRetryWait wait) { retryWait.store(wait); }
