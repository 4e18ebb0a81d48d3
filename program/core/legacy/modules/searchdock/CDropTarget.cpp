/*
 * Turns an OLE drag and drop on one window into a single text and announces it as an event.
 * Register makes the window a target; OLE then calls DragEnter, DragOver, and either DragLeave or
 * Drop, each of which also passes the step to the shell's drag-image helper if one was created.
 * The data's formats are examined only in Drop, through DropText, which reads them one at a time
 * with FormatReader. Revoke must follow a successful Register.
 */
#include "modules/searchdock/CDropTarget.h"

#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "platform/codepage.h"
#include "platform/com/unknown.h"
#include "platform/shell.h"
#include "platform/user.h"

namespace {

constexpr DWORD kEveryEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

struct DropFormats {
  CLIPFORMAT urlW, url, fileNameW, fileName, objectW;
};

// Asked each time rather than kept: a registration answers the same id for as long as the
// window system's atoms last, and a kept id would outlive them (a new platform root, as each
// test has).
DropFormats Formats() {
  return DropFormats{CLIPFORMAT(RegisterClipboardFormatW(u"UniformResourceLocatorW")),
                     CLIPFORMAT(RegisterClipboardFormatW(u"UniformResourceLocator")),
                     CLIPFORMAT(RegisterClipboardFormatW(u"FileNameW")), CLIPFORMAT(RegisterClipboardFormatW(u"FileName")),
                     CLIPFORMAT(RegisterClipboardFormatW(u"ObjectW"))};
}

// One format's medium, read when QueryGetData and GetData both succeed; released with the reader.
class FormatReader {
 public:
  FormatReader(IDataObject* data, CLIPFORMAT format) {
    FORMATETC etc{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // The tests run in this order so that null data or a refused format never reaches GetData, and
    // medium_ is released only if GetData filled it.
    present_ = data && SUCCEEDED(data->QueryGetData(&etc)) && SUCCEEDED(data->GetData(&etc, &medium_));
  }
  ~FormatReader() {
    if (present_) ReleaseStgMedium(&medium_);
  }
  // A copy would release the same medium twice.
  FormatReader(const FormatReader&) = delete;
  FormatReader& operator=(const FormatReader&) = delete;

  bool present() const { return present_; }
  // Call only while present() is true. The text is copied out before the unlock, and a block that
  // cannot be locked gives an empty string.
  std::u16string Wide() const {
    auto* text = static_cast<const char16_t*>(GlobalLock(medium_.hGlobal));
    if (!text) return {};
    // A dropped block need not end with a terminator: read no further than the block.
    const std::size_t most = GlobalSize(medium_.hGlobal) / sizeof(char16_t);
    std::size_t length = 0;
    while (length < most && text[length]) ++length;
    std::u16string result(text, length);
    GlobalUnlock(medium_.hGlobal);
    return result;
  }
  std::u16string Narrow() const {
    auto* text = static_cast<const char*>(GlobalLock(medium_.hGlobal));
    if (!text) return {};
    const std::size_t size = GlobalSize(medium_.hGlobal);
    std::size_t length = 0;
    while (length < size && text[length]) ++length;
    std::u16string result = tw::AnsiToWide(std::string_view(text, length));
    GlobalUnlock(medium_.hGlobal);
    return result;
  }
  std::u16string FirstFile() const {
    WCHAR path[2085] = {};
    auto drop = static_cast<HDROP>(medium_.hGlobal);
    // The index 0xFFFFFFFF asks for the number of files; with none, the result is empty. Of
    // several dropped files only the first is used.
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 0) return {};
    DragQueryFileW(drop, 0, path, 2085);
    return path;
  }

 private:
  STGMEDIUM medium_{};
  bool present_ = false;
};

bool IsOwnPseudoAddress(const std::u16string& text) {
  // rfind with position 0 can match only at the start, so this is a case-sensitive prefix test.
  for (const char16_t* prefix : {u"no-drop://", u"tabgroup://", u"bookmark://"})
    if (text.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

CDropTarget::CDropTarget(HWND window) : window_(window) {
  // The helper only draws the drag image, so dropping works without it; each later use checks
  // helper_ first.
  if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IDropTargetHelper),
                              helper_.PutVoid())))
    helper_.Reset();
}

