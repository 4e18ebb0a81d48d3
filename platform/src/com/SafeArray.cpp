/*
 * Builds, copies, locks and frees SAFEARRAYs, each made of two heap blocks: a descriptor with its
 * element type stored in front, and zeroed cells. SafeArrayCreate makes both and SafeArrayDestroy
 * undoes them, so a descriptor allocated in another way must not be passed to it. The array owns
 * its elements: reads and writes copy strings and variants and add references, and destruction
 * gives them back. Callers number dimensions from 1, while rgsabound holds them in reverse, so
 * bound lookups turn the number around.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "com/Apartment.h"
#include "platform/com/automation.h"

namespace tw::com_detail {

// Bytes per cell for a type. 0 marks a type that cannot be an element, and SafeArrayCreate refuses
// it on that sign, so a new element type needs a case here as well as in FeaturesFor and CopyCell
// if it owns something.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_INT_PTR:
    case VT_UINT_PTR:
      return sizeof(void*);
    case VT_DECIMAL:
      return sizeof(DECIMAL);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

}  // namespace tw::com_detail

namespace {

using tw::com_detail::ElementSize;

// The element type is kept in the four bytes before the descriptor, where the system keeps it
// for arrays with FADF_HAVEVARTYPE.
constexpr std::size_t kPrefix = 16;

// ReleaseElements goes by these flags, not by the stored type: a type that owns memory or
// references but gets no flag of its own would never have its cells released.
USHORT FeaturesFor(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR:
      return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN:
      return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
      return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT:
      return FADF_HAVEVARTYPE | FADF_VARIANT;
    default:
      return FADF_HAVEVARTYPE;
  }
}

VARTYPE StoredVartype(const SAFEARRAY* array) {
  DWORD vt;
  // Reads the four bytes that AllocateDescriptor wrote just before the descriptor.
  std::memcpy(&vt, reinterpret_cast<const BYTE*>(array) - sizeof(DWORD), sizeof vt);
  return VARTYPE(vt);
}

// A dimension with no elements makes the product 0, so loops over the cells do nothing.
ULONG CellCount(const SAFEARRAY* array) {
  ULONGLONG cells = 1;
  for (USHORT i = 0; i < array->cDims; ++i) cells *= array->rgsabound[i].cElements;
  return cells > 0xFFFFFFFFull ? 0xFFFFFFFFu : ULONG(cells);
}

SAFEARRAY* AllocateDescriptor(VARTYPE vt, UINT dims) {
  // SAFEARRAY already contains one bound, so only the further ones are added: three dimensions
  // need 16 bytes of prefix, the descriptor and two more bounds.
  std::size_t bytes = kPrefix + sizeof(SAFEARRAY) + (dims > 1 ? dims - 1 : 0) * sizeof(SAFEARRAYBOUND);
  auto* block = static_cast<BYTE*>(std::calloc(1, bytes));
  if (!block) return nullptr;
  auto* array = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
  DWORD stored = vt;
  // With a 16-byte prefix the type lands in bytes 12 to 15 of the block, directly below the
  // descriptor.
  std::memcpy(block + kPrefix - sizeof(DWORD), &stored, sizeof stored);
  array->cDims = USHORT(dims);
  array->fFeatures = FeaturesFor(vt);
  array->cbElements = ElementSize(vt);
  return array;
}

// The heap block starts at the prefix, so the pointer must be moved back before it is freed.
void FreeDescriptor(SAFEARRAY* array) { std::free(reinterpret_cast<BYTE*>(array) - kPrefix); }

// Gives up what the cells own but keeps the cell memory, which SafeArrayDestroy frees afterwards.
// Null cells are fine, as in an array that was only partly filled.
void ReleaseElements(SAFEARRAY* array) {
  if (!array->pvData) return;
  ULONG cells = CellCount(array);
  if (array->fFeatures & FADF_BSTR) {
    auto* items = static_cast<BSTR*>(array->pvData);
    for (ULONG i = 0; i < cells; ++i) SysFreeString(items[i]), items[i] = nullptr;
  } else if (array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    auto* items = static_cast<IUnknown**>(array->pvData);
    for (ULONG i = 0; i < cells; ++i)
      if (items[i]) items[i]->Release(), items[i] = nullptr;
  } else if (array->fFeatures & FADF_VARIANT) {
    auto* items = static_cast<VARIANT*>(array->pvData);
    for (ULONG i = 0; i < cells; ++i) VariantClear(&items[i]);
  }
}

// The address of the cell at `indexes` (the first dimension first, varying fastest), or null
// for an index outside the bounds.
BYTE* CellAddress(SAFEARRAY* array, const LONG* indexes) {
  // With 3 elements in the first dimension, 4 in the second and lower bounds of 0, the indexes {2,
  // 1} give 2 * 1 + 1 * 3 = 5, which is byte 20 for 4-byte cells.
  ULONGLONG offset = 0;
  ULONGLONG stride = 1;
  for (USHORT d = 0; d < array->cDims; ++d) {
    const SAFEARRAYBOUND& bound = array->rgsabound[array->cDims - 1 - d];
    // Subtracts in 64 bits, since a large index less a negative lower bound does not fit in a
    // LONG.
    LONGLONG index = LONGLONG(indexes[d]) - bound.lLbound;
    if (index < 0 || index >= LONGLONG(bound.cElements)) return nullptr;
    offset += ULONGLONG(index) * stride;
    stride *= bound.cElements;
  }
  return static_cast<BYTE*>(array->pvData) + offset * array->cbElements;
}

// Writes an independent copy that the receiver must release. Whatever `to` held is overwritten
// without being released, so it must be raw or empty memory.
HRESULT CopyCell(VARTYPE vt, const void* from, void* to) {
  switch (vt) {
    case VT_BSTR: {
      BSTR source = *static_cast<const BSTR*>(from);
      BSTR copy = nullptr;
      if (source) {
        // Copies by byte length, so embedded nulls and an odd last byte survive.
        copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source), SysStringByteLen(source));
        if (!copy) return E_OUTOFMEMORY;
      }
      *static_cast<BSTR*>(to) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* source = *static_cast<IUnknown* const*>(from);
      if (source) source->AddRef();
      *static_cast<IUnknown**>(to) = source;
      return S_OK;
    }
    case VT_VARIANT:
      // VariantCopy clears its target first, so the raw memory has to become a valid empty
      // VARIANT.
      VariantInit(static_cast<VARIANT*>(to));
      return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default:
      std::memcpy(to, from, ElementSize(vt));
      return S_OK;
  }
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  // cDims is 16 bits wide, which sets the upper limit on dimensions.
  if (!bounds || dims == 0 || dims > 0xFFFF || ElementSize(vt) == 0) return nullptr;
  SAFEARRAY* array = AllocateDescriptor(vt, dims);
  if (!array) return nullptr;
  // The caller lists the first dimension first; the descriptor keeps it last.
  for (UINT i = 0; i < dims; ++i) array->rgsabound[dims - 1 - i] = bounds[i];
  ULONGLONG cells = 1;
  for (UINT i = 0; i < dims; ++i) cells *= bounds[i].cElements;
  ULONGLONG bytes = cells * array->cbElements;
  // Limits the cells to 0x7FFFFFFF bytes, which also keeps the 32-bit offsets in SafeArrayCopy
  // from wrapping.
  if (bytes > 0x7FFFFFFFull) {
    FreeDescriptor(array);
    return nullptr;
  }
  // An array without elements still gets one byte, so pvData is never null on success. Zeroed
  // cells read as null strings, null interfaces and VT_EMPTY variants, so an unfilled array can be
  // destroyed or copied.
  array->pvData = std::calloc(1, bytes ? std::size_t(bytes) : 1);
  if (!array->pvData) {
    FreeDescriptor(array);
    return nullptr;
  }
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  SAFEARRAYBOUND bound{elements, lowerBound};
  return SafeArrayCreate(vt, 1, &bound);
}

// A locked array is left whole, so the caller still owns it after DISP_E_ARRAYISLOCKED. Elements
// go first, because they are found through both the descriptor and the cells.
HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  ReleaseElements(array);
  std::free(array->pvData);
  FreeDescriptor(array);
  return S_OK;
}

// A null source is a success with a null copy. The copy starts unlocked, whatever the lock count
// of the source.
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** target) {
  if (!target) return E_INVALIDARG;
  *target = nullptr;
  if (!source) return S_OK;
  VARTYPE vt = StoredVartype(source);
  SAFEARRAYBOUND bounds[64];
  if (source->cDims > 64) return E_INVALIDARG;
  // Turns the bounds back into the caller's order, because SafeArrayCreate reverses them again.
  for (USHORT i = 0; i < source->cDims; ++i) bounds[i] = source->rgsabound[source->cDims - 1 - i];
  SAFEARRAY* copy = SafeArrayCreate(vt, source->cDims, bounds);
  if (!copy) return E_OUTOFMEMORY;
  ULONG cells = CellCount(source);
  // Both arrays have the same cell layout, so a flat walk is enough and no indexes are needed.
  for (ULONG i = 0; i < cells; ++i) {
    HRESULT hr = CopyCell(vt, static_cast<BYTE*>(source->pvData) + i * source->cbElements,
                          static_cast<BYTE*>(copy->pvData) + i * copy->cbElements);
    if (FAILED(hr)) {
      // The cells not reached are still zero, so destroying the partial copy releases just what
      // was copied.
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *target = copy;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = array->rgsabound[array->cDims - dim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  // The upper bound is inclusive: lower bound 1 with 5 elements gives 5, and lower bound 0 with
  // none gives -1.
  const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - dim];
  *bound = LONG(LONGLONG(b.lLbound) + LONGLONG(b.cElements) - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (!array || !vt) return E_INVALIDARG;
  *vt = StoredVartype(array);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  // Stops at the top of the 16-bit count; wrapping to 0 would make a locked array look free to
  // SafeArrayDestroy.
  if (array->cLocks == 0xFFFF) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// A success takes a lock that the caller must return through SafeArrayUnaccessData, or the array
// can no longer be destroyed.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  HRESULT hr = SafeArrayLock(array);
  *data = SUCCEEDED(hr) ? array->pvData : nullptr;
  return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

// The caller owns what it receives. Its buffer is overwritten unreleased, so it should not hold a
// live string, interface or variant.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indexes, void* element) {
  if (!array || !indexes || !element) return E_INVALIDARG;
  BYTE* cell = CellAddress(array, indexes);
  if (!cell) return DISP_E_BADINDEX;
  return CopyCell(StoredVartype(array), cell, element);
}

// Stores a copy and releases the cell's former content. A null `element` is valid for strings and
// interfaces, where it empties the cell.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indexes, void* element) {
  if (!array || !indexes) return E_INVALIDARG;
  BYTE* cell = CellAddress(array, indexes);
  if (!cell) return DISP_E_BADINDEX;
  VARTYPE vt = StoredVartype(array);
  switch (vt) {
    case VT_BSTR: {
      // The element is the text itself here, not a pointer to a BSTR.
      auto source = static_cast<BSTR>(element);
      BSTR copy = nullptr;
      if (source) {
        copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source), SysStringByteLen(source));
        if (!copy) return E_OUTOFMEMORY;
      }
      // The old string is freed only once the copy exists, so a failed allocation leaves the cell
      // as it was, and a cell's own string can be put back into it.
      SysFreeString(*reinterpret_cast<BSTR*>(cell));
      *reinterpret_cast<BSTR*>(cell) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      auto* source = static_cast<IUnknown*>(element);
      // The new reference comes before the old one is dropped; otherwise storing the same object
      // again could destroy it in between.
      if (source) source->AddRef();
      IUnknown*& slot = *reinterpret_cast<IUnknown**>(cell);
      if (slot) slot->Release();
      slot = source;
      return S_OK;
    }
    case VT_VARIANT:
      if (!element) return E_INVALIDARG;
      return VariantCopy(reinterpret_cast<VARIANT*>(cell), static_cast<const VARIANT*>(element));
    default:
      if (!element) return E_INVALIDARG;
      std::memcpy(cell, element, array->cbElements);
      return S_OK;
  }
}
