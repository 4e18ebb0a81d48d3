// "searchenginemanager.yx": the legacy engine manager. Owns the XML side of the engine list (the
// shipped default list per UI language and the user's copy), loads the list in use at first
// use, renews it from the default list after an update, copies both lists into the user settings
// half a second after "Client.Initialized", follows the option dialog's changes of the stored
// list at "Option.Closed", and runs searches for old-interface callers. Holds one reference of
// each engine. UI thread, which delivers its events and runs its task.
#pragma once

#include <string>

#include "core_library/EventSubscriptions.h"
#include "modules/LegacyModule.h"
#include "modules/searchenginemanager/SearchEngineList.h"
#include "ombrixlib/YISearchEngineManager.h"

class SearchEngineManagerModule final
    : public LegacyModule<SearchEngineManagerModule,
                          ModuleInterface<YISearchEngineManager, tw::GuidFromText("959E93F9-BEB1-46B4-9CE3-E2881FFB6F61"),
                                          tw::GuidFromText("34D00927-A4AD-4961-835F-A07037304340"),
                                          tw::GuidFromText("0F0116E9-5C75-44C8-8BBA-AFEA5D1007A1"),
                                          tw::GuidFromText("0C68BF7B-37F5-4828-8B9A-D3811004B4F7")>> {
 public:
  SearchEngineManagerModule();

  bool STDMETHODCALLTYPE FinalizePlugin() override;

  YISearchEngine* STDMETHODCALLTYPE CreateEngine() override;
  YISearchItemCombo* STDMETHODCALLTYPE CreateItemCombo() override;
  YISearchItemList* STDMETHODCALLTYPE CreateItemList() override;
  void STDMETHODCALLTYPE InsertEngine(int index, YISearchEngine* engine) override;
  bool STDMETHODCALLTYPE AddEngine(YISearchEngine* engine) override;
  int STDMETHODCALLTYPE GetCount() override;
  YISearchEngine* STDMETHODCALLTYPE GetEngine(int index) override;
  void STDMETHODCALLTYPE RemoveEngine(int index) override;
  YIWindow* STDMETHODCALLTYPE SearchByAction(const WCHAR* actionName, const WCHAR* keyword, bool newTab,
                                             bool activate) override;
  YIWindow* STDMETHODCALLTYPE SearchByAction(const WCHAR* actionName, const WCHAR* keyword, const WCHAR* choice,
                                             bool newTab, bool activate) override;
  bool STDMETHODCALLTYPE SaveXml() override;
  bool STDMETHODCALLTYPE Load(bool afresh) override;
  YISearchEngine* STDMETHODCALLTYPE FindByActionName(UINT_PTR reserved, const WCHAR* actionName) override;
  int STDMETHODCALLTYPE Reserved1() override { return 0; }
  void STDMETHODCALLTYPE Reserved2() override {}
  bool STDMETHODCALLTYPE GetDefaultListPath(WCHAR** path) override;
  bool STDMETHODCALLTYPE GetUserListPath(WCHAR** path) override;
  bool STDMETHODCALLTYPE GetListPath(WCHAR** path) override;
  YIWindow* STDMETHODCALLTYPE RunRequest(const WCHAR* request, LONG encode, UINT method, const WCHAR* keyword,
                                         bool newTab, bool activate) override;
  YIWindow* STDMETHODCALLTYPE RunRequest(const WCHAR* request, LONG encode, UINT method, const WCHAR* keyword,
                                         const WCHAR* choice, bool newTab, bool activate) override;

  // Writes the module's list into the user layer, or the default list into the defaults layer.
  void SaveToPropertyService(bool defaultList);

 private:
  ~SearchEngineManagerModule() override;

  void EnsureLoaded();
  // The list file's path in the folder of the key; empty without the services.
  std::u16string ListPath(const char16_t* folderKey) const;
  // True when the user list changed.
  bool RefreshFromDefaults();
  bool RepairFromDefaults();
  void ApplyLanguageRule(search_engine_list::EngineList& engines);
  YIWindow* Run(const std::u16string& request, LONG encode, UINT method, const std::u16string& keyword,
                const WCHAR* choice, bool newTab, bool activate, const std::u16string& fromTabGuid);

  HRESULT OnClientInitialized();
  HRESULT OnOptionClosed();
  HRESULT OnSearchDirect(YzIEvent* event);

  search_engine_list::EngineList engines_;
  search_engine_list::EngineList defaults_;
  std::u16string version_;
  std::u16string defaultVersion_;  // of the shipped default list
  bool loaded_ = false;
  ComPtr<EventSubscriptions> subscriptions_;
  ComPtr<YzIEventListener> listener_;
};

// The module table's factory of "searchenginemanager.yx": the new module with one reference, or
// null when memory runs out.
IUnknown* CreateSearchEngineManagerModule();
