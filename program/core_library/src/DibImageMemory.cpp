// DibImage's loads and saves through memory value objects, the form image bytes take when they
// cross the core's interfaces.
#include <vector>

#include "core_library/DibImage.h"
#include "core_library/ValueObjects.h"

void DibImage::LoadMemory(YzIMemory* memory) {
  ULONG size = 0;
  LPVOID data = nullptr;
  if (!memory || FAILED(memory->GetSize(&size)) || FAILED(memory->GetData(&data))) size = 0;
  LoadMemory(size ? data : nullptr, size);
}

HRESULT DibImage::SaveStream(YzIMemory** out, const WCHAR* mimeType, int width, int height, bool crop, int inset) {
  if (!out) return E_POINTER;
  std::vector<BYTE> bytes;
  HRESULT hr = SaveStream(&bytes, mimeType, width, height, crop, inset);
  if (FAILED(hr)) return hr;
  ComPtr<YziMemory> memory = YziMemory::Create(ULONG(bytes.size()), bytes.data());
  if (!memory) return E_OUTOFMEMORY;
  *out = memory.Detach();
  return S_OK;
}
