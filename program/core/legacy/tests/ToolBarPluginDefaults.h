// The tool-bar plug-in's operations that test plug-ins do not play, answered as a bar with no
// name, label or size of its own would. Test thread only.
#pragma once

#include "ombrixlib/YIPluginKinds.h"

namespace legacy_testing {

template <class ToolBarBase>
class ToolBarPluginDefaults : public ToolBarBase {
 public:
  void STDMETHODCALLTYPE GetName(WCHAR** name) override { *name = nullptr; }
  void STDMETHODCALLTYPE GetLabel(WCHAR** label) override { *label = nullptr; }
  void STDMETHODCALLTYPE Notify(UINT_PTR, UINT_PTR) override {}
  UINT_PTR STDMETHODCALLTYPE ToolBarReserved1() override { return 0; }
  void STDMETHODCALLTYPE GetDefaultSize(int* width, bool* fixed) override {
    *width = 0;
    *fixed = false;
  }
  UINT_PTR STDMETHODCALLTYPE ToolBarReserved2() override { return 0; }
  bool STDMETHODCALLTYPE ToolBarReserved3() override { return true; }
};

}  // namespace legacy_testing
