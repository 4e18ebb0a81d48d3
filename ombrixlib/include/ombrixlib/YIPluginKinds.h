// The kind interfaces of old plug-ins: tool bars, docks, panels and action providers. Each
// extends YIPlugin; hosts call their operations by position, so the order below, unnamed
// operations included, is part of the interface. Texts handed out are YyxAlloc blocks that the
// receiver frees with YyxFree. UI thread.
#pragma once

#include "ombrixlib/YActionData.h"
#include "ombrixlib/YIClient.h"

class YIToolBarPlugin : public YIPlugin {
 public:
  // The plug-in's window under the parent; 0 on failure.
  virtual HWND STDMETHODCALLTYPE CreateWindow(HWND parent) = 0;
  virtual void STDMETHODCALLTYPE DestroyWindow() = 0;
  // The bar's name in lists of tool bars, and the label shown beside it.
  virtual void STDMETHODCALLTYPE GetName(WCHAR** name) = 0;
  virtual void STDMETHODCALLTYPE GetLabel(WCHAR** label) = 0;
  // A notification of the host's, passed on to whoever listens to the bar.
  virtual void STDMETHODCALLTYPE Notify(UINT_PTR first, UINT_PTR second) = 0;
  virtual bool STDMETHODCALLTYPE IsVisible() = 0;
  virtual bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) = 0;
  // No host calls it; bars answer 0.
  virtual UINT_PTR STDMETHODCALLTYPE ToolBarReserved1() = 0;
  virtual bool STDMETHODCALLTYPE IsTabStop() = 0;
  virtual void STDMETHODCALLTYPE SetFocus() = 0;
  virtual HWND STDMETHODCALLTYPE GetWindow() = 0;
  // The width the bar asks for, and whether it keeps it when the host resizes its row.
  virtual void STDMETHODCALLTYPE GetDefaultSize(int* width, bool* fixed) = 0;
  // No host calls them; bars answer 0 and true.
  virtual UINT_PTR STDMETHODCALLTYPE ToolBarReserved2() = 0;
  virtual bool STDMETHODCALLTYPE ToolBarReserved3() = 0;
};
TW_DECLARE_INTERFACE_ID(YIToolBarPlugin, "5374C8D6-B911-4283-8204-3D115FE3E71C")

// A dock plug-in: one table that the plug-in also hands out for the dock-window identifier
// (YIDockWindow below), so its initial state and the notifications of its life in the dock
// manager follow the window operations.
class YIDockPlugin : public YIPlugin {
 public:
  virtual HWND STDMETHODCALLTYPE CreateWindow(HWND parent) = 0;
  // Hosts read no answer; plug-ins may give false when there is no window.
  virtual void STDMETHODCALLTYPE DestroyWindow() = 0;
  // The dock's side and height when the dock manager first places it.
  virtual UINT STDMETHODCALLTYPE GetInitialPosition() = 0;
  virtual UINT STDMETHODCALLTYPE GetInitialHeight() = 0;
  virtual void STDMETHODCALLTYPE GetName(WCHAR** name) = 0;
  virtual bool STDMETHODCALLTYPE IsVisible() = 0;
  virtual void STDMETHODCALLTYPE SetVisible(bool visible) = 0;
  // True when the message was consumed.
  virtual bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) = 0;
  virtual void STDMETHODCALLTYPE SetFocus() = 0;
  virtual HWND STDMETHODCALLTYPE GetWindow() = 0;
  // Three operations no host calls.
  virtual void STDMETHODCALLTYPE DockReserved1(bool* value) = 0;
  virtual bool STDMETHODCALLTYPE DockReserved2() = 0;
  virtual bool STDMETHODCALLTYPE DockReserved3() = 0;
  // Position codes: 0 left, 1 top, 2 right, 3 bottom.
  virtual HRESULT STDMETHODCALLTYPE GetInitDockState(UINT* position, bool* visible, UINT* size, UINT* minSize,
                                                     bool* resizable) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnLoad(HWND parent) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnLoaded() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUnload() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUnloaded() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnOptionApplied() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnDockResizing() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnDockResized() = 0;
  virtual void STDMETHODCALLTYPE DockReserved4(UINT_PTR value) = 0;
};
TW_DECLARE_INTERFACE_ID(YIDockPlugin, "D9F02225-B74D-4F51-97C5-8147FBF69734")

// The dock plug-in's table under the identifier through which hosts reach its life-cycle
// operations; it adds nothing.
class YIDockWindow : public YIDockPlugin {};
TW_DECLARE_INTERFACE_ID(YIDockWindow, "1EC418F2-4635-4209-A095-016436BAE42E")

class YIPanelPlugin : public YIPlugin {
 public:
  virtual HWND STDMETHODCALLTYPE CreateWindow(HWND parent) = 0;
  virtual void STDMETHODCALLTYPE DestroyWindow() = 0;
  // Hosts hand every message of the UI loop to the panels third.
  virtual bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) = 0;
  virtual void STDMETHODCALLTYPE GetName(WCHAR** name) = 0;
  virtual void STDMETHODCALLTYPE GetIcon(WCHAR** icon) = 0;
  // No host calls it; panels answer false.
  virtual bool STDMETHODCALLTYPE PanelReserved(UINT_PTR first, UINT_PTR second) = 0;
};
TW_DECLARE_INTERFACE_ID(YIPanelPlugin, "A5812B3C-296D-4F0E-947A-12050F6D198A")

// A module that provides old actions: the old action module takes each of them in order.
class YIActionProvider : public YIPlugin {
 public:
  virtual int STDMETHODCALLTYPE GetActionCount() = 0;
  // A new action object (it answers YIActionData2) with one reference for the caller.
  virtual YIActionData2* STDMETHODCALLTYPE CreateAction(int index) = 0;
};
TW_DECLARE_INTERFACE_ID(YIActionProvider, "01473AB3-0157-47F1-BB2A-06252CC95E8D")

// The identity a plug-in shows in the lists of installed plug-ins.
class YIPluginInfo : public IDispatch {
 public:
  virtual void STDMETHODCALLTYPE GetId(WCHAR** id) = 0;
  virtual void STDMETHODCALLTYPE GetDisplayName(WCHAR** name) = 0;
  // Clears the personal data the plug-in keeps under this identity (a panel's history, an
  // engine's cookies or temporary files), when the user asks for it.
  virtual void STDMETHODCALLTYPE Clear() = 0;
};
TW_DECLARE_INTERFACE_ID(YIPluginInfo, "19851555-3B83-455D-BD55-57FCBF4249DC")

class YIPluginInfoProvider : public IDispatch {
 public:
  // No host calls it; providers answer true.
  virtual bool STDMETHODCALLTYPE PluginInfoProviderReserved() = 0;
  // The plug-in's identity with one reference for the caller.
  virtual YIPluginInfo* STDMETHODCALLTYPE GetInfo() = 0;
};
TW_DECLARE_INTERFACE_ID(YIPluginInfoProvider, "029B99C5-9ADE-4D1A-A015-DB6823619E91")
