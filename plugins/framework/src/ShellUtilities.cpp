#include "framework/ShellUtilities.h"

#include <algorithm>
#include <cctype>

#include "framework/LanguageTables.h"
#include "framework/Utilities.h"
#include "framework/WindowUtilities.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/user/display.h"
#include "platform/utf16.h"

namespace {

std::u16string Unquoted(const std::u16string& text) {
  std::u16string result = Dequote(text, u'"');
  return Dequote(result, u'\'');
}

std::u16string ReplaceEscape(const std::u16string& text, char16_t letter) {
  std::u16string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == letter) {
      result += u"\r\n";
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

struct Dpi {
  int x = 96, y = 96;
};

const Dpi& ScreenDpi() {
  static const Dpi dpi = [] {
    Dpi read;
    if (!IsVistaOrLater()) return read;
    HDC screen = GetDC(nullptr);
    read.x = GetDeviceCaps(screen, LOGPIXELSX);
    read.y = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return read;
  }();
  return dpi;
}

}  // namespace

HINSTANCE ShellOpen(const std::u16string& file, const std::u16string& params) {
  const std::u16string quotedFile = u"\"" + Unquoted(file) + u"\"";
  const std::u16string given = Unquoted(params);
  const std::u16string quotedParams = u"\"" + given + u"\"";
  return ShellExecuteW(nullptr, nullptr, quotedFile.c_str(), params.empty() ? nullptr : quotedParams.c_str(),
                       nullptr, SW_SHOWNORMAL);
}

std::u16string GetSpecialFolderPath(int csidl) {
  WCHAR path[MAX_PATH + 1] = {};
  return SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE) ? std::u16string(path) : std::u16string();
}

std::u16string GetDesktopFolder() { return GetSpecialFolderPath(CSIDL_DESKTOP); }
std::u16string GetCommonFilesFolder() { return GetSpecialFolderPath(CSIDL_PROGRAM_FILES_COMMON); }

std::u16string GetTempFolder() {
  std::u16string buffer(262, u'\0');
  DWORD length = GetTempPathW(DWORD(buffer.size()), buffer.data());
  if (length > buffer.size() - 1) {
    buffer.assign(std::size_t(length) + 1, u'\0');
    const DWORD again = GetTempPathW(DWORD(buffer.size()), buffer.data());
    length = again < buffer.size() ? again : 0;
  }
  buffer.resize(length);
  return buffer;
}

std::u16string JoinPath(const std::u16string& base, const std::u16string& name) {
  return name.empty() ? base : base + u"/" + name;
}

std::u16string ExpandLongPathName(const std::u16string& path) {
  std::u16string rest = path, result;
  auto prepend = [&](const std::u16string& part) { result = result.empty() ? part : part + u"/" + result; };
  while (true) {
    while (!rest.empty() && rest.back() == u'/') rest.pop_back();
    if (rest.empty()) {  // the root
      if (!path.empty() && path.front() == u'/') result = u"/" + result;
      return result;
    }
    if (rest.back() == u':') {
      prepend(rest);
      return result;
    }
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(rest.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return result;
    FindClose(search);
    prepend(found.cFileName);
    const std::size_t cut = rest.find_last_of(u'/');
    if (cut == std::u16string::npos) return result;
    rest.resize(cut);
  }
}

std::u16string GetLongTempFolder() { return ExpandLongPathName(GetTempFolder()); }

bool WideFileExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void FillBitmapBytes(TBitmap& bitmap, BYTE value) {
  for (int row = 0; row < bitmap.Height(); ++row)
    std::fill_n(reinterpret_cast<BYTE*>(bitmap.ScanLine(row)), std::size_t(bitmap.Width()) * 4, value);
}

void UpdateLayeredForm(HWND form, BYTE constantAlpha, TBitmap* bitmap) {
  if (bitmap && !bitmap->Empty()) {
    RECT placed{};
    GetWindowRect(form, &placed);
    POINT position{placed.left, placed.top}, origin{0, 0};
    SIZE size{bitmap->Width(), bitmap->Height()};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA};
    HDC screen = GetDC(nullptr);
    UpdateLayeredWindow(form, screen, &position, &size, bitmap->Canvas(), &origin, 0, &blend, ULW_ALPHA);
    ReleaseDC(nullptr, screen);
  } else {
    SetLayeredWindowAttributes(form, 0, constantAlpha, LWA_ALPHA);
  }
  InvalidateRect(form, nullptr, FALSE);
  UpdateWindow(form);
}

bool IsDefaultDpi() { return ScreenDpi().x == 96; }
int GetScreenDpiX() { return ScreenDpi().x; }
int GetScreenDpiY() { return ScreenDpi().y; }

std::u16string ReplaceEscapedNewLine(const std::u16string& text) { return ReplaceEscape(text, u'n'); }
std::u16string ReplaceEscapedReturn(const std::u16string& text) { return ReplaceEscape(text, u'r'); }

int StrToIntPrefix(const std::u16string& text) {
  std::size_t end = 0;
  if (end < text.size() && (text[end] == u'-' || text[end] == u'+')) ++end;
  const std::size_t digits = end;
  while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
  if (end == digits) return 0;
  long long value = 0;
  for (std::size_t i = digits; i < end && value <= 0x80000000LL; ++i) value = value * 10 + (text[i] - u'0');
  if (text[0] == u'-') value = -value;
  return value < INT_MIN || value > INT_MAX ? 0 : int(value);
}

std::u16string CopyFrom(const std::u16string& text, int index) {
  if (index < 1) index = 1;
  return std::size_t(index - 1) >= text.size() ? std::u16string() : text.substr(std::size_t(index - 1), 99999);
}

int PosOf(const std::u16string& text, const std::u16string& sub) {
  if (sub.empty()) return 0;
  const std::size_t at = text.find(sub);
  return at == std::u16string::npos ? 0 : int(at) + 1;
}

bool TTntStringList::LoadFromFile(const std::u16string& fileName) {
  std::string bytes;
  if (!tw::ReadWholeFile(fileName.c_str(), bytes)) return false;
  Strings = SplitLines(DecodeTableText(bytes));
  return true;
}

std::string TTntStringList::Bytes() const {
  std::string bytes = "\xFF\xFE";
  for (const std::u16string& line : Strings)
    for (char16_t c : line + u"\r\n") bytes += char(c & 0xFF), bytes += char(c >> 8);
  return bytes;
}

bool TTntStringList::SaveToFile(const std::u16string& fileName) const {
  return tw::ReplaceFileContents(fileName.c_str(), Bytes());
}

bool TTntStringList::SaveToStream(IStream* stream) const {
  const std::string bytes = Bytes();
  ULONG written = 0;
  return stream && SUCCEEDED(stream->Write(bytes.data(), ULONG(bytes.size()), &written)) && written == bytes.size();
}
