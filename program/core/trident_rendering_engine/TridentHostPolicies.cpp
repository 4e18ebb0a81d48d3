/*
 * Answers the control's questions to its host and drives a frame's browser for callers of the old
 * API. Dialog commands pass through HostCommandExec, which consults the property service before
 * its switch, while the ambient object reads the host's download flags through a borrowed pointer.
 * LegacyPageControl turns plain wide strings into the BSTR and VARIANT arguments of IWebBrowser2
 * and frees them after each call. The navigation-error texts are the one state shared between
 * threads here, and a mutex guards them.
 */
#include "TridentHostPolicies.h"

#include <mutex>

#include "base/LegacyHelpers.h"
#include "core_library/ServiceLookup.h"

namespace {

constexpr WORD kSwallowedMessageMarker = 53;
constexpr DWORD kSwallowedCommand7050 = 7050;

// The setting as a bool, `fallback` when it is not "true" or "false".
bool ReadSetting(YzIPropertyService* properties, const char16_t* key, bool fallback) {
  // A failed read, a null value and any other spelling, such as "True" or "1", all end in the
  // fallback, because the comparison is exact.
  StringPtr value;
  if (FAILED(properties->GetValue(key, value.Put())) || !value) return fallback;
  const std::u16string text = GetStdStringFromInterface(value.Get(), u"");
  if (text == u"true") return true;
  if (text == u"false") return false;
  return fallback;
}

}  // namespace

HRESULT HostCommandExec(const GUID* group, DWORD command, DWORD, VARIANT* in, VARIANT* out) {
  // A null group, which stands for the standard commands, is refused like a foreign one.
  if (!group || *group != CGID_DocHostCommandHandler) return OLECMDERR_E_UNKNOWNGROUP;
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    const bool blockScriptError = ReadSetting(properties.Get(), u"client.IEBrowser-BlockScriptError", true);
    const bool blockAllDialog = ReadSetting(properties.Get(), u"client.IEBrowser-BlockAllDialog", false);
    // The two settings act together: one of them being on opens the whole switch below. With the
    // defaults (true, false) a marked message is swallowed too, not just script errors. Without a
    // property service this test is skipped and the switch runs as if a setting were on.
    if (!blockScriptError && !blockAllDialog) return OLECMDERR_E_NOTSUPPORTED;
  }
  switch (command) {
    case OLECMDID_SHOWSCRIPTERROR:
      // Go on running the page's scripts, and show no box.
      if (out) {
        // The caller's variant may already own a string or object, so it is cleared before its
        // type is overwritten.
        VariantClear(out);
        out->vt = VT_BOOL;
        out->boolVal = VARIANT_TRUE;
      }
      return S_OK;
    case OLECMDID_SHOWMESSAGE:
      // Only a message whose input variant carries the marker in wReserved2 counts as handled. A
      // missing input or another value is declined, which leaves the message to the control.
      return in && in->wReserved2 == kSwallowedMessageMarker ? S_OK : OLECMDERR_E_NOTSUPPORTED;
    case kSwallowedCommand7050:
      return S_OK;
    default:
      return OLECMDERR_E_NOTSUPPORTED;
  }
}

// --- the ambient properties ---

STDMETHODIMP HostAmbientProperties::QueryInterface(REFIID iid, void** out) {
  // The handler is a separate object, so the reference is added to it and not to this one. Until
  // SetUIHandler has been called, the id falls through to the ordinary query.
  if (out && uiHandler_ && iid == __uuidof(IDocHostUIHandlerDispatch)) {
    uiHandler_->AddRef();
    *out = uiHandler_;
    return S_OK;
  }
  return tw::ComInterfaces<IDispatch>::Query(this, iid, out);
}

STDMETHODIMP HostAmbientProperties::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

STDMETHODIMP HostAmbientProperties::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return S_OK;
}

STDMETHODIMP HostAmbientProperties::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  // Each name is marked unknown although the call succeeds, so a caller must look at the ids and
  // not at the result. A null array is skipped.
  for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return S_OK;
}

STDMETHODIMP HostAmbientProperties::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                           UINT*) {
  if (id != DISPID_AMBIENT_DLCONTROL) return S_FALSE;
  if (!result) return E_POINTER;
  result->vt = VT_I4;
  // The flags are read through the pointer on each request, so a change the host makes shows in
  // the next answer. The host's variable must outlive this object.
  result->lVal = static_cast<LONG>(*flags_);
  return S_OK;
}

// --- the old-API page control ---

LegacyPageControl* LegacyPageControl::Create(IWebBrowser2* browser) { return new LegacyPageControl(browser); }

LegacyPageControl::LegacyPageControl(IWebBrowser2* browser) : browser_(browser) {
  if (browser_) browser_->AddRef();
}

LegacyPageControl::~LegacyPageControl() {
  if (browser_) browser_->Release();
}

STDMETHODIMP LegacyPageControl::QueryInterface(REFIID iid, void** out) {
  // Not IDispatch, although its first operations are IDispatch's.
  return tw::ComInterfaces<YILegacyPageControl>::Query(this, iid, out);
}

STDMETHODIMP_(ULONG) LegacyPageControl::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&count_)); }

