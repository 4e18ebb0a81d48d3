/*
 * Implements the shell link COM object: one record in memory, reached through IShellLinkW,
 * IPersistFile and IPropertyStore alike, so that a title set as a property goes out with the next
 * save. Load replaces the record from disk, the setters change it and mark it dirty, and Save or
 * Commit writes it with WriteShellLink. Objects come from the class table, empty and writable, or
 * from LinkFilePropertyStore, which loads a file before handing the object out.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/shell/shelllink.h"
#include "platform/utf16.h"

namespace {

// Copies the text cut to `size` - 1 characters with a terminator; E_INVALIDARG for no room.
HRESULT CopyOut(const std::u16string& text, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return E_INVALIDARG;
  // Too long a text is cut without notice: with a size of 4, "notes" arrives as "not" and the
  // result is still S_OK. The size is at least 1 here, so the subtraction cannot wrap.
  const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), copied * sizeof(char16_t));
  buffer[copied] = 0;
  return S_OK;
}

// Allocated with CoTaskMemAlloc because the caller frees it, by CoTaskMemFree or, inside a
// PROPVARIANT, by PropVariantClear. An empty text still gives a string holding just the
// terminator; null means no memory.
LPWSTR CoTaskCopy(const std::u16string& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return copy;
}

constexpr IID kIPersistId = tw::InterfaceIdOf<IPersist>();

// One link: its record, the file it was loaded from or saved to, and whether it changed since.
class ShellLink final
    : public tw::ComObject<ShellLink, IShellLinkW, tw::AlsoAnswers<IPersistFile, kIPersistId>, IPropertyStore> {
 public:
  // `writable` governs the property store side: SetValue and Commit check it, while the
  // IShellLinkW setters and Save do not.
  explicit ShellLink(bool writable = true) : writable_(writable) {}

  // IShellLinkW
  STDMETHODIMP GetPath(LPWSTR file, int size, WIN32_FIND_DATAW* findData, DWORD) override {
    // The find data is zeroed and not filled from the target, so it carries no size or dates.
    if (findData) *findData = WIN32_FIND_DATAW{};
    if (HRESULT hr = CopyOut(link_.target, file, size); FAILED(hr)) return hr;
    // S_FALSE marks a link without a target; the buffer then holds an empty string.
    return link_.target.empty() ? S_FALSE : S_OK;
  }
  STDMETHODIMP GetIDList(ITEMIDLIST** list) override {
    if (list) *list = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP SetIDList(const ITEMIDLIST*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDescription(LPWSTR name, int size) override { return CopyOut(link_.description, name, size); }
  STDMETHODIMP SetDescription(LPCWSTR name) override { return Set(link_.description, name); }
  STDMETHODIMP GetWorkingDirectory(LPWSTR dir, int size) override { return CopyOut(link_.workingDirectory, dir, size); }
  STDMETHODIMP SetWorkingDirectory(LPCWSTR dir) override { return Set(link_.workingDirectory, dir); }
  STDMETHODIMP GetArguments(LPWSTR args, int size) override { return CopyOut(link_.arguments, args, size); }
  STDMETHODIMP SetArguments(LPCWSTR args) override { return Set(link_.arguments, args); }
  STDMETHODIMP GetHotkey(WORD* hotkey) override {
    if (!hotkey) return E_POINTER;
    *hotkey = link_.hotkey;
    return S_OK;
  }
  STDMETHODIMP SetHotkey(WORD hotkey) override {
    link_.hotkey = hotkey;
    dirty_ = true;
    return S_OK;
  }
  STDMETHODIMP GetShowCmd(int* showCmd) override {
    if (!showCmd) return E_POINTER;
    *showCmd = link_.showCommand;
    return S_OK;
  }
  STDMETHODIMP SetShowCmd(int showCmd) override {
    link_.showCommand = showCmd;
    dirty_ = true;
    return S_OK;
  }
  STDMETHODIMP GetIconLocation(LPWSTR iconPath, int size, int* icon) override {
    if (!icon) return E_POINTER;
    *icon = link_.iconIndex;
    // The index is already delivered at this point, even if the buffer turns out to be missing and
    // the copy answers E_INVALIDARG.
    return CopyOut(link_.iconLocation, iconPath, size);
  }
  STDMETHODIMP SetIconLocation(LPCWSTR iconPath, int icon) override {
    link_.iconIndex = icon;
    return Set(link_.iconLocation, iconPath);
  }
  STDMETHODIMP SetRelativePath(LPCWSTR, DWORD) override { return S_OK; }
  // Looks for nothing: S_OK here does not tell whether the target exists.
  STDMETHODIMP Resolve(HWND, DWORD) override { return S_OK; }
  // Null is refused here, whereas the other text setters take it as a request to clear the field.
  // An empty string does clear the target.
  STDMETHODIMP SetPath(LPCWSTR file) override {
    if (!file) return E_INVALIDARG;
    return Set(link_.target, file);
  }

  // IPersistFile
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ShellLink;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  STDMETHODIMP Load(LPCOLESTR fileName, DWORD) override {
    if (!fileName) return E_INVALIDARG;
    // Read into a record of its own, so that a failed load leaves the current link, its file name
    // and its dirty flag as they were.
    tw::ShellLinkData read;
    if (HRESULT hr = tw::ReadShellLink(fileName, read); FAILED(hr)) return hr;
    link_ = std::move(read);
    file_ = fileName;
    dirty_ = false;
    return S_OK;
  }
  // A null name saves to the remembered file, a name with `remember` saves there and adopts it,
  // and a name without `remember` writes a copy, after which the link still counts as changed
  // against its own file.
  STDMETHODIMP Save(LPCOLESTR fileName, BOOL remember) override {
    const std::u16string target = fileName ? std::u16string(fileName) : file_;
    if (target.empty()) return E_INVALIDARG;
    if (HRESULT hr = tw::WriteShellLink(target.c_str(), link_); FAILED(hr)) return hr;
    // Reached only after a successful write, so a failed save leaves the link dirty and can be
    // repeated.
    if (!fileName || remember) {
      file_ = target;
      dirty_ = false;
    }
    return S_OK;
  }
  STDMETHODIMP SaveCompleted(LPCOLESTR) override { return S_OK; }
  // With no file yet, the caller gets an empty string and S_FALSE, and still has to free the
  // string.
  STDMETHODIMP GetCurFile(LPOLESTR* fileName) override {
    if (!fileName) return E_POINTER;
    *fileName = CoTaskCopy(file_);
    if (!*fileName) return E_OUTOFMEMORY;
    return file_.empty() ? S_FALSE : S_OK;
  }

  // IPropertyStore: the application id and the title, each counted while it is set.
  STDMETHODIMP GetCount(DWORD* count) override {
    if (!count) return E_POINTER;
    *count = DWORD(SetProperties().size());
    return S_OK;
  }
  // Indexes count only properties that are set, so they shift: a title alone is at 0, but moves to
  // 1 once an application id is set.
  STDMETHODIMP GetAt(DWORD index, PROPERTYKEY* key) override {
    if (!key) return E_POINTER;
    const auto keys = SetProperties();
    if (index >= keys.size()) return E_INVALIDARG;
    *key = keys[index];
    return S_OK;
  }
  // An unknown key and an unset property both give S_OK with VT_EMPTY; the variant's type is what
  // tells whether there is a value.
  STDMETHODIMP GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
    if (!value) return E_POINTER;
    PropVariantInit(value);
    const std::u16string* field = Field(key);
    if (!field || field->empty()) return S_OK;
    value->pwszVal = CoTaskCopy(*field);
    if (!value->pwszVal) return E_OUTOFMEMORY;
    // Set last, so that a failed allocation leaves the variant empty.
    value->vt = VT_LPWSTR;
    return S_OK;
  }
  // Changes the record in memory; the file follows on Commit or Save. VT_EMPTY, a null string or
  // an empty one unsets the property, which then drops out of GetCount.
  STDMETHODIMP SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    std::u16string* field = Field(key);
    if (!field) return STG_E_ACCESSDENIED;
    switch (value.vt) {
      case VT_EMPTY: field->clear(); break;
      case VT_LPWSTR: *field = value.pwszVal ? value.pwszVal : u""; break;
      case VT_BSTR: *field = value.bstrVal ? value.bstrVal : u""; break;
      default: return E_INVALIDARG;
    }
    dirty_ = true;
    return S_OK;
  }
  // Writes the link back to its file when it has one; a link only in memory keeps the change
  // for IPersistFile::Save.
  STDMETHODIMP Commit() override {
    if (!writable_) return STG_E_ACCESSDENIED;
    if (file_.empty() || !dirty_) return S_OK;
    // Save clears the dirty flag on success, so a second Commit without a change in between writes
    // nothing.
    return Save(nullptr, TRUE);
  }

 private:
  // Maps a key to the record's own field, so that changes through it are what WriteShellLink
  // stores. Null stands for an unsupported key.
  std::u16string* Field(REFPROPERTYKEY key) {
    if (key == PKEY_AppUserModel_ID) return &link_.appUserModelId;
    if (key == PKEY_Title) return &link_.title;
    return nullptr;
  }
  std::vector<PROPERTYKEY> SetProperties() const {
    std::vector<PROPERTYKEY> keys;
    if (!link_.appUserModelId.empty()) keys.push_back(PKEY_AppUserModel_ID);
    if (!link_.title.empty()) keys.push_back(PKEY_Title);
    return keys;
  }
  HRESULT Set(std::u16string& field, LPCWSTR text) {
    field = text ? text : u"";
    dirty_ = true;
    return S_OK;
  }

  tw::ShellLinkData link_;
  // Empty while the link has no file; Save then needs a name.
  std::u16string file_;
  bool dirty_ = false;
  bool writable_;
};

// In the class table from the start, as the shell's own classes are on Windows.
const DWORD g_shellLinkClass = tw::RegisterComClass(CLSID_ShellLink, [](IUnknown*, REFIID riid, void** object) {
  auto link = ShellLink::Make();
  return link ? link->QueryInterface(riid, object) : E_OUTOFMEMORY;
});

}  // namespace

namespace tw {

// Names match exactly, case included: "system.title" is not found and yields a zeroed key.
HRESULT PropertyKeyFromName(LPCWSTR name, PROPERTYKEY* key) {
  if (!name || !key) return E_INVALIDARG;
  if (std::u16string_view(name) == u"System.AppUserModel.ID") {
    *key = PKEY_AppUserModel_ID;
    return S_OK;
  }
  if (std::u16string_view(name) == u"System.Title") {
    *key = PKEY_Title;
    return S_OK;
  }
  *key = PROPERTYKEY{};
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT LinkFilePropertyStore(LPCWSTR path, GETPROPERTYSTOREFLAGS flags, REFIID iid, void** store) {
  if (!store) return E_POINTER;
  *store = nullptr;
  if (!path) return E_INVALIDARG;
  auto link = ShellLink::Make((flags & GPS_READWRITE) != 0);
  if (!link) return E_OUTOFMEMORY;
  // ReadShellLink reports ERROR_INVALID_DATA for a file that does not begin with the link section.
  // Such a file has no properties to offer, hence E_NOINTERFACE; other errors pass through.
  if (HRESULT hr = link->Load(path, STGM_READ); FAILED(hr))
    return hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA) ? E_NOINTERFACE : hr;
  return link->QueryInterface(iid, store);
}

}  // namespace tw