HRESULT CDropTarget::Register() {
  // The external lock keeps the object alive while the window is registered, whatever other
  // references go. It is taken before registering and undone if that fails, so locks and
  // registrations stay paired.
  CoLockObjectExternal(this, TRUE, FALSE);
  const HRESULT registered = RegisterDragDrop(window_, this);
  if (FAILED(registered)) CoLockObjectExternal(this, FALSE, FALSE);
  return registered;
}

void CDropTarget::Revoke() {
  RevokeDragDrop(window_);
  // This may drop the last thing that kept the object alive, so it comes last and no member is
  // touched after it.
  CoLockObjectExternal(this, FALSE, TRUE);
}

STDMETHODIMP CDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (effect) *effect = kEveryEffect;
  POINT at{point.x, point.y};
  if (helper_) helper_->DragEnter(window_, data, &at, kEveryEffect);
  dragged_ = ComPtr<IDataObject>(data);
  return S_OK;
}

STDMETHODIMP CDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  if (effect) *effect = kEveryEffect;
  POINT at{point.x, point.y};
  if (helper_) helper_->DragOver(&at, kEveryEffect);
  return S_OK;
}

STDMETHODIMP CDropTarget::DragLeave() {
  if (helper_) helper_->DragLeave();
  dragged_.Reset();
  return S_OK;
}

std::u16string CDropTarget::DropText(IDataObject* data, bool* anyFormat) {
  const DropFormats formats = Formats();
  *anyFormat = true;
  // A URL format ends the search at once, even when its text is empty. Each reader lives only as
  // long as its if statement, so its medium is released before the next statement.
  if (FormatReader urlW(data, formats.urlW); urlW.present()) return urlW.Wide();
  if (FormatReader url(data, formats.url); url.present()) return url.Narrow();
  std::u16string text, file;
  if (FormatReader nameW(data, formats.fileNameW); nameW.present()) file = nameW.Wide();
  if (FormatReader name(data, formats.fileName); name.present()) file = name.Narrow();
  bool found = true;
  if (FormatReader unicode(data, CF_UNICODETEXT); unicode.present()) text = unicode.Wide();
  else if (FormatReader ansi(data, CF_TEXT); ansi.present()) text = ansi.Narrow();
  else if (FormatReader drop(data, CF_HDROP); drop.present()) file = drop.FirstFile().empty() ? file : drop.FirstFile();
  else if (FormatReader object(data, formats.objectW); object.present()) text = IsOwnPseudoAddress(object.Wide()) ? u"" : object.Wide();
  else found = false;
  if (!found) {
    *anyFormat = false;
    return {};
  }
  // A file beats plain text found beside it. If the file is an Internet shortcut, its target
  // address is the result; otherwise the path itself is.
  if (file.empty()) return text;
  std::u16string address;
  if (SUCCEEDED(tw::ReadInternetShortcut(file.c_str(), address)) && !address.empty()) return address;
  return file;
}

STDMETHODIMP CDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  POINT at{point.x, point.y};
  // The helper is told before any early return below, so its drag image ends for refused drops
  // too.
  if (helper_) helper_->Drop(data, &at, effect ? *effect : DROPEFFECT_NONE);
  dragged_.Reset();
  bool anyFormat = false;
  const std::u16string text = DropText(data, &anyFormat);
  if (!anyFormat) {
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  if (text.empty()) return S_OK;
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return S_OK;
  parameters->SetValue(u"event", name_.c_str());
  parameters->SetValue(u"timing", u"after");
  parameters->SetValue(u"data", text.c_str());
  events->FireEventNow(u"CDropTarget.OnDrop", parameters.Get(), nullptr);
  return S_OK;
}
