// OLE's uniform data transfer and drag and drop: FORMATETC and STGMEDIUM, the data object and
// its enumerators, the data-advise holder, the drop source and drop target interfaces, the
// per-window registration of drop targets and the modal drag loop of DoDragDrop.
//
// A drag runs on the thread that calls DoDragDrop, inside its own message loop, with the mouse
// captured; it talks to the drop targets of that thread's windows only (every window of the
// system lives on its UI thread). Drops from other programs reach the same targets through
// the display backend.
#pragma once

#include "platform/com/stream.h"
#include "platform/com/unknown.h"

// --- values ---
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000

#define DRAGDROP_S_DROP ((HRESULT)0x00040100L)
#define DRAGDROP_S_CANCEL ((HRESULT)0x00040101L)
#define DRAGDROP_S_USEDEFAULTCURSORS ((HRESULT)0x00040102L)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101L)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102L)

#define OLE_E_ADVISENOTSUPPORTED ((HRESULT)0x80040003L)
#define OLE_E_NOCONNECTION ((HRESULT)0x80040004L)
#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#define DV_E_TYMED ((HRESULT)0x80040069L)

#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8
#define TYMED_GDI 16
#define TYMED_MFPICT 32
#define TYMED_ENHMF 64

#define DVASPECT_CONTENT 1
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8

#define DATADIR_GET 1
#define DATADIR_SET 2

#define ADVF_NODATA 1
#define ADVF_PRIMEFIRST 2
#define ADVF_ONLYONCE 4
#define ADVF_DATAONSTOP 64

// The key state a drag reports adds the Alt key to the mouse message's MK_ bits.
#define MK_ALT 0x0020

// --- types ---
struct POINTL {
  LONG x;
  LONG y;
};

struct DVTARGETDEVICE {
  DWORD tdSize;
  WORD tdDriverNameOffset;
  WORD tdDeviceNameOffset;
  WORD tdPortNameOffset;
  WORD tdExtDevmodeOffset;
  BYTE tdData[1];
};

struct FORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};
using LPFORMATETC = FORMATETC*;

class IStorage;
class IMoniker;

struct STGMEDIUM {
  DWORD tymed;
  union {
    HBITMAP hBitmap;
    HANDLE hMetaFilePict;
    HANDLE hEnhMetaFile;
    HGLOBAL hGlobal;
    LPOLESTR lpszFileName;
    IStream* pstm;
    IStorage* pstg;
  };
  IUnknown* pUnkForRelease;
};
using LPSTGMEDIUM = STGMEDIUM*;

class IAdviseSink;
struct STATDATA {
  FORMATETC formatetc;
  DWORD advf;
  IAdviseSink* pAdvSink;
  DWORD dwConnection;
};

// --- interfaces ---
class IEnumFORMATETC : public IUnknown {
 public:
  STDMETHOD(Next)(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
  STDMETHOD(Skip)(ULONG count) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumFORMATETC** copy) = 0;
};
TW_DECLARE_INTERFACE_ID(IEnumFORMATETC, "00000103-0000-0000-C000-000000000046")

class IAdviseSink : public IUnknown {
 public:
  STDMETHOD_(void, OnDataChange)(FORMATETC* format, STGMEDIUM* medium) = 0;
  STDMETHOD_(void, OnViewChange)(DWORD aspect, LONG index) = 0;
  STDMETHOD_(void, OnRename)(IMoniker* moniker) = 0;
  STDMETHOD_(void, OnSave)() = 0;
  STDMETHOD_(void, OnClose)() = 0;
};
TW_DECLARE_INTERFACE_ID(IAdviseSink, "0000010F-0000-0000-C000-000000000046")

class IEnumSTATDATA : public IUnknown {
 public:
  STDMETHOD(Next)(ULONG count, STATDATA* items, ULONG* fetched) = 0;
  STDMETHOD(Skip)(ULONG count) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumSTATDATA** copy) = 0;
};
TW_DECLARE_INTERFACE_ID(IEnumSTATDATA, "00000105-0000-0000-C000-000000000046")

