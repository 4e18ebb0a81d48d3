#include "WidgetDataObject.h"

#include <cstring>

#include "WidgetDragData.h"
#include "core_library/ShellHelpers.h"
#include "platform/codepage.h"
#include "platform/gdi/functions.h"
#include "platform/kernel/file.h"
#include "platform/user.h"

namespace {

HGLOBAL WideBlock(const std::u16string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, 2 * text.size() + 2);
  if (void* p = GlobalLock(block)) {
    std::memcpy(p, text.data(), 2 * text.size());
    GlobalUnlock(block);
  }
  return block;
}

HGLOBAL AnsiBlock(const std::u16string& text) {
  const std::string bytes = tw::WideToCodePage(CP_ACP, text);
  HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, bytes.size() + 1);
  if (void* p = GlobalLock(block)) {
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  return block;
}

// A CF_HDROP block naming one file.
HGLOBAL DropFilesBlock(const std::u16string& path) {
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT, 2 * path.size() + 24);
  if (auto* p = static_cast<unsigned char*>(GlobalLock(block))) {
    const DROPFILES head{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
    std::memcpy(p, &head, sizeof(head));
    std::memcpy(p + sizeof(head), path.data(), 2 * path.size());
    GlobalUnlock(block);
  }
  return block;
}

}  // namespace

WidgetDataObject::WidgetDataObject(WidgetDragHost* host, HBITMAP bitmap, int width, int height, int offsetX,
                                   int offsetY)
    : host_(host),
      urlW_(WidgetDragFormats::Register(u"UniformResourceLocatorW")),
      url_(WidgetDragFormats::Register(u"UniformResourceLocator")),
      fileNameW_(WidgetDragFormats::Register(u"FileNameW")),
      fileName_(WidgetDragFormats::Register(u"FileName")),
      objectW_(WidgetDragFormats::Register(u"ObjectW")) {
  WidgetDragFormats::Register(u"FileGroupDescriptorW");
  WidgetDragFormats::NoteObjectFormat(objectW_);
  // Without the shell's drag-image object the drag simply shows no image.
  CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IDragSourceHelper),
                   dragImage_.PutVoid());
  if (!bitmap) return;
  SHDRAGIMAGE image{{width, height}, {offsetX, offsetY}, bitmap, 0xFFFFFFFF};
  // The drag-image object takes the bitmap over; nobody else would free it.
  if (!dragImage_ || FAILED(dragImage_->InitializeFromBitmap(&image, this))) DeleteObject(bitmap);
}

WidgetDataObject::~WidgetDataObject() {
  for (auto& [format, medium] : stored_) ReleaseStgMedium(&medium);
  dragImage_.Reset();
  for (const std::u16string& file : temporaryFiles_) {
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(file.c_str());
  }
}

void WidgetDataObject::SetTexts(const WidgetDragTexts& texts, const std::u16string& direction) {
  texts_ = texts;
  direction_ = direction;
}

STDMETHODIMP WidgetDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium) return E_INVALIDARG;
  *medium = STGMEDIUM{};
  const CLIPFORMAT f = format->cfFormat;
  HGLOBAL block = nullptr;
  if (f == urlW_ && !texts_.uri.empty()) block = WideBlock(texts_.uri);
  else if (f == url_ && !texts_.uri.empty()) block = AnsiBlock(texts_.uri);
  else if (f == CF_UNICODETEXT && !texts_.text.empty()) block = WideBlock(texts_.text);
  else if (f == CF_TEXT && !texts_.text.empty()) block = AnsiBlock(texts_.text);
  else if (f == objectW_ && !texts_.object.empty()) block = WideBlock(texts_.object);
  else if (f == fileNameW_ && !texts_.fileName.empty()) block = WideBlock(texts_.fileName);
  else if (f == fileName_ && !texts_.fileName.empty()) block = AnsiBlock(texts_.fileName);
  else if (f == CF_HDROP && !texts_.fileName.empty()) block = DropFilesBlock(texts_.fileName);
  else {
    auto it = stored_.find(f);
    if (it == stored_.end()) return E_FAIL;
    if (it->second.tymed == TYMED_ISTREAM) {
      medium->tymed = TYMED_ISTREAM;
      medium->pstm = it->second.pstm;
      medium->pstm->AddRef();
      return S_OK;
    }
    block = static_cast<HGLOBAL>(OleDuplicateData(it->second.hGlobal, f, 0));
  }
  if (!block) return E_OUTOFMEMORY;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  return S_OK;
}

STDMETHODIMP WidgetDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

