// The data objects of a search engine: its definition (YSearchEngine, and its successor
// YSearchEngine2 with locale, pre-install flag and module data) and the optional list of
// choices that goes with it (a combo of plain choices, or a list of text/value pairs). The host
// fills an engine from its settings and writes the text fields directly, so the field order is
// part of the interface, as is the slot order. Counts are interlocked; the rest belongs to the
// UI thread.
#pragma once

#include <utility>
#include <vector>

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YDataObject.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"

// Item type codes.
enum YSearchItemType : UINT {
  YSEARCHITEM_NONE = 0,
  YSEARCHITEM_COMBO = 16,
  YSEARCHITEM_LIST = 256,
};

// Encode codes of GetEncode and SetEncode; every other code is stored as "NONE".
enum YSearchEncode : LONG {
  YSEARCHENCODE_NONE = 0,
  YSEARCHENCODE_EUC = 16,
  YSEARCHENCODE_UTF8 = 256,
  YSEARCHENCODE_URL_ENCODE = 4096,
};

class YISearchItem : public IDispatch {
 public:
  virtual UINT STDMETHODCALLTYPE GetItemType() = 0;
};
TW_DECLARE_INTERFACE_ID(YISearchItem, "2CCFF971-9EB1-4165-864C-7A7EFF443F49")

