// Small pieces shared by the legacy browser wrapper, the legacy window and the host: object
// addresses as event texts, old-interface values and texts, command parameters, the guarded
// closing and disposal of an old browser, and two scope guards. UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "base/LegacyHelpers.h"
#include "base/LegacyTabModelInterfaces.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIValueObjects.h"
#include "ombrixlib/YIBrowser.h"

// An object's address as event text: lower-case hexadecimal without prefix or leading zeros,
// the full pointer wide.
CStringW HexToCString(const void* object);
// The text read as an unsigned hexadecimal number (wcstoull, base 16); 0 for null and for a
// number beyond the pointer range.
std::uintptr_t ParseHexPointer(LPCWSTR text);
// Internet Explorer 8 or later, asked once for the life of the process.
bool IsInternetExplorer8OrLater();

// A YyxAlloc text taken over: its text (empty for null), freed.
std::u16string TakeFrameworkText(WCHAR* text);
// New old-interface values with one reference; null when memory runs out.
ComPtr<YIValue> MakeTextValue(const std::u16string& text);
ComPtr<YIValue> MakeUnknownValue(IUnknown* object);
// The value's text field; empty for no value.
std::u16string ValueText(YIValue* value);
// The old browser under a later id (the same table, longer), or null.
ComPtr<YIBrowser> BrowserAtId(YIBrowser* browser, REFIID id);

// The two parameter sets of a browser command: the texts and the argument dictionary that also
// receives results. Either may be null.
struct CommandParams {
  YzIStringDictionary* texts = nullptr;
  YzIDictionary* arguments = nullptr;
};
// The text of the texts' value, else of the argument dictionary's; empty when neither has it.
std::u16string GetCommandParamText(const CommandParams& params, LPCWSTR key);
// The same, with an empty result replaced by the default.
std::u16string GetCommandParamTextOr(const CommandParams& params, LPCWSTR key, const std::u16string& defaultText);
// The "post" value of the argument dictionary as an object; null without it.
RefHolder* GetCommandParamObject(const CommandParams& params);
// Only the texts' value; empty without them.
std::u16string GetCommandTextParam(const CommandParams& params, LPCWSTR key);

// YIBrowser::Close and, when it answers true, SetWindow(null): what Close answered, false for
// null and when the old browser's code threw.
bool CloseLegacyBrowser(YIBrowser* browser);
// When Close answers true, the caller's reference is dropped. A throw inside the old browser's
// code ends the disposal.
void DisposeLegacyBrowser(YIBrowser* browser);

// Writes the saved byte back into the flag when it goes.
class RestoreFlagGuard {
 public:
  explicit RestoreFlagGuard(BYTE& flag) : flag_(flag), saved_(flag) {}
  RestoreFlagGuard(const RestoreFlagGuard&) = delete;
  RestoreFlagGuard& operator=(const RestoreFlagGuard&) = delete;
  ~RestoreFlagGuard() { flag_ = saved_; }

 private:
  BYTE& flag_;
  const BYTE saved_;
};

// An event parameter's text; empty when the dictionary or the value is missing.
std::u16string ParameterText(YzIStringDictionary* parameters, LPCWSTR key);
// The tab manager's controller, or null.
ComPtr<YzITabController> TabControllerOf(YzITabManager* manager);
// The tab whose registered browser object is the given one, or null: the tab controller keeps
// the objects by tab, so the tabs are asked in turn.
ComPtr<YzITab> TabOfBrowserObject(YzITabManager* manager, IUnknown* object);

// A new integer variant with one reference; null when memory runs out.
YzIVariant* NewVariantFromInt(INT value);
