#include "ombrixlib/YDWManager.h"

#include "platform/kernel/module.h"

namespace {

using tw::AbsentFunction;
using tw::OptionalFunction;
using tw::OptionalLibrary;

OptionalLibrary g_dwmapi{u"dwmapi.dll"};
OptionalLibrary g_d2d1{u"d2d1.dll"};
OptionalLibrary g_dwrite{u"dwrite.dll"};

}  // namespace

// Each entry of the list becomes two members: the forwarder and a _Failed twin that returns the
// same fallback without any lookup. The member name is also the export name, through #name, so
// renaming an entry changes what is looked up. The fallback is a template argument and must
// therefore be a constant.
#define YYX_DWM_DEFINE(name, result, parameters, arguments, fallback)                          \
  result YDWManager::name parameters {                                                           \
    using Signature = result parameters;                                                         \
    static OptionalFunction<Signature> slot;                                                     \
    Signature* function =                                                                        \
        slot.Get({&g_dwmapi}, #name, &AbsentFunction<Signature>::template Answer<fallback>);     \
    return function arguments;                                                                   \
  }                                                                                              \
  result YDWManager::name##_Failed parameters { return fallback; }
YYX_DWM_FUNCTIONS(YYX_DWM_DEFINE)
#undef YYX_DWM_DEFINE

HRESULT YDWManager::DwmIsCompositionEnabled(int& enabled) {
  using Signature = HRESULT(BOOL*);
  // Written out by hand, since the export takes a BOOL pointer and this member an int reference;
  // the macro uses one parameter list for both.
  static OptionalFunction<Signature> slot;
  Signature* function =
      slot.Get({&g_dwmapi}, "DwmIsCompositionEnabled", &AbsentFunction<Signature>::Answer<E_NOTIMPL>);
  return function(&enabled);
}

HRESULT YDWManager::DwmIsCompositionEnabled_Failed(BOOL*) { return E_NOTIMPL; }

HRESULT YD2DManager::D2D1CreateFactory(int factoryType, REFIID riid, const void* options, void** factory) {
  using Signature = HRESULT(int, REFIID, const void*, void**);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_d2d1, &g_dwrite}, "D2D1CreateFactory", &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(
      factoryType, riid, options, factory);
}

void YD2DManager::D2D1MakeRotateMatrix(FLOAT angle, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix) {
  using Signature = void(FLOAT, D2D1_POINT_2F, D2D1_MATRIX_3X2_F*);
  static OptionalFunction<Signature> slot;
  slot.Get({&g_d2d1, &g_dwrite}, "D2D1MakeRotateMatrix", &AbsentFunction<Signature>::Nothing)(angle, center, matrix);
}

void YD2DManager::D2D1MakeSkewMatrix(FLOAT angleX, FLOAT angleY, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix) {
  using Signature = void(FLOAT, FLOAT, D2D1_POINT_2F, D2D1_MATRIX_3X2_F*);
  static OptionalFunction<Signature> slot;
  slot.Get({&g_d2d1, &g_dwrite}, "D2D1MakeSkewMatrix", &AbsentFunction<Signature>::Nothing)(angleX, angleY, center,
                                                                                             matrix);
}

BOOL YD2DManager::D2D1IsMatrixInvertible(const D2D1_MATRIX_3X2_F* matrix) {
  using Signature = BOOL(const D2D1_MATRIX_3X2_F*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_d2d1, &g_dwrite}, "D2D1IsMatrixInvertible", &AbsentFunction<Signature>::Answer<FALSE>)(matrix);
}

BOOL YD2DManager::D2D1InvertMatrix(D2D1_MATRIX_3X2_F* matrix) {
  using Signature = BOOL(D2D1_MATRIX_3X2_F*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_d2d1, &g_dwrite}, "D2D1InvertMatrix", &AbsentFunction<Signature>::Answer<FALSE>)(matrix);
}

HRESULT YD2DManager::DWriteCreateFactory(int factoryType, REFIID iid, IUnknown** factory) {
  using Signature = HRESULT(int, REFIID, IUnknown**);
  static OptionalFunction<Signature> slot;
  // DirectWrite comes from its own library, but both must be there.
  return slot.Get({&g_dwrite, &g_d2d1}, "DWriteCreateFactory", &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(
      factoryType, iid, factory);
}