// Text getters of the items store a YyxAlloc copy for the caller to free with YyxFree; an index
// at or beyond the count writes nothing.
class YISearchItemCombo : public YISearchItem {
 public:
  virtual void STDMETHODCALLTYPE GetDescription(WCHAR** text) = 0;
  virtual UINT STDMETHODCALLTYPE GetItemCount() = 0;
  virtual void STDMETHODCALLTYPE GetItem(UINT index, WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE SetDescription(const WCHAR* text) = 0;
  virtual void STDMETHODCALLTYPE AddItem(const WCHAR* text) = 0;
};
TW_DECLARE_INTERFACE_ID(YISearchItemCombo, "97C7DE1E-AF88-4A50-B89A-8F4BFA48CC50")

class YISearchItemList : public YISearchItem {
 public:
  virtual UINT STDMETHODCALLTYPE GetItemCount() = 0;
  virtual void STDMETHODCALLTYPE GetItem(UINT index, WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE GetItemValue(UINT index, WCHAR** value) = 0;
  virtual void STDMETHODCALLTYPE AddItem(const WCHAR* text, const WCHAR* value) = 0;
};
TW_DECLARE_INTERFACE_ID(YISearchItemList, "5987D795-B93A-4691-911F-B046891398A1")

// Text getters store a YyxAlloc copy for the caller to free with YyxFree.
class YISearchEngine : public IDispatch {
 public:
  virtual void STDMETHODCALLTYPE GetActionName(WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE GetName(WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE GetRequest(WCHAR** text) = 0;
  virtual LONG STDMETHODCALLTYPE GetEncode() = 0;
  virtual void STDMETHODCALLTYPE GetShortcut(WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE GetIcon(WCHAR** text) = 0;
  // 1 for "POST" (in any case), else 0.
  virtual UINT STDMETHODCALLTYPE GetMethod() = 0;
  virtual UINT STDMETHODCALLTYPE GetItemType() = 0;
  // The item with a new reference; null when there is none.
  virtual YISearchItem* STDMETHODCALLTYPE GetItem() = 0;
  virtual void STDMETHODCALLTYPE GetGuid(WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE GetCategoryGuid(WCHAR** text) = 0;
  virtual bool STDMETHODCALLTYPE GetEmbed() = 0;
  virtual bool STDMETHODCALLTYPE GetSmartSearchEnabled() = 0;
  virtual void STDMETHODCALLTYPE SetActionName(const WCHAR* text) = 0;
  virtual void STDMETHODCALLTYPE SetName(const WCHAR* text) = 0;
  virtual void STDMETHODCALLTYPE SetRequest(const WCHAR* text) = 0;
  virtual void STDMETHODCALLTYPE SetEncode(LONG encode) = 0;
  virtual void STDMETHODCALLTYPE SetShortcut(const WCHAR* text) = 0;
  virtual void STDMETHODCALLTYPE SetIcon(const WCHAR* text) = 0;
  // 1 stores "POST", anything else "GET".
  virtual void STDMETHODCALLTYPE SetMethod(UINT method) = 0;
  // Takes a reference of its own; an item stored before keeps the reference taken for it.
  virtual void STDMETHODCALLTYPE SetItem(YISearchItem* item) = 0;
  virtual void STDMETHODCALLTYPE RemoveItem() = 0;
  virtual void STDMETHODCALLTYPE SetGuid(const WCHAR* text) = 0;
  virtual void STDMETHODCALLTYPE SetCategoryGuid(const WCHAR* text) = 0;
  virtual void STDMETHODCALLTYPE SetEmbed(bool embed) = 0;
  virtual void STDMETHODCALLTYPE SetSmartSearchEnabled(bool enabled) = 0;
};
TW_DECLARE_INTERFACE_ID(YISearchEngine, "A2238868-57AD-4DF5-91B4-F9C0A51E382C")

class YISearchEngine2 : public YISearchEngine {
 public:
  // Writes nothing while no locale is set.
  virtual void STDMETHODCALLTYPE GetLocale(WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE SetLocale(const WCHAR* text) = 0;
  virtual bool STDMETHODCALLTYPE IsPreInstall() = 0;
  virtual void STDMETHODCALLTYPE SetPreInstall(bool preInstall) = 0;
  virtual void STDMETHODCALLTYPE GetModuleData(WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE SetModuleData(const WCHAR* text) = 0;
};
TW_DECLARE_INTERFACE_ID(YISearchEngine2, "137C418A-D166-4720-97DB-072A78CB69A9")

#define YYX_DECLARE_SEARCH_ENGINE_OPERATIONS                          \
  void STDMETHODCALLTYPE GetActionName(WCHAR** text) override;        \
  void STDMETHODCALLTYPE GetName(WCHAR** text) override;              \
  void STDMETHODCALLTYPE GetRequest(WCHAR** text) override;           \
  LONG STDMETHODCALLTYPE GetEncode() override;                        \
  void STDMETHODCALLTYPE GetShortcut(WCHAR** text) override;          \
  void STDMETHODCALLTYPE GetIcon(WCHAR** text) override;              \
  UINT STDMETHODCALLTYPE GetMethod() override;                        \
  UINT STDMETHODCALLTYPE GetItemType() override;                      \
  YISearchItem* STDMETHODCALLTYPE GetItem() override;                 \
  void STDMETHODCALLTYPE GetGuid(WCHAR** text) override;              \
  void STDMETHODCALLTYPE GetCategoryGuid(WCHAR** text) override;      \
  bool STDMETHODCALLTYPE GetEmbed() override;                         \
  bool STDMETHODCALLTYPE GetSmartSearchEnabled() override;            \
  void STDMETHODCALLTYPE SetActionName(const WCHAR* text) override;   \
  void STDMETHODCALLTYPE SetName(const WCHAR* text) override;         \
  void STDMETHODCALLTYPE SetRequest(const WCHAR* text) override;      \
  void STDMETHODCALLTYPE SetEncode(LONG encode) override;             \
  void STDMETHODCALLTYPE SetShortcut(const WCHAR* text) override;     \
  void STDMETHODCALLTYPE SetIcon(const WCHAR* text) override;         \
  void STDMETHODCALLTYPE SetMethod(UINT method) override;             \
  void STDMETHODCALLTYPE SetItem(YISearchItem* item) override;        \
  void STDMETHODCALLTYPE RemoveItem() override;                       \
  void STDMETHODCALLTYPE SetGuid(const WCHAR* text) override;         \
  void STDMETHODCALLTYPE SetCategoryGuid(const WCHAR* text) override; \
  void STDMETHODCALLTYPE SetEmbed(bool embed) override;               \
  void STDMETHODCALLTYPE SetSmartSearchEnabled(bool enabled) override;

class YYX_API YSearchEngine : public YISearchEngine, public YObject {
 public:
  // A new engine with one reference.
  static YSearchEngine* CreateInstance();

  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  YYX_DECLARE_SEARCH_ENGINE_OPERATIONS
  // Releases the item.
  ~YSearchEngine() override;

 protected:
  YSearchEngine();

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  YString m_strActionName;
  YString m_strName;
  YString m_strRequest;
  YString m_strEncode;  // "EUC", "UTF8", "URL_ENCODE" or "NONE"
  YString m_strShortcut;
  YString m_strIcon;
  YString m_strMethod;  // "POST" or "GET"
  YISearchItem* m_pItem;
  YString m_strGuid;
  YString m_strCategoryGuid;
  bool m_bEmbed;
  bool m_bSmartSearchEnabled;
};

class YYX_API YSearchEngine2 : public YISearchEngine2, public YObject {
 public:
  static YSearchEngine2* CreateInstance();

  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  YYX_DECLARE_SEARCH_ENGINE_OPERATIONS
  void STDMETHODCALLTYPE GetLocale(WCHAR** text) override;
  void STDMETHODCALLTYPE SetLocale(const WCHAR* text) override;
  bool STDMETHODCALLTYPE IsPreInstall() override;
  void STDMETHODCALLTYPE SetPreInstall(bool preInstall) override;
  void STDMETHODCALLTYPE GetModuleData(WCHAR** text) override;
  void STDMETHODCALLTYPE SetModuleData(const WCHAR* text) override;
  ~YSearchEngine2() override;

 protected:
  YSearchEngine2();

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  YString m_strActionName;
  YString m_strName;
  YString m_strRequest;
  YString m_strEncode;
  YString m_strShortcut;
  YString m_strIcon;
  YString m_strMethod;
  YISearchItem* m_pItem;
  YString m_strGuid;
  YString m_strCategoryGuid;
  bool m_bEmbed;
  bool m_bSmartSearchEnabled;
  YString m_strLocale;
  bool m_bPreInstall;
  YString m_strModuleData;
};

class YYX_API YSearchItemCombo : public virtual YISearchItemCombo, public YObject {
 public:
  static YSearchItemCombo* CreateInstance();

  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  UINT STDMETHODCALLTYPE GetItemType() override;
  void STDMETHODCALLTYPE GetDescription(WCHAR** text) override;
  UINT STDMETHODCALLTYPE GetItemCount() override;
  void STDMETHODCALLTYPE GetItem(UINT index, WCHAR** text) override;
  void STDMETHODCALLTYPE SetDescription(const WCHAR* text) override;
  void STDMETHODCALLTYPE AddItem(const WCHAR* text) override;
  ~YSearchItemCombo() override;

 protected:
  YSearchItemCombo();

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  YString m_strDescription;
  std::vector<YString*> m_items;
};

class YYX_API YSearchItemList : public virtual YISearchItemList, public YObject {
 public:
  static YSearchItemList* CreateInstance();

  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  UINT STDMETHODCALLTYPE GetItemType() override;
  UINT STDMETHODCALLTYPE GetItemCount() override;
  void STDMETHODCALLTYPE GetItem(UINT index, WCHAR** text) override;
  void STDMETHODCALLTYPE GetItemValue(UINT index, WCHAR** value) override;
  void STDMETHODCALLTYPE AddItem(const WCHAR* text, const WCHAR* value) override;
  ~YSearchItemList() override;

 protected:
  YSearchItemList();

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  std::vector<std::pair<YString*, YString*>> m_items;  // (text, value)
};
