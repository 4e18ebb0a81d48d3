#include <gtest/gtest.h>

#include <string>

#include "FakeClient.h"
#include "ombrixlib/YActionData.h"
#include "ombrixlib/YHistoryData.h"
#include "ombrixlib/YOptionDialogData.h"
#include "ombrixlib/YSearchEngine.h"
#include "ombrixlib/YStatusBarItemData.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YToolBarButtonData.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"

namespace {

std::u16string Take(WCHAR* text) {
  std::u16string result = text ? std::u16string(text) : std::u16string(u"<null>");
  YyxFree(text);
  return result;
}

template <class Getter>
std::u16string TextOf(Getter getter) {
  WCHAR* text = nullptr;
  getter(&text);
  return Take(text);
}

class TestAction : public YActionData {
 public:
  explicit TestAction(bool* deleted) : deleted_(deleted) {}
  ~TestAction() override { *deleted_ = true; }
  bool STDMETHODCALLTYPE Execute() override { return true; }
  UINT STDMETHODCALLTYPE GetActionId() override { return id; }
  void STDMETHODCALLTYPE GetActionDescription(WCHAR** text) override { *text = nullptr; }
  UINT id = 0;

 private:
  bool* deleted_;
};

TEST(YActionDataTest, StartsAtZeroAndTheLastReleaseDeletesIt) {
  bool deleted = false;
  auto* action = new TestAction(&deleted);
  EXPECT_EQ(action->m_lRef, 0);
  EXPECT_EQ(action->AddRef(), 1u);
  EXPECT_EQ(action->Release(), 0u);
  EXPECT_TRUE(deleted);
}

TEST(YActionDataTest, ReleaseLeavesAnObjectWhoseFlagIsClearedToItsOwner) {
  bool deleted = false;
  auto* action = new TestAction(&deleted);
  action->m_bDeleteOnRelease = false;
  action->AddRef();
  EXPECT_EQ(action->Release(), 0u);
  EXPECT_FALSE(deleted);
  delete action;
  EXPECT_TRUE(deleted);
}

TEST(YActionDataTest, AnswersBothActionIdsAndUnknownButNotDispatch) {
  bool deleted = false;
  auto* action = new TestAction(&deleted);
  action->AddRef();
  for (const IID& iid : {IID_YIActionData, __uuidof(YIActionData2), IID_IUnknown}) {
    void* out = nullptr;
    ASSERT_EQ(action->QueryInterface(iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<YIActionData2*>(action));
    action->Release();
  }
  void* out = &out;
  EXPECT_EQ(action->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  UINT count = 7;
  EXPECT_EQ(action->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(action->GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(action->Invoke(0, IID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(action->Release(), 0u);
}

TEST(YActionDataTest, ParameterAndNameComeAsFreshCopies) {
  bool deleted = false;
  TestAction action(&deleted);
  action.m_bDeleteOnRelease = false;
  WCHAR* param = nullptr;
  action.GetActionParam(&param);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param[0], 0);  // a one-unit buffer with only the terminator
  YyxFree(param);
  action.SetActionParam(u"p=1");
  EXPECT_EQ(TextOf([&](WCHAR** t) { action.GetActionParam(t); }), u"p=1");

  // Without the library's managers the name is empty.
  EXPECT_EQ(TextOf([&](WCHAR** t) { action.GetActionName(t); }), u"");
  ombrixlib_test::FakeClient client;
  ASSERT_TRUE(YyxInit(&client, nullptr));
  action.id = UINT(YyxGetStringIdManager()->StringToId(u"ActionDataTest.Open"));
  EXPECT_EQ(TextOf([&](WCHAR** t) { action.GetActionName(t); }), u"ActionDataTest.Open");
  action.id = 999999;
  EXPECT_EQ(TextOf([&](WCHAR** t) { action.GetActionName(t); }), u"");
  YyxTerminate();
  EXPECT_TRUE(action.InitializePlugin());
  EXPECT_TRUE(action.FinalizePlugin());
}

TEST(YCmdUITest, RecordsChangesOnly) {
  YCmdUI ui;
  EXPECT_TRUE(ui.Enable(true));
  EXPECT_FALSE(ui.IsModified());
  EXPECT_TRUE(ui.Enable(false));
  EXPECT_TRUE(ui.IsModified());
  ui.InitModifiedFlag();
  EXPECT_TRUE(ui.IsEnabled());
  EXPECT_EQ(ui.SetCheck(0), 0);
  EXPECT_FALSE(ui.IsModified());
  EXPECT_EQ(ui.SetCheck(1), 0);
  EXPECT_TRUE(ui.IsModified());
  ui.SetText(u"Go");
  ui.InitModifiedFlag();
  EXPECT_EQ(ui.GetCheck(), 0);
  ui.SetText(u"Go");  // the same text still counts as a change
  EXPECT_TRUE(ui.IsModified());
  EXPECT_EQ(TextOf([&](WCHAR** t) { ui.GetText(t); }), u"Go");
  void* out = nullptr;
  ASSERT_EQ(ui.QueryInterface(__uuidof(YICmdUI), &out), S_OK);
  EXPECT_EQ(ui.m_lRef, 1);
  ui.m_bDeleteOnRelease = false;
  ui.Release();
}

class TestButton : public YToolBarButtonDataEx {
 public:
  LONG STDMETHODCALLTYPE Execute() override { return 5; }
  UINT STDMETHODCALLTYPE GetCommandId() override { return 9; }
};

TEST(YToolBarButtonDataExTest, FreshButtonHasNoImageTextArrowOrLabel) {
  auto* button = new TestButton;
  button->AddRef();
  EXPECT_EQ(button->GetButtonImageIndex(), 0xFFFFFFFFu);
  WCHAR* text = nullptr;
  button->GetButtonText(&text);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text[0], 0);
  YyxFree(text);
  EXPECT_FALSE(button->IsDropDown());
  EXPECT_FALSE(button->IsShowButtonRightLabel());
  EXPECT_EQ(button->GetButtonImageType(), 0u);
  EXPECT_EQ(TextOf([&](WCHAR** t) { button->GetPopupMenuFile(t); }), u"<null>");

  button->SetButtonText(u"Back");
  button->SetButtonImageIndex(3);
  button->SetDropDown(true);
  button->SetButtonRightLabel(true);
  button->SetButtonImageType(2);
  EXPECT_EQ(TextOf([&](WCHAR** t) { button->GetButtonText(t); }), u"Back");
  EXPECT_EQ(button->GetButtonImageIndex(), 3u);
  EXPECT_TRUE(button->IsDropDown());
  EXPECT_TRUE(button->IsShowButtonRightLabel());
  EXPECT_EQ(button->GetButtonImageType(), 2u);
  EXPECT_EQ(button->Execute(), 5);
  EXPECT_EQ(button->Release(), 0u);
}

TEST(YToolBarButtonDataExTest, BothButtonIdsAnswerTheOuterObject) {
  auto* button = new TestButton;
  button->AddRef();
  for (const IID& iid : {__uuidof(YIToolBarButtonDataEx), __uuidof(YIToolBarButtonData)}) {
    void* out = nullptr;
    ASSERT_EQ(button->QueryInterface(iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<YIToolBarButtonDataEx*>(button));
    EXPECT_NE(out, static_cast<YIToolBarButtonData*>(&button->m_data));
    static_cast<IUnknown*>(out)->Release();
  }
  EXPECT_EQ(button->m_lRef, 1);
  EXPECT_EQ(button->m_data.m_lRef, 0);
  button->Release();
}

class TestPane : public YStatusBarItemData {
 public:
  HICON STDMETHODCALLTYPE GetPaneIconHandle() override { return nullptr; }
  UINT_PTR STDMETHODCALLTYPE Reserved1() override { return 0; }
  void STDMETHODCALLTYPE GetToolTipText(WCHAR** text) override { *text = nullptr; }
  bool STDMETHODCALLTYPE OnPaneAction() override { return ++actions > 0; }
  int actions = 0;
};

TEST(YStatusBarItemDataTest, DefaultsDrawNothingAndRectangleFormsCallThePlainOnes) {
  auto* pane = new TestPane;
  pane->AddRef();
  EXPECT_EQ(pane->GetPaneStyle(), 1u);
  EXPECT_EQ(pane->GetPaneWidth(), 80u);
  EXPECT_EQ(TextOf([&](WCHAR** t) { pane->GetPaneText(t); }), u"<null>");
  EXPECT_TRUE(pane->OnPaneActionWithWindowRect(1, 2, 3, 4));
  EXPECT_EQ(pane->actions, 1);
  EXPECT_FALSE(pane->OnPaneMenuWithWindowRect(1, 2, 3, 4));
  EXPECT_TRUE(pane->IsEnableAction());
  EXPECT_EQ(pane->GetPaneIcon(true), nullptr);
  pane->Release();
}

TEST(YStatusBarItemDataTest, ToolTipIdAnswersTheSecondInterfaceOfTheSameObject) {
  auto* pane = new TestPane;
  pane->AddRef();
  void* tip = nullptr;
  ASSERT_EQ(pane->QueryInterface(__uuidof(YIToolTip), &tip), S_OK);
  EXPECT_EQ(static_cast<char*>(tip), reinterpret_cast<char*>(pane) + sizeof(void*));
  for (const IID& iid : {IID_YIStatusBarItemData, IID_YIStatusBarItemData2, __uuidof(YIStatusBarItemData4),
                         IID_YIStatusBarItemData5, IID_IUnknown}) {
    void* out = nullptr;
    ASSERT_EQ(pane->QueryInterface(iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(pane));
    pane->Release();
  }
  EXPECT_EQ(pane->m_lRef, 2);
  EXPECT_EQ(static_cast<YIToolTip*>(tip)->Release(), 1u);
  EXPECT_EQ(pane->Release(), 0u);
}

class TestPage : public YOptionDialogData {
 public:
  UINT_PTR STDMETHODCALLTYPE Reserved1() override { return 0; }
  UINT_PTR STDMETHODCALLTYPE Reserved2() override { return 0; }
  UINT_PTR STDMETHODCALLTYPE Reserved3() override { return 0; }
  UINT_PTR STDMETHODCALLTYPE Reserved4() override { return 0; }
};

TEST(YOptionDialogDataTest, DefaultsAcceptTheDialogAndHandleNothing) {
  TestPage page;
  page.m_bDeleteOnRelease = false;
  EXPECT_TRUE(page.InitializeDialog(nullptr));
  EXPECT_FALSE(page.OnDialogCommand(nullptr, 1, 0));
  EXPECT_FALSE(page.OnDialogNotify(nullptr, 1, 0));
  EXPECT_TRUE(page.FinalizeDialog(nullptr, true));
  void* out = nullptr;
  EXPECT_EQ(page.QueryInterface(__uuidof(YIOptionDialogData), &out), S_OK);
  EXPECT_EQ(page.QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  page.Release();
}

TEST(YSearchEngineTest, EncodeAndMethodTranslateToAndFromTheirTexts) {
  YSearchEngine* engine = YSearchEngine::CreateInstance();
  EXPECT_EQ(engine->m_lRef, 1);
  struct {
    LONG code;
    const char16_t* stored;
    LONG readBack;
  } const encodes[] = {
      {16, u"EUC", 16}, {256, u"UTF8", 256}, {4096, u"URL_ENCODE", 4096}, {5, u"NONE", 0}, {0, u"NONE", 0},
  };
  for (const auto& c : encodes) {
    engine->SetEncode(c.code);
    EXPECT_TRUE(engine->m_strEncode == c.stored);
    EXPECT_EQ(engine->GetEncode(), c.readBack);
  }
  engine->m_strEncode = u"utf8";  // compared exactly
  EXPECT_EQ(engine->GetEncode(), 0);

  EXPECT_EQ(engine->GetMethod(), 0u);
  engine->SetMethod(1);
  EXPECT_TRUE(engine->m_strMethod == u"POST");
  engine->SetMethod(2);
  EXPECT_TRUE(engine->m_strMethod == u"GET");
  engine->m_strMethod = u"post";
  EXPECT_EQ(engine->GetMethod(), 1u);
  engine->Release();
}

TEST(YSearchEngineTest, ItemIsReferencedAndReportsItsType) {
  YSearchEngine2* engine = YSearchEngine2::CreateInstance();
  EXPECT_EQ(engine->GetItemType(), 0u);
  EXPECT_FALSE(engine->GetEmbed());
  EXPECT_TRUE(engine->GetSmartSearchEnabled());
  EXPECT_EQ(engine->GetItem(), nullptr);

  YSearchItemCombo* combo = YSearchItemCombo::CreateInstance();
  YSearchItemList* list = YSearchItemList::CreateInstance();
  engine->SetItem(combo);
  EXPECT_EQ(engine->GetItemType(), 16u);
  engine->SetItem(list);  // the combo keeps the reference the engine took
  EXPECT_EQ(engine->GetItemType(), 256u);
  EXPECT_EQ(combo->m_lRef, 2);
  YISearchItem* item = engine->GetItem();
  EXPECT_EQ(item, static_cast<YISearchItem*>(static_cast<YISearchItemList*>(list)));
  EXPECT_EQ(list->m_lRef, 3);
  item->Release();
  engine->RemoveItem();
  EXPECT_EQ(list->m_lRef, 1);
  EXPECT_EQ(engine->GetItem(), nullptr);

  // The locale getter writes nothing until a locale is set.
  WCHAR marker[] = u"x";
  WCHAR* locale = marker;
  engine->GetLocale(&locale);
  EXPECT_EQ(locale, marker);
  engine->SetLocale(u"ja-JP");
  EXPECT_EQ(TextOf([&](WCHAR** t) { engine->GetLocale(t); }), u"ja-JP");

  void* out = nullptr;
  for (const IID& iid : {__uuidof(YISearchEngine), __uuidof(YISearchEngine2)}) {
    ASSERT_EQ(engine->QueryInterface(iid, &out), S_OK);
    engine->Release();
  }
  engine->Release();
  combo->Release();  // the engine's reference
  combo->Release();
  list->Release();
}

TEST(YSearchItemTest, CollectionsKeepTheirOrderAndIgnoreIndexesOutOfRange) {
  YSearchItemCombo* combo = YSearchItemCombo::CreateInstance();
  combo->SetDescription(u"Where");
  combo->AddItem(u"web");
  combo->AddItem(u"images");
  EXPECT_EQ(combo->GetItemType(), 16u);
  EXPECT_EQ(combo->GetItemCount(), 2u);
  EXPECT_EQ(TextOf([&](WCHAR** t) { combo->GetItem(1, t); }), u"images");
  EXPECT_EQ(TextOf([&](WCHAR** t) { combo->GetDescription(t); }), u"Where");
  EXPECT_EQ(TextOf([&](WCHAR** t) { combo->GetItem(2, t); }), u"<null>");
  void* out = nullptr;
  for (const IID& iid : {__uuidof(YISearchItemCombo), __uuidof(YISearchItem)}) {
    ASSERT_EQ(combo->QueryInterface(iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<YISearchItemCombo*>(combo));
    combo->Release();
  }
  EXPECT_EQ(combo->QueryInterface(__uuidof(YISearchItemList), &out), E_NOINTERFACE);
  combo->Release();

  YSearchItemList* list = YSearchItemList::CreateInstance();
  list->AddItem(u"Books", u"b");
  list->AddItem(u"Music", u"m");
  EXPECT_EQ(list->GetItemType(), 256u);
  EXPECT_EQ(TextOf([&](WCHAR** t) { list->GetItem(1, t); }), u"Music");
  EXPECT_EQ(TextOf([&](WCHAR** t) { list->GetItemValue(0, t); }), u"b");
  EXPECT_EQ(TextOf([&](WCHAR** t) { list->GetItemValue(5, t); }), u"<null>");
  list->Release();
}

TEST(YHistoryDataTest, EmptyFieldsFallBackToTheAddressAndAboutBlank) {
  YIHistoryData* entry = YHistoryData::CreateInstance(nullptr, nullptr, 3, true);
  EXPECT_EQ(TextOf([&](WCHAR** t) { entry->GetTitle(t); }), u"about:blank");
  EXPECT_EQ(TextOf([&](WCHAR** t) { entry->GetUri(t); }), u"about:blank");
  EXPECT_EQ(entry->GetVisit(), 3u);
  entry->Release();

  entry = YHistoryData::CreateInstance(nullptr, u"http://a.example/", 1, false);
  EXPECT_EQ(TextOf([&](WCHAR** t) { entry->GetTitle(t); }), u"http://a.example/");
  void* unknown = nullptr;
  ASSERT_EQ(entry->QueryInterface(IID_IUnknown, &unknown), S_OK);
  void* history = nullptr;
  ASSERT_EQ(entry->QueryInterface(__uuidof(YIHistoryData), &history), S_OK);
  EXPECT_EQ(history, static_cast<void*>(entry));
  EXPECT_EQ(unknown, static_cast<void*>(static_cast<IUnknown*>(entry)));
  static_cast<IUnknown*>(unknown)->Release();
  static_cast<YIHistoryData*>(history)->Release();
  EXPECT_EQ(entry->Release(), 0u);
}

}  // namespace