STDMETHODIMP_(ULONG) LegacyPageControl::Release() {
  // The new count is kept in a local because the members are gone after the delete.
  const LONG left = InterlockedDecrement(&count_);
  if (left == 0 && owned_) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP LegacyPageControl::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

STDMETHODIMP LegacyPageControl::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return S_OK;
}

void LegacyPageControl::Navigate(const WCHAR* address) {
  if (!browser_) return;
  // Navigate takes a BSTR, which carries its length in front of the text, so a plain wide pointer
  // has to be copied. A null address becomes an empty one.
  BSTR text = SysAllocString(address ? address : u"");
  VARIANT empty[4];
  for (VARIANT& v : empty) VariantInit(&v);
  browser_->Navigate(text, &empty[0], &empty[1], &empty[2], &empty[3]);
  SysFreeString(text);
}

void LegacyPageControl::NavigateWithPostData(const WCHAR* address, const WCHAR* headers, const void* data,
                                             DWORD length) {
  if (!browser_) return;
  VARIANT url, flags, frame, post, head;
  // All five are initialised first, so that those left unused go out as VT_EMPTY and can still be
  // cleared at the end.
  for (VARIANT* v : {&url, &flags, &frame, &post, &head}) VariantInit(v);
  url.vt = VT_BSTR;
  url.bstrVal = SysAllocString(address ? address : u"");
  if (data) {
    // Without a length the data is a wide text ended by a null character; its characters are
    // sent as they are, one byte each.
    if (length == 0) {
      const WCHAR* text = static_cast<const WCHAR*>(data);
      while (text[length]) ++length;
    }
    post.vt = VT_ARRAY | VT_UI1;
    post.parray = SafeArrayCreateVector(VT_UI1, 0, length);
    void* bytes = nullptr;
    if (post.parray && SUCCEEDED(SafeArrayAccessData(post.parray, &bytes))) {
      memcpy(bytes, data, length);
      SafeArrayUnaccessData(post.parray);
    }
  }
  if (headers) {
    head.vt = VT_BSTR;
    head.bstrVal = SysAllocString(headers);
  }
  browser_->Navigate2(&url, &flags, &frame, &post, &head);
  // Clearing frees the address, the headers and the byte array, which stay owned here after the
  // call.
  for (VARIANT* v : {&url, &flags, &frame, &post, &head}) VariantClear(v);
}

HRESULT LegacyPageControl::Refresh(bool completely) {
  if (!browser_) return E_FAIL;
  if (!completely) return browser_->Refresh();
  VARIANT level;
  level.vt = VT_I4;
  level.lVal = 3;  // REFRESH_COMPLETELY
  return browser_->Refresh2(&level);
}

HRESULT LegacyPageControl::Stop() { return browser_ ? browser_->Stop() : E_FAIL; }
HRESULT LegacyPageControl::GoHome() { return browser_ ? browser_->GoHome() : E_FAIL; }
HRESULT LegacyPageControl::GoBack() { return browser_ ? browser_->GoBack() : E_FAIL; }
HRESULT LegacyPageControl::GoForward() { return browser_ ? browser_->GoForward() : E_FAIL; }

void LegacyPageControl::GetLocationURL(WCHAR** address) {
  if (!address) return;
  std::u16string text;
  BSTR url = nullptr;
  if (browser_ && SUCCEEDED(browser_->get_LocationURL(&url)) && url) text = reinterpret_cast<const char16_t*>(url);
  // SysFreeString accepts null, so a failed read needs no branch of its own and yields an empty
  // text. The address was copied before this point.
  SysFreeString(url);
  *address = CopyStringToYyxAlloc(text);
}

// --- navigation-error texts ---

namespace {

struct ErrorTexts {
  std::mutex lock;
  std::vector<std::u16string> texts;
};

ErrorTexts& Texts() {
  // The object is created on first use and never destroyed, so a call during program exit still
  // finds a valid lock and list.
  static ErrorTexts* texts = new ErrorTexts;
  return *texts;
}

}  // namespace

void NavigationErrorTexts::TakeText(HRESULT code, WCHAR** text) {
  if (!text) return;
  std::u16string taken;
  {
    std::lock_guard<std::mutex> hold(Texts().lock);
    // For example 0x80040203 has facility 4 (FACILITY_ITF) and low word 0x203, which gives index
    // 3. A low word under 0x200 gives a negative index, hence the signed type and the test for it.
    const long index = static_cast<long>(code & 0xFFFF) - 0x200;
    if (HRESULT_FACILITY(code) == FACILITY_ITF && index >= 0 &&
        index < static_cast<long>(Texts().texts.size())) {
      taken = std::move(Texts().texts[static_cast<size_t>(index)]);
      // A moved-from string has an unspecified value, so it is cleared to make a second take
      // return the empty text.
      Texts().texts[static_cast<size_t>(index)].clear();
    }
  }
  *text = CopyStringToYyxAlloc(taken);
}

void NavigationErrorTexts::ReplaceForTesting(std::vector<std::u16string> texts) {
  std::lock_guard<std::mutex> hold(Texts().lock);
  Texts().texts = std::move(texts);
}
