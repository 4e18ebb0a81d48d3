#include "core_library/TextFiles.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "core_library/JsonFileTree.h"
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

// Only another writer's hold goes away by itself; a folder, a missing file, a refused access or
// a file too large to hold stays as it is, and waiting on it would only hold the caller.
bool HeldByAnotherWriter(DWORD error) { return error == ERROR_SHARING_VIOLATION; }

HRESULT ErrorResult(DWORD error) { return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error); }

// Reads the whole of an existing file, trying `attempts` times while another writer holds it.
// S_OK with the bytes, S_FALSE when the file is missing, otherwise the error of the last attempt.
HRESULT ReadWithRetries(LPCWSTR path, DWORD share, int attempts, std::string& bytes) {
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) WaitBeforeRetry();
    if (tw::ReadWholeFile(path, bytes, share)) return S_OK;
    error = GetLastError();
    if (!HeldByAnotherWriter(error)) break;
  }
  return IsMissing(error) ? S_FALSE : ErrorResult(error);
}

bool IsEmptyPath(LPCWSTR path) { return !path || !*path; }

}  // namespace

HRESULT ReadUtf8TextFileChecked(LPCWSTR path, std::u16string& text) {
  return ReadUtf8TextFileChecked(path, text, kTextFileOpenAttempts);
}

namespace {

HRESULT ReadUtf8Bytes(LPCWSTR path, int attempts, std::string& bytes, std::string_view& text) {
  bytes.clear();
  text = {};
  if (IsEmptyPath(path) || !PathFileExistsW(path)) return S_FALSE;
  const HRESULT read = ReadWithRetries(path, FILE_SHARE_READ, std::max(attempts, 1), bytes);
  if (read != S_OK) return read;
  text = bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  text = text.substr(0, text.find('\0'));
  return S_OK;
}

}  // namespace

HRESULT ReadUtf8TextFileBytes(LPCWSTR path, std::string& bytes, std::string_view& text) {
  return ReadUtf8Bytes(path, kTextFileOpenAttempts, bytes, text);
}

HRESULT ReadUtf8TextFileChecked(LPCWSTR path, std::u16string& text, int attempts) {
  text.clear();
  std::string bytes;
  std::string_view content;
  const HRESULT read = ReadUtf8Bytes(path, attempts, bytes, content);
  if (read != S_OK) return read;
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
  std::string bytes;
  const HRESULT read = ReadWithRetries(path, FILE_SHARE_READ | FILE_SHARE_WRITE, 1, bytes);
  if (read != S_OK) return read;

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
  return tw::ReplaceFileContents(path, bytes) ? S_OK : E_FAIL;
}

namespace {

// The text up to its first NUL in UTF-8. Settings and session files are mostly ASCII: a text
// of ASCII only is narrowed unit by unit, in passes without branches that the compiler turns into
// vector code, and only a text with another unit in it goes through the full encoder.
std::string EncodeTextForFile(LPCWSTR text) {
  const std::u16string_view units(text);
  char16_t seen = 0;
  for (char16_t unit : units) seen |= unit;
  if (seen >= 0x80) return tw::Utf16ToUtf8(units);
  std::string bytes(units.size(), '\0');
  std::transform(units.begin(), units.end(), bytes.begin(), [](char16_t unit) { return char(unit); });
  return bytes;
}

}  // namespace

HRESULT WriteUtf8TextFile(LPCWSTR path, LPCWSTR text) {
  if (!path || !text) return E_INVALIDARG;
  return ReplaceFileBytes(path, EncodeTextForFile(text));
}

void SetTextFileRetryWaitForTesting(TextFileRetryWait wait) { retryWait.store(wait); }
