// The kind interfaces of old plug-ins: tool bars, docks and panels. Each extends YIPlugin; the
// host calls their operations by position, so the order below is part of the interface. UI
// thread.
#pragma once

#include "ombrixlib/YActionData.h"
#include "ombrixlib/YIClient.h"

class YIToolBarPlugin : public YIPlugin {
 public:
  // The plug-in's window under the parent; 0 on failure.
  virtual HWND STDMETHODCALLTYPE CreateWindow(HWND parent) = 0;
  virtual void STDMETHODCALLTYPE DestroyWindow() = 0;
  virtual bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) = 0;
  virtual HWND STDMETHODCALLTYPE GetWindow() = 0;
  virtual bool STDMETHODCALLTYPE IsVisible() = 0;
  virtual bool STDMETHODCALLTYPE IsTabStop() = 0;
  virtual void STDMETHODCALLTYPE SetFocus() = 0;
};
TW_DECLARE_INTERFACE_ID(YIToolBarPlugin, "5374C8D6-B911-4283-8204-3D115FE3E71C")

class YIDockPlugin : public YIPlugin {
 public:
  virtual HWND STDMETHODCALLTYPE CreateWindow(HWND parent) = 0;
  virtual void STDMETHODCALLTYPE DestroyWindow() = 0;
  // The dock's initial side and height as the dock manager records them.
  virtual UINT STDMETHODCALLTYPE GetPosition() = 0;
  virtual UINT STDMETHODCALLTYPE GetSize() = 0;
  virtual void STDMETHODCALLTYPE GetName(WCHAR** name) = 0;
  virtual bool STDMETHODCALLTYPE IsVisible() = 0;
  virtual void STDMETHODCALLTYPE SetVisible(bool visible) = 0;
  virtual bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) = 0;
  virtual void STDMETHODCALLTYPE SetFocus() = 0;
  virtual HWND STDMETHODCALLTYPE GetWindow() = 0;
};
TW_DECLARE_INTERFACE_ID(YIDockPlugin, "D9F02225-B74D-4F51-97C5-8147FBF69734")

// A dock plug-in's second interface: its initial state and the notifications of its life in
// the dock manager. The host calls the load and unload notifications.
class YIDockWindow : public IDispatch {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetInitDockState(UINT* position, bool* visible, UINT* size, UINT* minSize,
                                                     bool* resizable) = 0;
  virtual void STDMETHODCALLTYPE OnLoad(HWND parent) = 0;
  virtual void STDMETHODCALLTYPE OnLoaded() = 0;
  virtual void STDMETHODCALLTYPE OnUnload() = 0;
  virtual void STDMETHODCALLTYPE OnUnloaded() = 0;
  virtual void STDMETHODCALLTYPE OnOptionApplied() = 0;
  virtual void STDMETHODCALLTYPE OnDockResizing() = 0;
  virtual void STDMETHODCALLTYPE OnDockResized() = 0;
};
TW_DECLARE_INTERFACE_ID(YIDockWindow, "1EC418F2-4635-4209-A095-016436BAE42E")

class YIPanelPlugin : public YIPlugin {
 public:
  virtual HWND STDMETHODCALLTYPE CreateWindow(HWND parent) = 0;
  virtual void STDMETHODCALLTYPE DestroyWindow() = 0;
  virtual bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) = 0;
  virtual void STDMETHODCALLTYPE GetName(WCHAR** name) = 0;
  virtual void STDMETHODCALLTYPE GetIcon(WCHAR** icon) = 0;
};
TW_DECLARE_INTERFACE_ID(YIPanelPlugin, "A5812B3C-296D-4F0E-947A-12050F6D198A")

// A module that provides old actions: the old action module takes each of them in order.
class YIActionPlugin : public YIPlugin {
 public:
  virtual int STDMETHODCALLTYPE GetActionCount() = 0;
  // A new action object (it answers YIActionData2) with one reference for the caller.
  virtual YIActionData2* STDMETHODCALLTYPE CreateAction(int index) = 0;
};
TW_DECLARE_INTERFACE_ID(YIActionPlugin, "01473AB3-0157-47F1-BB2A-06252CC95E8D")

// The old action module "actionmanager.yx": the host hands it the loaded plug-ins, and the
// client's listener runs and lists old actions through it.
class YIActionManager : public YIPlugin {
 public:
  // Takes the plug-in's actions into the old action manager.
  virtual bool STDMETHODCALLTYPE AddPlugin(IUnknown* plugin) = 0;
  // Runs an action text of the form name(params) with the error display on.
  virtual bool STDMETHODCALLTYPE ExecuteAction(const WCHAR* text) = 0;
  virtual int STDMETHODCALLTYPE GetActionCount() = 0;
  // A YyxAlloc text for the caller to free with YyxFree.
  virtual void STDMETHODCALLTYPE GetActionNameAt(int index, WCHAR** name) = 0;
  // The registered action object of a string id (it answers YIActionData2) with one reference
  // for the caller, or null.
  virtual IUnknown* STDMETHODCALLTYPE FindAction(int stringId) = 0;
};
TW_DECLARE_INTERFACE_ID(YIActionManager, "342F6B86-B0CD-4033-A209-3A3983F03B66")

// The later faces of the old action module: running with the error display chosen, and running
// the registered old handler of the name.
class YIActionManagerEx : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE ExecuteActionEx(const WCHAR* text, bool showError) = 0;
};
TW_DECLARE_INTERFACE_ID(YIActionManagerEx, "F1B134D5-D411-4892-B4B0-D9E5DBA47DAD")

class YIActionManagerEx2 : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE ExecuteActionEx2(const WCHAR* text, bool showError) = 0;
};
TW_DECLARE_INTERFACE_ID(YIActionManagerEx2, "CF094A4F-E9B6-4F4C-A5D0-F26E57A25BCB")