class IDataObject : public IUnknown {
 public:
  STDMETHOD(GetData)(FORMATETC* format, STGMEDIUM* medium) = 0;
  STDMETHOD(GetDataHere)(FORMATETC* format, STGMEDIUM* medium) = 0;
  STDMETHOD(QueryGetData)(FORMATETC* format) = 0;
  STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* format, FORMATETC* canonical) = 0;
  STDMETHOD(SetData)(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  STDMETHOD(EnumFormatEtc)(DWORD direction, IEnumFORMATETC** formats) = 0;
  STDMETHOD(DAdvise)(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) = 0;
  STDMETHOD(DUnadvise)(DWORD connection) = 0;
  STDMETHOD(EnumDAdvise)(IEnumSTATDATA** advises) = 0;
};
using LPDATAOBJECT = IDataObject*;
TW_DECLARE_INTERFACE_ID(IDataObject, "0000010E-0000-0000-C000-000000000046")

class IDataAdviseHolder : public IUnknown {
 public:
  STDMETHOD(Advise)(IDataObject* data, FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) = 0;
  STDMETHOD(Unadvise)(DWORD connection) = 0;
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** advises) = 0;
  STDMETHOD(SendOnDataChange)(IDataObject* data, DWORD reserved, DWORD advf) = 0;
};
TW_DECLARE_INTERFACE_ID(IDataAdviseHolder, "00000110-0000-0000-C000-000000000046")

class IDropSource : public IUnknown {
 public:
  // S_OK goes on, DRAGDROP_S_DROP drops, DRAGDROP_S_CANCEL ends the drag without a drop.
  STDMETHOD(QueryContinueDrag)(BOOL escapePressed, DWORD keyState) = 0;
  // S_OK when the source set the cursor itself, DRAGDROP_S_USEDEFAULTCURSORS for OLE's.
  STDMETHOD(GiveFeedback)(DWORD effect) = 0;
};
using LPDROPSOURCE = IDropSource*;
TW_DECLARE_INTERFACE_ID(IDropSource, "00000121-0000-0000-C000-000000000046")

// Points are screen coordinates; `effect` comes in as the effects the source allows and goes
// out as the one the target would take.
class IDropTarget : public IUnknown {
 public:
  STDMETHOD(DragEnter)(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
  STDMETHOD(DragOver)(DWORD keyState, POINTL point, DWORD* effect) = 0;
  STDMETHOD(DragLeave)() = 0;
  STDMETHOD(Drop)(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
};
using LPDROPTARGET = IDropTarget*;
TW_DECLARE_INTERFACE_ID(IDropTarget, "00000122-0000-0000-C000-000000000046")

// --- functions ---
// Frees what a medium holds as its type says (a global block, a stream's or storage's
// reference, a file name), or hands it to pUnkForRelease's Release when that is set; then the
// medium is TYMED_NULL. Null does nothing.
TW_PLATFORM_API void ReleaseStgMedium(STGMEDIUM* medium);

// A holder of advise connections for a data object: Advise hands out connection numbers from 1,
// SendOnDataChange tells every sink (with the data unless ADVF_NODATA; an ADVF_ONLYONCE
// connection ends after it). E_INVALIDARG for a null out-pointer.
TW_PLATFORM_API HRESULT CreateDataAdviseHolder(IDataAdviseHolder** holder);

// Registers the window's drop target (one reference kept until RevokeDragDrop). E_INVALIDARG
// for a null target, DRAGDROP_E_INVALIDHWND for no window, DRAGDROP_E_ALREADYREGISTERED for a
// window that has one.
TW_PLATFORM_API HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
// DRAGDROP_E_INVALIDHWND for no window, DRAGDROP_E_NOTREGISTERED for a window without a target.
TW_PLATFORM_API HRESULT RevokeDragDrop(HWND hwnd);

// Runs the drag on the calling thread until the source ends it, and answers as the source did:
// DRAGDROP_S_DROP (the effect the target under the pointer took in *effect, DROPEFFECT_NONE
// when none took it; a failure of the target's Drop is answered instead), DRAGDROP_S_CANCEL
// (Escape, or another window took the capture). The target under the pointer is the
// registered target of the window there or of its nearest ancestor that has one; the cursor
// is the source's, or OLE's for the effect when GiveFeedback answers
// DRAGDROP_S_USEDEFAULTCURSORS. E_INVALIDARG for a null argument.
TW_PLATFORM_API HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);
