/*
 * Bridges the old browser interfaces and the newer tab and dictionary objects, mostly by turning
 * failed calls and nulls into empty results that callers can test. Text handed out by the old side
 * is copied and freed at once, and new values are held by smart pointers that own the creation
 * reference. Command parameters are looked up in the texts first and then in the arguments.
 * Closing and disposal both start with the browser's Close and go on only when it answers true.
 */
#include "base/LegacyBrowserHelpers.h"

#include <cerrno>

#include "core_library/SystemInfo.h"
#include "core_library/ValueObjects.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

CStringW HexToCString(const void* object) {
  return CStringW(tw::WideFormat(u"%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(object)))
                      .c_str());
}

std::uintptr_t ParseHexPointer(LPCWSTR text) {
  if (!text) return 0;
  // The conversion sets errno only on failure, so a stale ERANGE would otherwise turn a good
  // number into 0.
  errno = 0;
  const unsigned long long value = tw::WideToUInt64(text, nullptr, 16);
  // ERANGE catches what exceeds 64 bits; the comparison matters where pointers are 32 bits wide,
  // as 100000000 converts without error there but does not fit.
  if (errno == ERANGE || value > UINTPTR_MAX) return 0;
  return static_cast<std::uintptr_t>(value);
}

bool IsInternetExplorer8OrLater() {
  static const bool answer = IsInternetExplorerVersionAtLeast(8, 0, 0);
  return answer;
}

std::u16string TakeFrameworkText(WCHAR* text) {
  if (!text) return {};
  std::u16string copy(text);
  YyxFree(text);
  return copy;
}

ComPtr<YIValue> MakeTextValue(const std::u16string& text) {
  ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(YValue::CreateInstance());
  if (value) value->SetString(text.c_str());
  return value;
}

ComPtr<YIValue> MakeUnknownValue(IUnknown* object) {
  ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(YValue::CreateInstance());
  if (value) value->SetUnknown(object);
  return value;
}

std::u16string ValueText(YIValue* value) {
  if (!value) return {};
  WCHAR* text = nullptr;
  value->GetString(&text);
  return TakeFrameworkText(text);
}

ComPtr<YIBrowser> BrowserAtId(YIBrowser* browser, REFIID id) {
  ComPtr<YIBrowser> later;
  if (browser) browser->QueryInterface(id, later.PutVoid());
  return later;
}

std::u16string GetCommandParamText(const CommandParams& params, LPCWSTR key) {
  if (params.texts) {
    StringPtr value;
    // A value found here wins even when its text is empty; the arguments are asked only when the
    // lookup fails or gives null.
    if (SUCCEEDED(params.texts->GetValue(key, value.Put())) && value)
      return GetStdStringFromInterface(value.Get(), u"");
  }
  if (params.arguments) {
    UnknownPtr value;
    if (FAILED(params.arguments->GetValue(key, value.Put()))) return {};
    return CStringToStdString(ValueToCString(value.ToHolder(), CStringW()));
  }
  return {};
}

std::u16string GetCommandParamTextOr(const CommandParams& params, LPCWSTR key, const std::u16string& defaultText) {
  std::u16string text = GetCommandParamText(params, key);
  // An empty text that is present counts as missing here, so a caller cannot tell the two apart.
  return text.empty() ? defaultText : text;
}

RefHolder* GetCommandParamObject(const CommandParams& params) {
  // A string dictionary holds only texts, so a form given as an object comes in the argument
  // dictionary.
  if (!params.arguments) return nullptr;
  UnknownPtr value;
  if (FAILED(params.arguments->GetValue(u"post", value.Put())) || !value) return nullptr;
  return value.ToHolder();
}

std::u16string GetCommandTextParam(const CommandParams& params, LPCWSTR key) {
  return ParameterText(params.texts, key);
}

bool CloseLegacyBrowser(YIBrowser* browser) {
  if (!browser) return false;
  try {
    if (!browser->Close()) return false;
    // The window is taken away only after a true Close, so a browser that refuses to close keeps
    // it. A throw from this call also makes the result false.
    browser->SetWindow(nullptr);
    Sleep(0);
    return true;
  } catch (...) {
    return false;
  }
}

void DisposeLegacyBrowser(YIBrowser* browser) {
  if (!browser) return;
  try {
    // The tab's window may still hold the closed browser; each holder drops its own reference,
    // so the wrapper drops the one the factory gave it.
    if (!browser->Close()) return;
    browser->Release();
  } catch (...) {
  }
}

std::u16string ParameterText(YzIStringDictionary* parameters, LPCWSTR key) {
  StringPtr value;
  if (!parameters || FAILED(parameters->GetValue(key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

ComPtr<YzITabController> TabControllerOf(YzITabManager* manager) {
  ComPtr<YzITabController> controller;
  if (!manager || FAILED(manager->GetTabController(controller.Put()))) return {};
  return controller;
}

ComPtr<YzITab> TabOfBrowserObject(YzITabManager* manager, IUnknown* object) {
  ComPtr<YzITabController> controller = TabControllerOf(manager);
  INT count = 0;
  if (!controller || !object || FAILED(manager->GetTabCount(&count))) return {};
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    UnknownPtr held;
    // A tab whose lookup fails is passed over and the search goes on. Both pointers are declared
    // inside the loop, so each round starts with them empty, and the first match ends it.
    if (SUCCEEDED(manager->GetTabAt(i, tab.Put())) && tab && SUCCEEDED(controller->GetTabBrowser(tab.Get(), held.Put())) &&
        IsSameObject(held.Get(), object))
      return tab;
  }
  return {};
}

// Detach gives up the smart pointer's reference without releasing it, so the caller must release
// the result.
YzIVariant* NewVariantFromInt(INT value) { return YziVariant::Create(value).Detach(); }
