/*
 * Keeps one Win32 image list per object and fills it from icons, bitmaps, other lists or image
 * files. The handle is null until Create or LoadFromFile succeeds, and the Add overloads and
 * SaveToFile return false while it is. Saving writes the list to a memory stream first and then
 * hands the bytes over to replace the file; loading lets ImageList_Read pull directly from an open
 * file through a small COM stream.
 */
#include "ombrixlib/YImageList.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "window/HostModules.h"
#include "ombrixlib/YDCT.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/com/stream.h"
#include "platform/com/object.h"
#include "platform/gdi.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace {

// The stream ImageList_Write and ImageList_Read see over a C runtime file: reads and writes
// go straight to the file, everything else does nothing. Owned by whoever made it; closes the
// file with its last reference.
class FileStream final : public tw::ComObject<FileStream, tw::AlsoAnswers<IStream, IID_ISequentialStream>> {
 public:
  // Takes over the open file: from here on the stream closes it, so the caller must not.
  explicit FileStream(FILE* file) : file_(file) {}

  // Its own QueryInterface only for the answer to an interface it lacks: the image-list
  // functions are told E_NOTIMPL there, which the template does not answer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    const HRESULT hr = ComObject::QueryInterface(iid, object);
    return hr == E_NOINTERFACE ? E_NOTIMPL : hr;
  }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) override {
    // An element size of 1 makes the result of fread a byte count. With 10 bytes left and 64 asked
    // for, the caller gets S_OK and a count of 10.
    const std::size_t done = std::fread(buffer, 1, bytes, file_);
    if (read) *read = static_cast<ULONG>(done);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG bytes, ULONG* written) override {
    const std::size_t done = std::fwrite(buffer, 1, bytes, file_);
    if (written) *written = static_cast<ULONG>(done);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return S_OK; }

 private:
  // Private, so the stream cannot live on the stack or be deleted directly; it ends through
  // Release.
  ~FileStream() override {
    if (ownsFile_ && file_) std::fclose(file_);
  }
  bool ownsFile_ = true;
  FILE* file_;
};

// A null name gives a null file here, which is how LoadFromFile comes to return false for it.
FILE* OpenFile(const WCHAR* name, const char* mode) {
  return name ? std::fopen(tw::NativePath(name).c_str(), mode) : nullptr;
}

}  // namespace

YImageList::YImageList() : m_hImageList(nullptr) {}

YImageList::~YImageList() { Destroy(); }

// Any earlier list is destroyed first, so calling this again neither leaks the old handle nor
// keeps its images. The new list starts empty, stores 24-bit colour plus a mask, and grows by 8
// images at a time.
bool YImageList::Create(int width, int height) {
  Destroy();
  m_hImageList = ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 0, 8);
  return m_hImageList != nullptr;
}

void YImageList::Destroy() {
  if (m_hImageList) ImageList_Destroy(m_hImageList);
  m_hImageList = nullptr;
}

// The list still belongs to this object: the handle goes stale after Destroy or Create, and the
// caller must not destroy it.
HIMAGELIST YImageList::GetSafeHandle() { return m_hImageList; }

int YImageList::GetImageCount() { return ImageList_GetImageCount(m_hImageList); }

// Index -1 appends instead of replacing. The list stores a copy of the image, so the icon stays
// the caller's to destroy.
bool YImageList::Add(HICON icon) {
  if (!m_hImageList) return false;
  ImageList_ReplaceIcon(m_hImageList, -1, icon);
  return true;
}

bool YImageList::Add(HBITMAP bitmap, COLORREF mask) {
  if (!m_hImageList) return false;
  ImageList_AddMasked(m_hImageList, bitmap, mask);
  return true;
}

bool YImageList::Add(HIMAGELIST list) {
  if (!m_hImageList) return false;
  const int count = ImageList_GetImageCount(list);
  for (int i = 0; i < count; ++i) {
    // ImageList_GetIcon makes a new icon on each pass, so it has to be destroyed once its image
    // has been copied. An image that yields no icon is skipped and the rest still follow.
    HICON icon = ImageList_GetIcon(list, i, ILD_TRANSPARENT);
    if (!icon) continue;
    ImageList_ReplaceIcon(m_hImageList, -1, icon);
    DestroyIcon(icon);
  }
  return true;
}

bool YImageList::Add(const WCHAR* fileName) {
  if (!m_hImageList || !fileName) return false;
  const std::u16string_view name(fileName);
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  ComPtr<YIResourceManager> resources = ResourceModule();
  if (!resources) {
    // Without the host's loader nothing can be read; the file is skipped as an unreadable one is.
    return true;
  }
  // The last dot decides the loader, ignoring case: in "skin.ICO" the dot is at 4 and ".ICO"
  // matches. Any other extension goes to the bitmap loader, where pure magenta marks the
  // transparent pixels.
  if (tw::WideCompareNoCase(name.substr(dot), u".ico") == 0) {
    if (HICON icon = resources->LoadSkinIcon(fileName)) {
      Add(icon);
      DestroyIcon(icon);
    }
  } else if (const YBitmapT bitmap(resources->LoadBitmapFile(fileName)); bitmap.GetHandle()) {
    Add(bitmap.GetHandle(), RGB(255, 0, 255));
  }
  return true;
}

bool YImageList::SaveToFile(const WCHAR* fileName) {
  if (!m_hImageList || !fileName) return false;
  // Gathered in memory and replaced whole, so that a failed save keeps the old list.
  ComPtr<IStream> stream;
  HGLOBAL block = nullptr;
  // TRUE ties the memory block to the stream, which frees it with its last reference. The block
  // must therefore not be freed here, and the stream has to outlive the use of the bytes.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || !ImageList_Write(m_hImageList, stream.Get()) ||
      FAILED(GetHGlobalFromStream(stream.Get(), &block)))
    return false;
  ULARGE_INTEGER size{};
  // After writing, the position stands at the end of the data, so a move of zero from there
  // reports the number of bytes written. The block itself can be larger than that.
  if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &size))) return false;
  const void* bytes = GlobalLock(block);
  if (!bytes && size.QuadPart) return false;
  const bool replaced =
      tw::ReplaceFileContents(fileName, std::string_view(static_cast<const char*>(bytes), std::size_t(size.QuadPart)));
  GlobalUnlock(block);
  return replaced;
}

bool YImageList::LoadFromFile(const WCHAR* fileName) {
  // An existing list is never overwritten: call Destroy before loading into an object that already
  // has one.
  if (m_hImageList) return false;
  FILE* file = OpenFile(fileName, "rb");
  if (!file) return false;
  auto* stream = new FileStream(file);
  m_hImageList = ImageList_Read(stream);
  // Drops the creator's reference, which closes the file whether or not the read succeeded.
  stream->Release();
  return m_hImageList != nullptr;
}

// One 16 by 16 list shared by all callers, made on first use and kept until the program ends. If
// creation fails, the next call tries again.
HIMAGELIST YImageList::GetDummyHandleForCustomDraw() {
  static YImageList dummy;
  if (!dummy.GetSafeHandle()) dummy.Create(16, 16);
  return dummy.GetSafeHandle();
}