STDMETHODIMP WidgetDataObject::QueryGetData(FORMATETC* format) {
  if (!format) return E_INVALIDARG;
  const CLIPFORMAT f = format->cfFormat;
  if (((f == urlW_ || f == url_) && !texts_.uri.empty()) ||
      ((f == CF_UNICODETEXT || f == CF_TEXT) && !texts_.text.empty()) || (f == objectW_ && !texts_.object.empty()) ||
      ((f == fileNameW_ || f == fileName_ || f == CF_HDROP) && !texts_.fileName.empty()))
    return S_OK;
  // A dragged address becomes a file for receivers that take files only. The asking call itself
  // is still answered from the stored media; the next one finds the file.
  if (f == CF_HDROP && texts_.fileName.empty() && !texts_.uri.empty())
    texts_.fileName = CreateUrlFile(texts_.title.empty() ? texts_.uri : texts_.title, texts_.uri);
  return stored_.count(f) ? S_OK : S_FALSE;
}

STDMETHODIMP WidgetDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }

STDMETHODIMP WidgetDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
  if (!format || !medium) return E_INVALIDARG;
  StoredMedium kept{};
  kept.tymed = medium->tymed;
  if (medium->tymed == TYMED_ISTREAM) {
    if (!medium->pstm) return E_INVALIDARG;
    kept.pstm = medium->pstm;
    if (!release) kept.pstm->AddRef();
  } else if (medium->tymed == TYMED_HGLOBAL) {
    kept.hGlobal = release ? medium->hGlobal : static_cast<HGLOBAL>(OleDuplicateData(medium->hGlobal, format->cfFormat, 0));
    if (!kept.hGlobal) return E_OUTOFMEMORY;
  } else {
    return E_FAIL;
  }
  // A medium handed over comes with its release object; a copy of our own has none.
  if (release) kept.pUnkForRelease = medium->pUnkForRelease;
  auto [it, added] = stored_.try_emplace(format->cfFormat, kept);
  if (!added) {
    ReleaseStgMedium(&it->second);
    it->second = kept;
  }
  return S_OK;
}

STDMETHODIMP WidgetDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
  if (!formats) return E_POINTER;
  *formats = nullptr;
  if (direction == DATADIR_SET) return S_FALSE;
  std::vector<FORMATETC> list;
  if (!texts_.uri.empty()) {
    list.push_back(DragFormatEtc(urlW_));
    list.push_back(DragFormatEtc(url_));
  }
  if (!texts_.text.empty()) {
    list.push_back(DragFormatEtc(CF_UNICODETEXT));
    list.push_back(DragFormatEtc(CF_TEXT));
  }
  if (!texts_.object.empty()) list.push_back(DragFormatEtc(objectW_));
  if (!texts_.fileName.empty()) {
    list.push_back(DragFormatEtc(fileNameW_));
    list.push_back(DragFormatEtc(fileName_));
    list.push_back(DragFormatEtc(CF_HDROP));
  } else if (!texts_.uri.empty()) {
    list.push_back(DragFormatEtc(CF_HDROP));  // served once QueryGetData has written the shortcut
  }
  return SUCCEEDED(SHCreateStdEnumFmtEtc(UINT(list.size()), list.data(), formats)) ? S_OK : S_FALSE;
}

STDMETHODIMP WidgetDataObject::DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) {
  if (!adviseHolder_ && FAILED(CreateDataAdviseHolder(adviseHolder_.Put()))) return E_OUTOFMEMORY;
  return adviseHolder_->Advise(this, format, advf, sink, connection);
}

STDMETHODIMP WidgetDataObject::DUnadvise(DWORD connection) {
  return adviseHolder_ ? adviseHolder_->Unadvise(connection) : E_FAIL;
}

STDMETHODIMP WidgetDataObject::EnumDAdvise(IEnumSTATDATA** advises) {
  return adviseHolder_ ? adviseHolder_->EnumAdvise(advises) : E_FAIL;
}

std::u16string WidgetDataObject::CreateUrlFile(const std::u16string& baseName, const std::u16string& address) {
  const CStringW name = MakeValidFileName((baseName + u".url").c_str(), u"-", u"_");
  std::u16string folder = host_ ? host_->DragTemporaryFolder() : std::u16string();
  if (folder.empty()) return {};
  if (folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  CStringW path((folder + std::u16string(name.GetString(), size_t(name.GetLength()))).c_str());
  if (!CreateInternetShortcut(path, address.c_str())) return {};
  std::u16string written(path.GetString(), size_t(path.GetLength()));
  temporaryFiles_.push_back(written);
  return written;
}
