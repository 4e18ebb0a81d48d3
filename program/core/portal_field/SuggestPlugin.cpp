/*
 * Turns a string-keyed command into either a blocking web fetch or a call on the suggestion
 * window. Run first passes on the mode, edit and shortcut arguments, directly on the window's
 * thread or as a posted task from another one, and then dispatches on the event name. The fetch
 * path builds an address from the settings, requests it with retries and splits the reply into
 * numbered items, touching no window state. The window commands are accepted only on the thread
 * that constructed the plug-in.
 */
#include "SuggestPlugin.h"

#include "TabModelSupport.h"
#include "core_library/ClientHeaders.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/UrlEscaping.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITaskService.h"
#include "platform/utf16.h"

namespace portal_field {

STDMETHODIMP SuggestPlugin::GetGUID(YzIString** guid) { return HandOutText(guid, u"{2A4A1962-B659-467E-8BD9-9AFE0D295E01}"); }

namespace {

// A missing key, a null dictionary and an empty value all come back as an empty string; Named
// tells an absent key from one that is present.
std::u16string Argument(YzIStringDictionary* arguments, LPCWSTR key) {
  StringPtr value;
  if (!arguments || FAILED(arguments->GetValue(key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

bool Named(YzIStringDictionary* arguments, LPCWSTR key) {
  StringPtr value;
  return arguments && SUCCEEDED(arguments->GetValue(key, value.Put())) && value;
}

// The shortcut flag counts by its presence, not its value, because "false" is a change to hand
// over too.
bool HasCommonArguments(YzIStringDictionary* arguments) {
  return !Argument(arguments, u"mode").empty() || !Argument(arguments, u"edit").empty() || Named(arguments, u"shortcut");
}

int NumberArgument(YzIStringDictionary* arguments, LPCWSTR key) {
  return tw::WideToInt(Argument(arguments, key).c_str());
}

}  // namespace

SuggestPlugin::SuggestPlugin() : uiThread_(GetCurrentThreadId()) {}

// The window may still be referenced elsewhere, so its hooks, task and handle are torn down here
// rather than left to its last release.
SuggestPlugin::~SuggestPlugin() {
  if (window_) window_->DestroyList();
}

void SuggestPlugin::ApplyCommonArguments(const std::u16string& mode, const std::u16string& edit,
                                         std::optional<bool> shortcut) {
  // An empty mode, a zero handle and an unset flag each leave the window's present value alone, so
  // a caller may send just what changes.
  if (!mode.empty()) window_->SetMode(mode);
  if (const auto handle = UINT_PTR(tw::WideToUInt64(edit.c_str(), nullptr, 0)); handle != 0)
    window_->SetEdit(reinterpret_cast<HWND>(handle));
  if (shortcut) window_->SetShortcutMode(*shortcut);
}

STDMETHODIMP SuggestPlugin::Run(YzIStringDictionary* arguments, IUnknown** result) {
  const std::u16string event = Argument(arguments, u"event"), text = Argument(arguments, u"text");
  const std::u16string mode = Argument(arguments, u"mode"), edit = Argument(arguments, u"edit");
  const bool shortcut = Argument(arguments, u"shortcut") == u"true";
  if (GetCurrentThreadId() == uiThread_) {
    // On this thread the flag is passed as a plain bool, so a call that names no shortcut switches
    // shortcut mode off.
    ApplyCommonArguments(mode, edit, shortcut);
  } else if (auto tasks = ServiceByName<YzITaskService>("TaskService"); tasks && HasCommonArguments(arguments)) {
    // The window's state is the UI thread's: the change is handed over, the plug-in kept alive.
    // A fetch from a worker names no shortcut, which leaves the flag as the edit's owner set it.
    const std::optional<bool> asked = Named(arguments, u"shortcut") ? std::optional<bool>(shortcut) : std::nullopt;
    ComPtr<SuggestPlugin> self(this);
    auto task = FunctionTask::Make([self, mode, edit, asked] { self->ApplyCommonArguments(mode, edit, asked); });
    if (task) tasks->PostTask(ComPtr<YzITask>::Adopt(task.Detach()).Get(), u"SuggestPlugin.Arguments", kYzTaskUiThread);
  }
  if (event == u"GetSuggestList") {
    ComPtr<YzIStringDictionary> list;
    if (!result) return E_FAIL;
    // Passed through unchanged, so the caller can tell S_FALSE, an empty list because suggestions
    // do not apply, from a fetched list with S_OK.
    const HRESULT got = GetSuggestList(text, list.Put());
    if (FAILED(got)) return got;
    *result = list.Detach();
    return got;
  }
  const bool anchored = event == u"Update" || event == u"Show" || event == u"Toggle";
  if (!anchored && event != u"Hide") return E_NOTIMPL;
  // The fetch above has already returned, so this limits just the window commands; common
  // arguments sent along from another thread have been posted by now all the same.
  if (GetCurrentThreadId() != uiThread_) return E_UNEXPECTED;
  // The anchor goes in before the command, since Show and Toggle can lay out and show the list
  // within this same call.
  if (anchored)
    window_->SetAnchor(NumberArgument(arguments, u"x"), NumberArgument(arguments, u"y"), NumberArgument(arguments, u"width"));
  if (event == u"Update")
    window_->UpdateKeyword(text);
  else if (event == u"Show")
    window_->Open(text);
  else if (event == u"Toggle")
    window_->Toggle(text);
  else
    window_->HideList(true);
  return S_OK;
}

std::u16string SuggestPlugin::BuildRequestAddress(const std::u16string& pattern, const std::u16string& keyword) {
  std::u16string address;
  bool placed = false;
  // Scans once from left to right, so inserted text is never scanned again and a "%" in the
  // escaped keyword stays intact. With the keyword "cat", "q=%s&r=%s&p=5%%" becomes
  // "q=cat&r=%s&p=5%".
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == u'%') {
        address += u'%';
        ++i;
        continue;
      }
      if (pattern[i + 1] == u's' && !placed) {
        address += EscapeUrlComponent(keyword);
        placed = true;
        ++i;
        continue;
      }
    }
    address += pattern[i];
  }
  return address;
}

HRESULT SuggestPlugin::GetSuggestList(const std::u16string& keyword, YzIStringDictionary** result) {
  if (!result) return E_FAIL;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  if (!ReadSettingFlag(properties.Get(), u"client.Suggest-Enable", false) ||
      ReadSettingText(properties.Get(), u"client.SearchBarSetting-DefaultEngineAction") != u"TarnwickSearch") {
    *result = ComPtr<YzIStringDictionary>(YziStringDictionary::Create()).Detach();
    return S_FALSE;
  }
  const std::u16string address =
      BuildRequestAddress(ReadSettingText(properties.Get(), u"client.Suggest-Request"), keyword);
  const bool utf8 = ReadSettingText(properties.Get(), u"client.Suggest-ResultEncode") == u"UTF8";
  properties.Reset();  // the request may block for long: nothing of the UI thread is held meanwhile
  ComPtr<YzIMemory> body;
  HRESULT got = E_FAIL;
  // The first attempt ends the loop on any success code, a later one on S_OK alone. With four
  // tries there are at most three pauses of 10 ms, besides the time the requests take.
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (attempt > 0) Sleep(kRetryPause);
    got = HttpRequestWithClientHeaders(u"GET", address.c_str(), body.Put(), nullptr, nullptr);
    if (got == S_OK || (attempt == 0 && SUCCEEDED(got))) break;
  }
  if (FAILED(got)) return got;
  LPVOID data = nullptr;
  if (body) body->GetData(&data);
  // A successful request without data is read as an empty reply, which gives a list whose count is
  // 0.
  return ReadSuggestReply(data ? static_cast<const char*>(data) : "", utf8, result);
}

HRESULT SuggestPlugin::ReadSuggestReply(const char* bytes, bool utf8, YzIStringDictionary** result) {
  if (!bytes || !result) return E_FAIL;
  const std::u16string text = utf8 ? Utf8ToWide(bytes) : AnsiToWide(bytes);
  std::vector<std::u16string> items;
  std::size_t start = 0;
  // A final line break adds no item, but an empty line between others does: "a\n\nb\n" gives count
  // 3 with an empty item-1. Only "\n" is cut off, so a "\r" before it stays in the item.
  while (start < text.size()) {
    const std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) {
      items.push_back(text.substr(start));
      break;
    }
    items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  auto list = tab::MakeParameters({{u"count", tw::WideFormat(u"%u", unsigned(items.size()))}});
  for (std::size_t i = 0; i < items.size(); ++i) list->SetValue(tw::WideFormat(u"item-%d", int(i)).c_str(), items[i].c_str());
  *result = ComPtr<YzIStringDictionary>(std::move(list)).Detach();
  return S_OK;
}

}  // namespace portal_field

// The cast picks one base as the way to IUnknown. The reference is detached, so the caller owns it
// and must release it.
IUnknown* CreateSuggestPlugin() { return static_cast<YzIPlugin*>(portal_field::SuggestPlugin::Make().Detach()); }
