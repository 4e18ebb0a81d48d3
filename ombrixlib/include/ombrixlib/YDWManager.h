// YDWManager and YD2DManager: the desktop window manager, Direct2D and DirectWrite, reached by
// name at run time so that the library loads where they are missing. Each function is looked
// up in its system library on its first call and remembered; a missing library or function is
// answered by a fallback that sets the thread's last error to tw::kFunctionAbsentError and
// reports that the function is not implemented. Neither class holds state; every member is static. UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "platform/com/unknown.h"
#include "platform/gdi/absent.h"

struct DWM_BLURBEHIND;
struct DWM_TIMING_INFO;
struct DWM_PRESENT_PARAMETERS;
struct DWM_THUMBNAIL_PROPERTIES;
using HTHUMBNAIL = HANDLE;
using PHTHUMBNAIL = HTHUMBNAIL*;

#ifndef TARNWICK_D2D1_BASIC_TYPES
#define TARNWICK_D2D1_BASIC_TYPES
struct D2D1_POINT_2F {
  FLOAT x;
  FLOAT y;
};
struct D2D1_MATRIX_3X2_F {
  FLOAT _11, _12, _21, _22, _31, _32;
};
#endif

// The DWM functions: name, result, parameters, arguments, fallback result.
#define YYX_DWM_FUNCTIONS(X)                                                                                   \
  X(DwmDefWindowProc, BOOL, (HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result),      \
    (window, message, wParam, lParam, result), FALSE)                                                          \
  X(DwmEnableBlurBehindWindow, HRESULT, (HWND window, const DWM_BLURBEHIND* blur), (window, blur), E_NOTIMPL) \
  X(DwmEnableComposition, HRESULT, (UINT enable), (enable), E_NOTIMPL)                                         \
  X(DwmEnableMMCSS, HRESULT, (BOOL enable), (enable), E_NOTIMPL)                                               \
  X(DwmExtendFrameIntoClientArea, HRESULT, (HWND window, const MARGINS* margins), (window, margins), E_NOTIMPL) \
  X(DwmGetColorizationColor, HRESULT, (DWORD * color, BOOL* opaqueBlend), (color, opaqueBlend), E_NOTIMPL)     \
  X(DwmGetCompositionTimingInfo, HRESULT, (HWND window, DWM_TIMING_INFO * timing), (window, timing), E_NOTIMPL) \
  X(DwmGetWindowAttribute, HRESULT, (HWND window, DWORD attribute, LPVOID value, DWORD size),                   \
    (window, attribute, value, size), E_NOTIMPL)                                                               \
  X(DwmModifyPreviousDxFrameDuration, HRESULT, (HWND window, INT frames, BOOL relative),                      \
    (window, frames, relative), E_NOTIMPL)                                                                     \
  X(DwmQueryThumbnailSourceSize, HRESULT, (HTHUMBNAIL thumbnail, SIZE * size), (thumbnail, size), E_NOTIMPL)   \
  X(DwmRegisterThumbnail, HRESULT, (HWND destination, HWND source, PHTHUMBNAIL thumbnail),                    \
    (destination, source, thumbnail), E_NOTIMPL)                                                               \
  X(DwmSetDxFrameDuration, HRESULT, (HWND window, INT frames), (window, frames), E_NOTIMPL)                     \
  X(DwmSetPresentParameters, HRESULT, (HWND window, DWM_PRESENT_PARAMETERS * parameters), (window, parameters), \
    E_NOTIMPL)                                                                                                 \
  X(DwmSetWindowAttribute, HRESULT, (HWND window, DWORD attribute, LPCVOID value, DWORD size),                 \
    (window, attribute, value, size), E_NOTIMPL)                                                               \
  X(DwmUnregisterThumbnail, HRESULT, (HTHUMBNAIL thumbnail), (thumbnail), E_NOTIMPL)                           \
  X(DwmUpdateThumbnailProperties, HRESULT, (HTHUMBNAIL thumbnail, const DWM_THUMBNAIL_PROPERTIES* properties), \
    (thumbnail, properties), E_NOTIMPL)                                                                        \
  X(DwmSetIconicThumbnail, HRESULT, (HWND window, HBITMAP bitmap, DWORD flags), (window, bitmap, flags),       \
    E_NOTIMPL)                                                                                                 \
  X(DwmSetIconicLivePreviewBitmap, HRESULT, (HWND window, HBITMAP bitmap, POINT * clientOrigin, DWORD flags),  \
    (window, bitmap, clientOrigin, flags), E_NOTIMPL)                                                          \
  X(DwmInvalidateIconicBitmaps, HRESULT, (HWND window), (window), E_NOTIMPL)

class YYX_API YDWManager : public YObject {
 public:
#define YYX_DWM_DECLARE(name, result, parameters, arguments, fallback) static result name parameters;
  YYX_DWM_FUNCTIONS(YYX_DWM_DECLARE)
#undef YYX_DWM_DECLARE
  // The flag is written only when the system function answers.
  static HRESULT DwmIsCompositionEnabled(int& enabled);

 protected:
  // The answers of a missing function, without touching the last error.
#define YYX_DWM_DECLARE_FAILED(name, result, parameters, arguments, fallback) static result name##_Failed parameters;
  YYX_DWM_FUNCTIONS(YYX_DWM_DECLARE_FAILED)
#undef YYX_DWM_DECLARE_FAILED
  static HRESULT DwmIsCompositionEnabled_Failed(BOOL* enabled);
};

class YYX_API YD2DManager : public YObject {
 public:
  static HRESULT D2D1CreateFactory(int factoryType, REFIID riid, const void* options, void** factory);
  // The matrix is left as it is when Direct2D is missing.
  static void D2D1MakeRotateMatrix(FLOAT angle, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix);
  static void D2D1MakeSkewMatrix(FLOAT angleX, FLOAT angleY, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix);
  static BOOL D2D1IsMatrixInvertible(const D2D1_MATRIX_3X2_F* matrix);
  static BOOL D2D1InvertMatrix(D2D1_MATRIX_3X2_F* matrix);
  static HRESULT DWriteCreateFactory(int factoryType, REFIID iid, IUnknown** factory);
};
