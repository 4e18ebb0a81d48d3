// The legacy engine manager module: the search engines of the older module interface in list
// order, their files, and the searches run with them. The module answers this table also under
// the older identifiers {959E93F9-BEB1-46B4-9CE3-E2881FFB6F61},
// {34D00927-A4AD-4961-835F-A07037304340}, {0F0116E9-5C75-44C8-8BBA-AFEA5D1007A1} and YIPlugin.
// Texts handed out are YyxAlloc blocks for the caller to free with YyxFree; engines handed out
// carry a new reference. UI thread.
#pragma once

#include "ombrixlib/YIClient.h"
#include "ombrixlib/YSearchEngine.h"

class YISearchEngineManager : public YIPlugin {
 public:
  // A new, empty engine that is not in the list.
  virtual YISearchEngine* STDMETHODCALLTYPE CreateEngine() = 0;
  virtual YISearchItemCombo* STDMETHODCALLTYPE CreateItemCombo() = 0;
  virtual YISearchItemList* STDMETHODCALLTYPE CreateItemList() = 0;
  // Before the index; past the end appends. Neither loads nor saves.
  virtual void STDMETHODCALLTYPE InsertEngine(int index, YISearchEngine* engine) = 0;
  // Appends and saves the list to the property store.
  virtual bool STDMETHODCALLTYPE AddEngine(YISearchEngine* engine) = 0;
  virtual int STDMETHODCALLTYPE GetCount() = 0;
  // Null outside the list.
  virtual YISearchEngine* STDMETHODCALLTYPE GetEngine(int index) = 0;
  virtual void STDMETHODCALLTYPE RemoveEngine(int index) = 0;
  // Runs the engine of that action name; the first opened tab's window, or null.
  virtual YIWindow* STDMETHODCALLTYPE SearchByAction(const WCHAR* actionName, const WCHAR* keyword, bool newTab,
                                                     bool activate) = 0;
  virtual YIWindow* STDMETHODCALLTYPE SearchByAction(const WCHAR* actionName, const WCHAR* keyword,
                                                     const WCHAR* choice, bool newTab, bool activate) = 0;
  // True when the user file was stored.
  virtual bool STDMETHODCALLTYPE SaveXml() = 0;
  virtual bool STDMETHODCALLTYPE Load(bool afresh) = 0;
  // The first engine of that action name, or null; does not load.
  virtual YISearchEngine* STDMETHODCALLTYPE FindByActionName(UINT_PTR reserved, const WCHAR* actionName) = 0;
  virtual int STDMETHODCALLTYPE Reserved1() = 0;
  virtual void STDMETHODCALLTYPE Reserved2() = 0;
  virtual bool STDMETHODCALLTYPE GetDefaultListPath(WCHAR** path) = 0;
  virtual bool STDMETHODCALLTYPE GetUserListPath(WCHAR** path) = 0;
  // False and an empty text when neither list file exists.
  virtual bool STDMETHODCALLTYPE GetListPath(WCHAR** path) = 0;
  // method: 0 GET, otherwise POST. The opened tab's window, or null.
  virtual YIWindow* STDMETHODCALLTYPE RunRequest(const WCHAR* request, LONG encode, UINT method, const WCHAR* keyword,
                                                 bool newTab, bool activate) = 0;
  virtual YIWindow* STDMETHODCALLTYPE RunRequest(const WCHAR* request, LONG encode, UINT method, const WCHAR* keyword,
                                                 const WCHAR* choice, bool newTab, bool activate) = 0;
};
TW_DECLARE_INTERFACE_ID(YISearchEngineManager, "0659D8A9-DE6D-4DAB-8B46-0E541299164F")
