// The URL moniker: an address, named and compared; the object it is handed to fetches it.
#include <string>

#include "platform/com/moniker.h"
#include "platform/com/object.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// Recognises a moniker of this kind behind an IMoniker.
constexpr IID kUrlMonikerId = tw::GuidFromText("5B0E6B1A-3C54-4D8E-9A7F-2E61C0D4B3A9");
constexpr CLSID kStdUrlMonikerClass = tw::GuidFromText("79EAC9E0-BAF9-11CE-8C82-00AA004BA90B");

// Besides IMoniker and its bases IPersistStream and IPersist, the class answers QueryInterface for
// kUrlMonikerId. Only a pointer obtained under that id may be cast to UrlMoniker, which is how
// IsEqual reaches the other object's text.
class UrlMoniker final : public tw::ComObject<UrlMoniker, tw::AlsoAnswers<IMoniker, tw::kInterfaceId<IPersistStream>, tw::kInterfaceId<IPersist>, kUrlMonikerId>> {
 public:
  explicit UrlMoniker(std::u16string url) : url_(std::move(url)) {}
  const std::u16string& Url() const { return url_; }

  STDMETHODIMP GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = kStdUrlMonikerClass;
    return S_OK;
  }
  // The address cannot change after construction, so there is never anything unsaved to report.
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
  STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID, void** object) override { return Unbindable(object); }
  STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID, void** object) override { return Unbindable(object); }
  STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker** toLeft, IMoniker** reduced) override {
    if (!reduced) return E_POINTER;
    if (toLeft) *toLeft = nullptr;
    // The reduced form is the object itself, and the caller receives a reference of its own to
    // release.
    AddRef();
    *reduced = this;
    return MK_S_REDUCED_TO_SELF;
  }
  STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker** composite) override { return Nothing(composite); }
  // Success with a null enumerator tells the caller that the moniker has no component parts; a
  // caller must test the pointer as well as the result.
  STDMETHODIMP Enum(BOOL, IEnumMoniker** monikers) override {
    if (!monikers) return E_POINTER;
    *monikers = nullptr;
    return S_OK;
  }
  // Compares the addresses code unit by code unit, so two spellings that differ only in case are
  // unequal. A null or foreign moniker counts as different, not as an error.
  STDMETHODIMP IsEqual(IMoniker* other) override {
    void* same = nullptr;
    if (!other || FAILED(other->QueryInterface(kUrlMonikerId, &same)) || !same) return S_FALSE;
    auto* moniker = static_cast<UrlMoniker*>(static_cast<IMoniker*>(same));
    const bool equal = moniker->url_ == url_;
    // QueryInterface took a reference, which is given back only after the address has been read.
    moniker->Release();
    return equal ? S_OK : S_FALSE;
  }
  // Mixes in each UTF-16 unit by exclusive or and a multiplication that wraps at 32 bits. It reads
  // exactly the text that IsEqual compares, so equal monikers have equal hashes; a change to one
  // method must be matched in the other.
  STDMETHODIMP Hash(DWORD* hash) override {
    if (!hash) return E_POINTER;
    DWORD h = 2166136261u;
    for (char16_t c : url_) h = (h ^ c) * 16777619u;
    *hash = h;
    return S_OK;
  }
  STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
  STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return MK_E_UNAVAILABLE; }
  STDMETHODIMP Inverse(IMoniker** inverse) override { return Nothing(inverse); }
  STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker** prefix) override { return Nothing(prefix); }
  STDMETHODIMP RelativePathTo(IMoniker*, IMoniker** path) override { return Nothing(path); }
  STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
    if (!name) return E_POINTER;
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc((url_.size() + 1) * sizeof(char16_t)));
    if (!*name) return E_OUTOFMEMORY;
    std::copy(url_.c_str(), url_.c_str() + url_.size() + 1, *name);
    return S_OK;
  }
  STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* eaten, IMoniker** out) override {
    if (eaten) *eaten = 0;
    return Nothing(out) == E_POINTER ? E_POINTER : E_NOTIMPL;
  }
  STDMETHODIMP IsSystemMoniker(DWORD* kind) override {
    if (!kind) return E_POINTER;
    *kind = MKSYS_URLMONIKER;
    return S_OK;
  }

 private:
  static HRESULT Unbindable(void** object) {
    if (object) *object = nullptr;
    return MK_E_NOTBINDABLE;
  }
  // Shared answer of the methods that would yield another moniker: the out pointer is cleared
  // before the refusal, so a caller that ignores the result does not use a stale pointer.
  static HRESULT Nothing(IMoniker** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return E_NOTIMPL;
  }

  const std::u16string url_;
};

// `url` taken relative to the address `base`; `url` itself when they do not combine.
std::u16string Combined(const std::u16string& base, const std::u16string& url) {
  DWORD size = 0;
  char16_t none = 0;
  // The first call offers no room and serves only to learn the size needed; the second call fills
  // the buffer and its reported size trims the string.
  UrlCombineW(base.c_str(), url.c_str(), &none, &size, 0);
  if (size == 0) return url;
  std::u16string combined(size, u'\0');
  if (FAILED(UrlCombineW(base.c_str(), url.c_str(), combined.data(), &size, 0))) return url;
  combined.resize(size);
  return combined;
}

}  // namespace

HRESULT CreateURLMonikerEx(IMoniker* context, LPCWSTR url, IMoniker** moniker, DWORD) {
  if (!moniker) return E_INVALIDARG;
  *moniker = nullptr;
  if (!url) return E_INVALIDARG;
  std::u16string address(url);
  // Tested before combining, so an empty address is refused even when a context could supply a
  // base.
  if (address.empty()) return MK_E_SYNTAX;
  if (context) {
    LPOLESTR base = nullptr;
    // A context that cannot give its name is no failure; the address is then used as it was
    // passed.
    if (SUCCEEDED(context->GetDisplayName(nullptr, nullptr, &base)) && base) {
      address = Combined(base, address);
      CoTaskMemFree(base);
    }
  }
  tw::ComRef<UrlMoniker> made = UrlMoniker::Make(std::move(address));
  // Make reports failure by an empty reference. On success Detach hands the reference to the
  // caller without a further AddRef.
  if (!made) return E_OUTOFMEMORY;
  *moniker = made.Detach();
  return S_OK;
}

HRESULT CreateURLMoniker(IMoniker* context, LPCWSTR url, IMoniker** moniker) {
  return CreateURLMonikerEx(context, url, moniker, URL_MK_LEGACY);
}
