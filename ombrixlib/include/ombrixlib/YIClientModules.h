// Two built-in modules of the host that this library calls through YIClient::GetModuleInterface:
// the window list ("windowmanager.yx", the tabs of the current group as old-interface windows)
// and the user settings by section and key ("iniprofile.yx"). The host's legacy modules
// implement them; callers use the slots by position. UI thread.
#pragma once

#include "ombrixlib/YIBrowser.h"
#include "ombrixlib/YIClient.h"
#include "platform/com/unknown.h"

class YIWindowManager : public YIPlugin {
 public:
  virtual int STDMETHODCALLTYPE GetWindowCount() = 0;
  // Every window handed out carries one reference for the caller.
  virtual YIWindow* STDMETHODCALLTYPE GetWindow(int index) = 0;
  virtual bool STDMETHODCALLTYPE WindowManagerReserved1(UINT_PTR, UINT_PTR) = 0;
  virtual void STDMETHODCALLTYPE CloseWindow(YIWindow* window) = 0;
  virtual bool STDMETHODCALLTYPE AddWindow(YIWindow* window) = 0;
  virtual bool STDMETHODCALLTYPE WindowManagerReserved2(UINT_PTR, UINT_PTR) = 0;
  virtual YIWindow* STDMETHODCALLTYPE GetActiveWindow() = 0;
  virtual void STDMETHODCALLTYPE ActivateWindow(YIWindow* window) = 0;
  virtual YIWindow* STDMETHODCALLTYPE GetTargetWindow() = 0;
  // Null clears the target.
  virtual void STDMETHODCALLTYPE SetTargetWindow(YIWindow* window) = 0;
  virtual int STDMETHODCALLTYPE WindowManagerReserved3(YIWindow* window) = 0;
  // False while another close is under way.
  virtual bool STDMETHODCALLTYPE CloseWindowEx(YIWindow* window, UINT_PTR, UINT_PTR) = 0;
};
TW_DECLARE_INTERFACE_ID(YIWindowManager, "B4277955-39B5-48D4-9FED-B998183BC3AC")

class YIProfileSetting : public YIPlugin {
 public:
  virtual bool STDMETHODCALLTYPE Open() = 0;
  virtual bool STDMETHODCALLTYPE Close() = 0;
  virtual void STDMETHODCALLTYPE SetSection(const WCHAR* section) = 0;
  virtual void STDMETHODCALLTYPE GetSection(WCHAR** section) = 0;
  virtual bool STDMETHODCALLTYPE WriteBool(const WCHAR* key, bool value) = 0;
  virtual bool STDMETHODCALLTYPE WriteByte(const WCHAR* key, BYTE value) = 0;
  virtual bool STDMETHODCALLTYPE WriteWord(const WCHAR* key, WORD value) = 0;
  virtual bool STDMETHODCALLTYPE WriteDWord(const WCHAR* key, DWORD value) = 0;
  virtual bool STDMETHODCALLTYPE WriteString(const WCHAR* key, const WCHAR* value) = 0;
  virtual bool STDMETHODCALLTYPE ReadBool(const WCHAR* key, bool defaultValue) = 0;
  virtual BYTE STDMETHODCALLTYPE ReadByte(const WCHAR* key, BYTE defaultValue) = 0;
  virtual WORD STDMETHODCALLTYPE ReadWord(const WCHAR* key, WORD defaultValue) = 0;
  virtual DWORD STDMETHODCALLTYPE ReadDWord(const WCHAR* key, DWORD defaultValue) = 0;
  virtual void STDMETHODCALLTYPE ReadString(const WCHAR* key, const WCHAR* defaultValue, WCHAR** value) = 0;
};
TW_DECLARE_INTERFACE_ID(YIProfileSetting, "BAF645ED-55AD-4658-B0CC-AD4E86334293")
