// The read-only model of one tab session file: a tab manager holding tab groups, each holding
// tabs, built from the file's JSON by TTabItemFactory. The recovery dialog builds one per backup
// on a load thread and hands it to the tab tree view; nothing is ever written back. After the
// hand-over only the UI thread reads a model; the item texts object is written once when the
// plug-in starts and only read afterwards.
#pragma once

#include <string>
#include <vector>

#include "framework/Json.h"
#include "platform/com/object.h"

class ITabItemLang : public IUnknown {
 public:
  STDMETHOD_(std::u16string, GetDEFAULT_TAB_TITLE)() = 0;
  STDMETHOD_(void, SetDEFAULT_TAB_TITLE)(const std::u16string& value) = 0;
};
TW_DECLARE_INTERFACE_ID(ITabItemLang, "99AFCF0A-3A58-4D2D-B0BB-2F9C0EEACB51")

class ITabItem : public IUnknown {
 public:
  STDMETHOD_(std::u16string, GetTitle)() = 0;
  STDMETHOD_(void, SetTitle)(const std::u16string& value) = 0;
};
TW_DECLARE_INTERFACE_ID(ITabItem, "C993BF7E-687E-49EB-8F1B-03D87B529D0D")

class ITab : public ITabItem {
 public:
  STDMETHOD_(std::u16string, GetFaviconURI)() = 0;
  STDMETHOD_(std::u16string, GetTabId)() = 0;
  STDMETHOD_(std::u16string, GetURI)() = 0;
  STDMETHOD_(void, SetFaviconURI)(const std::u16string& value) = 0;
  STDMETHOD_(void, SetTabId)(const std::u16string& value) = 0;
  STDMETHOD_(void, SetURI)(const std::u16string& value) = 0;
};
TW_DECLARE_INTERFACE_ID(ITab, "367BB2C3-907B-4046-9517-832352C1022B")

class ITabGroup : public ITabItem {
 public:
  STDMETHOD_(INT, GetColorIndex)() = 0;
  STDMETHOD_(INT, GetCount)() = 0;
  // Null outside 0..GetCount()-1.
  STDMETHOD_(ComPtr<ITab>, GetItem)(INT index) = 0;
  STDMETHOD_(std::u16string, GetGroupId)() = 0;
  STDMETHOD_(void, SetColorIndex)(INT value) = 0;
  // Does nothing outside 0..GetCount()-1.
  STDMETHOD_(void, SetItem)(INT index, ITab* tab) = 0;
  STDMETHOD_(void, SetGroupId)(const std::u16string& value) = 0;
  STDMETHOD_(void, Add)(ITab* tab) = 0;
};
TW_DECLARE_INTERFACE_ID(ITabGroup, "DA550FEE-BDB8-4FD8-9096-5AA914C2E5DF")

class ITabManager : public IUnknown {
 public:
  STDMETHOD_(INT, GetCount)() = 0;
  // Null outside 0..GetCount()-1.
  STDMETHOD_(ComPtr<ITabGroup>, GetItem)(INT index) = 0;
  // Does nothing outside 0..GetCount()-1.
  STDMETHOD_(void, SetItem)(INT index, ITabGroup* group) = 0;
  STDMETHOD_(void, Add)(ITabGroup* group) = 0;
};
TW_DECLARE_INTERFACE_ID(ITabManager, "64432D28-436F-4920-BB9D-1B01796B0540")

// The texts the items answer for what the file leaves to the language: the default group's
// title, for a group stored as "{default}".
class TTabItemLangImpl final : public tw::ComObject<TTabItemLangImpl, ITabItemLang> {
 public:
  STDMETHODIMP_(std::u16string) GetDEFAULT_TAB_TITLE() override { return FDEFAULT_TAB_TITLE; }
  STDMETHODIMP_(void) SetDEFAULT_TAB_TITLE(const std::u16string& value) override { FDEFAULT_TAB_TITLE = value; }

 private:
  friend ComObject;
  TTabItemLangImpl() = default;
  std::u16string FDEFAULT_TAB_TITLE;
};

class TTabItemFactory {
 public:
  // The model of a session file's JSON value: null when the value is not an object or has no
  // "TabManager" array. Any thread; `lang` (which may be null) is only read.
  static ComPtr<ITabManager> CreateTabManager(IJSONValue* value, ITabItemLang* lang, INT defaultColorIndex);
};
