/*
 * Converts texts, variants and callables between the core's types and those the old interfaces
 * take, and ends the life of what the holders own. Unsigned text values pass through one
 * conversion, and a variant holder is unpacked before its text is read. Allocated texts pair
 * YyxAlloc with YyxFree, so a receiver and FrameworkStringBuffer free blocks the same way.
 */
#include "base/LegacyHelpers.h"

#include <algorithm>
#include <cerrno>

#include "core_library/FunctionTask.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

ULONGLONG TextToUInt64OrDefault(LPCWSTR text, ULONGLONG defaultValue, int radix) {
  if (!text) return defaultValue;
  // The conversion sets errno on a range error but does not clear it, so an old ERANGE would turn
  // a good number into the default.
  errno = 0;
  const ULONGLONG value = tw::WideToUInt64(text, nullptr, radix);
  return errno == ERANGE ? defaultValue : value;
}

ULONGLONG ValueToUInt64OrDefault(RefHolder* holder, ULONGLONG defaultValue, int radix) {
  const CStringW text = GetStringFromHolder(holder, u"");
  return TextToUInt64OrDefault(text.GetString(), defaultValue, radix);
}

BOOL EnumWindowsAdapter(HWND window, LPARAM parameter) {
  auto* visit = reinterpret_cast<std::function<void(HWND, bool*)>*>(parameter);
  if (!visit) return FALSE;
  bool stop = false;
  (*visit)(window, &stop);
  return stop ? FALSE : TRUE;
}

double TextToDoubleOrDefault(LPCWSTR text, double defaultValue) {
  if (!text || !*text) return defaultValue;
  errno = 0;
  const double value = tw::WideToDouble(text, nullptr);
  return errno == ERANGE || errno == EINVAL ? defaultValue : value;
}

CStringW VariantToCString(YzIVariant* value) { return VariantToStringOrDefault(value, CStringW()); }

CStringW VariantHolderToCString(RefHolder* holder) {
  return VariantToCString(ComPtr<YzIVariant>::FromHolder(holder).Get());
}

YzIVariant* NewVariantFromString(LPCWSTR text) {
  return YziVariant::Create(std::u16string(text ? text : u"")).Detach();
}

// A null other equals nothing, not even an empty text.
bool CStringEqualsText(const std::u16string& text, LPCWSTR other) { return other && text == other; }

WCHAR* CopyStringToYyxAlloc(const std::u16string& text) {
  // One more unit than the text holds, for the terminator: "abc" takes four.
  auto* block = static_cast<WCHAR*>(YyxAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!block) return nullptr;
  std::copy(text.begin(), text.end(), block);
  block[text.size()] = u'\0';
  return block;
}

YzITask* MakeLegacyTask(std::function<void()> callable) { return MakeTask(std::move(callable)); }

FrameworkStringBuffer::~FrameworkStringBuffer() {
  if (text_) YyxFree(text_);
  text_ = nullptr;
}

WCHAR** FrameworkStringBuffer::Put() {
  // Frees the earlier text first, so one buffer can serve several getters.
  if (text_) YyxFree(text_);
  text_ = nullptr;
  return &text_;
}

void HandleHolder::Close() {
  // The exchange hands the old value to one caller; later ones get null and close nothing.
  if (HANDLE old = handle_.exchange(nullptr)) CloseHandle(old);
}

void ClipRegion::Free() {
  if (!region_) return;
  if (dc_) SelectClipRgn(dc_, nullptr);
  if (DeleteObject(region_)) region_ = nullptr;
}

void ClipRegion::SetRect(int left, int top, int right, int bottom) {
  Free();
  region_ = CreateRectRgn(left, top, right, bottom);
}
