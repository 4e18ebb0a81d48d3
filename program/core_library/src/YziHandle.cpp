/*
 * Wraps platform handles and blocks of bytes in reference-counted objects, and supplies the
 * builders that make them. A handle object keeps its value together with a kind, an ownership flag
 * and an optional window, and these settle which release call, if any, runs at destruction. The
 * builder methods check the out pointer first and write through it only on success, which hands
 * the caller one reference. Image and stream contents are gathered in a temporary vector before
 * being copied into a memory object.
 */
#include <cstring>
#include <vector>

#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "platform/gdi.h"

// --- YziHandle ---
ComPtr<YziHandle> YziHandle::Create(HANDLE value, DWORD type, bool owned, HWND window) {
  return Make(value, type, owned, window);
}
YziHandle* YziHandle::CreateWindow(HWND window) { return Create(window, kYzHandleWindow, false, nullptr).Detach(); }
// For an owned DC the window matters later: with one the destructor calls ReleaseDC, as GetDC
// requires, and with null it calls DeleteDC, as a created DC requires.
YziHandle* YziHandle::CreateDc(HDC dc, bool owned, HWND window) {
  return Create(dc, kYzHandleDc, owned, window).Detach();
}
YziHandle* YziHandle::CreateBitmap(HBITMAP bitmap, bool owned) {
  return Create(bitmap, kYzHandleBitmap, owned, nullptr).Detach();
}
YziHandle* YziHandle::CreateFont(HFONT font, bool owned) {
  return Create(font, kYzHandleFont, owned, nullptr).Detach();
}
// Ownership is fixed at false, so the image must outlive every use of the handle. An image is
// deleted with its handle only if it was wrapped as owned through Create or CreateHandle.
YziHandle* YziHandle::CreateObject(void* gdiplusImage) {
  return Create(gdiplusImage, kYzHandleGdiplusImage, false, nullptr).Detach();
}

YziHandle::~YziHandle() {
  if (!owned_ || !value_) return;
  switch (type_) {
    case kYzHandleDc:
      if (window_)
        ReleaseDC(window_, static_cast<HDC>(value_));
      else
        DeleteDC(static_cast<HDC>(value_));
      break;
    case kYzHandleBitmap:
    case kYzHandleFont:
      DeleteObject(value_);
      break;
    case kYzHandleGdiplusImage:
      delete static_cast<Gdiplus::Image*>(value_);
      break;
    default:  // windows and unknown kinds are never destroyed here
      break;
  }
}

// The value is lent, not duplicated: if the object owns it, it dies with the object's last
// reference.
STDMETHODIMP YziHandle::GetValue(HANDLE* value) {
  if (!value) return E_POINTER;
  *value = value_;
  return S_OK;
}

STDMETHODIMP YziHandle::GetType(DWORD* type) {
  if (!type) return E_POINTER;
  *type = type_;
  return S_OK;
}

// --- builders ---
ComPtr<YziStringBuilder> YziStringBuilder::Create() { return Make(); }

STDMETHODIMP YziStringBuilder::CreateString(YzIString** out, LPCWSTR text) {
  if (!out) return E_POINTER;
  if (!text) return E_INVALIDARG;
  YziString* string = YziString::FromChars(text);
  if (!string) return E_OUTOFMEMORY;
  *out = string;
  return S_OK;
}

ComPtr<YziHandleBuilder> YziHandleBuilder::Create() { return Make(); }

STDMETHODIMP YziHandleBuilder::CreateHandle(YzIHandle** out, HANDLE value, DWORD type, BOOL owned, HWND window) {
  if (!out) return E_POINTER;
  ComPtr<YziHandle> handle = YziHandle::Create(value, type, owned != FALSE, window);
  if (!handle) return E_OUTOFMEMORY;
  *out = handle.Detach();
  return S_OK;
}

ComPtr<YziMemoryBuilder> YziMemoryBuilder::Create() { return Make(); }
RefHolder* YziMemoryBuilder::CreateHeld() { return Create().ToHolder(); }

// Wraps the caller's buffer without copying, so the buffer must stay alive while the memory object
// is in use.
STDMETHODIMP YziMemoryBuilder::CreateMemory(YzIMemory** out, LPVOID data, ULONG size) {
  if (!out) return E_POINTER;
  YziMemory* memory = YziMemory::Wrap(size, data);
  if (!memory) return E_OUTOFMEMORY;
  *out = memory;
  return S_OK;
}

STDMETHODIMP YziMemoryBuilder::CreateFromImage(YzIMemory** out, YzIHandle* image, LPCWSTR mimeType) {
  if (!out) return E_POINTER;
  if (!image || !mimeType) return E_INVALIDARG;
  DWORD type = 0;
  // The kind is checked before the value is read, because the cast to Gdiplus::Image below rests
  // on it alone.
  if (FAILED(image->GetType(&type)) || type != kYzHandleGdiplusImage) return TYPE_E_TYPEMISMATCH;
  HANDLE value = nullptr;
  if (FAILED(image->GetValue(&value)) || !value) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok) return E_FAIL;
    if (size == 0) return E_FAIL;
    // The size is in bytes and can exceed count times the structure size, since the strings the
    // entries point to lie in the same buffer. The chosen encoder also points into it, so the
    // buffer must live until the save is done.
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return E_FAIL;
    const CLSID* encoder = nullptr;
    // The MIME type must match exactly, case included; the first match ends the loop.
    for (UINT i = 0; i < count && !encoder; ++i)
      if (encoders[i].MimeType && std::u16string_view(encoders[i].MimeType) == std::u16string_view(mimeType))
        encoder = &encoders[i].Clsid;
    if (!encoder) return E_FAIL;
    std::vector<BYTE> encoded;
    if (static_cast<Gdiplus::Image*>(value)->SaveToMemory(&encoded, encoder) != Gdiplus::Ok) return E_FAIL;
    ComPtr<YziMemory> memory = YziMemory::Create(ULONG(encoded.size()), encoded.data());
    if (!memory) return E_OUTOFMEMORY;
    *out = memory.Detach();
    return S_OK;
  });
}

HRESULT YziMemoryBuilder::CreateFromStream(YzIMemory** out, IStream* stream) {
  if (!out) return E_POINTER;
  if (!stream) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    // STATFLAG_NONAME leaves the name out, so there is no string to free afterwards.
    STATSTG stat{};
    if (HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME); FAILED(hr)) return hr;
    // Rewinding makes the copy cover the whole stream, wherever the caller had left its position.
    LARGE_INTEGER start{};
    if (HRESULT hr = stream->Seek(start, STREAM_SEEK_SET, nullptr); FAILED(hr)) return hr;
    // Sizes are ULONG from here on; without this check a stream of 0x100000001 bytes would be cut
    // to 1.
    if (stat.cbSize.QuadPart > 0xFFFFFFFFull) return E_OUTOFMEMORY;
    ULONG size = ULONG(stat.cbSize.QuadPart);
    std::vector<BYTE> bytes(size);
    ULONG read = 0;
    if (HRESULT hr = stream->Read(bytes.data(), size, &read); FAILED(hr)) return hr;
    // A successful Read may still deliver fewer bytes than asked, and a partial copy is refused.
    if (read < size) return E_FAIL;
    ComPtr<YziMemory> memory = YziMemory::Create(size, bytes.data());
    if (!memory) return E_OUTOFMEMORY;
    *out = memory.Detach();
    return S_OK;
  });
}
