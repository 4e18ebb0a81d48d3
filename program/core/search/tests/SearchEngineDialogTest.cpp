// The engine form of the option pages: filled from the pending values, a new engine appended
// with a free user action name, an edited one replaced where it stands.
#include <gtest/gtest.h>

#include <map>

#include "SearchEngineDialog.h"
#include "SearchEngineRecord.h"
#include "SearchTestSupport.h"
#include "platform/testing/TestWindow.h"

namespace {

using search::SearchEngineDialog;

// Stands in for the option pages' unsaved values. The names carry no "client." prefix, unlike the
// stored settings, and the map is public so that tests can prepare it and inspect what Ok wrote.
class PendingValues final : public search::OptionValueStore {
 public:
  // An unknown name gives an empty text and leaves no entry behind.
  std::u16string GetValue(const std::u16string& name) override {
    auto found = values.find(name);
    return found == values.end() ? std::u16string() : found->second;
  }
  void SetValue(const std::u16string& name, const std::u16string& value) override { values[name] = value; }
  std::map<std::u16string, std::u16string> values;
};

// Runs the form in a real but modeless window, so a test can fill the controls by messages and
// call Ok or Cancel itself without a message loop.
class SearchEngineDialogTest : public ::testing::Test {
 protected:
  // The icon path given to a new engine is built from this folder.
  SearchEngineDialogTest() { fields.model.directories.paths[u"rc.skins.default"] = u"/skins/default/"; }
  ~SearchEngineDialogTest() override {
    // Runs before the members are destroyed, so the dialog goes before the frame that owns it.
    if (window_) DestroyWindow(window_);
  }
  // The dialog's window, initialised as its frame does.
  HWND Open(SearchEngineDialog& dialog) {
    dialog.BuildTemplate(template_);
    // WM_INITDIALOG is sent during this call with the dialog's address as its parameter, so the
    // controls are already filled when Open returns. A failed creation returns null, which the
    // tests check.
    window_ = CreateDialogIndirectParamW(nullptr, template_.GetTemplatePtr(), frame_, &Proc, reinterpret_cast<LPARAM>(&dialog));
    return window_;
  }
  // Uses the dialog object only during initialisation and keeps no pointer to it. The window may
  // therefore outlive the test's local dialog until the fixture destroys it.
  static INT_PTR Proc(HWND window, UINT message, WPARAM, LPARAM parameter) {
    if (message == WM_INITDIALOG) return reinterpret_cast<SearchEngineDialog*>(parameter)->Initialize(window);
    return FALSE;
  }
  // Items are numbered from 0, while the Order inside them counts from 1.
  void Store(int index, const std::u16string& json) {
    pending.values[tw::WideFormat(u"SearchBarSetting-Item%d", index)] = json;
  }
  ComPtr<YzIStringDictionary> Stored(int index) {
    return search::ParseEngineItem(pending.values[tw::WideFormat(u"SearchBarSetting-Item%d", index)]);
  }

  search_testing::SearchModel fields;
  PendingValues pending;
  WTL::CMemDlgTemplate template_;
  tw::testing::TestWindow frame_{[](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
  }};
  HWND window_ = nullptr;
};

TEST_F(SearchEngineDialogTest, ANewEngineIsAppendedWithTheFirstFreeUserActionName) {
  pending.values[u"SearchBarSetting-Count"] = u"2";
  // USER0000 and USER0002 are taken, so the first gap, USER0001, must be found; counting on from
  // the highest would give USER0003.
  Store(0, u"{\"Guid\":\"{A}\",\"ActionName\":\"USER0000\"}");
  Store(1, u"{\"Guid\":\"{B}\",\"ActionName\":\"USER0002\"}");
  // An empty Guid opens the form for a new engine.
  SearchEngineDialog dialog(pending, u"");
  HWND window = Open(dialog);
  ASSERT_TRUE(window);
  SetDlgItemTextW(window, SearchEngineDialog::kNameEdit, u"Mine");
  SetDlgItemTextW(window, SearchEngineDialog::kRequestEdit, u"https://mine.test/?q={all}");
  // The second entry of the encoding list stands for 16 and the second of the method list for 1,
  // as the stored texts below show.
  SendDlgItemMessageW(window, SearchEngineDialog::kEncodeList, CB_SETCURSEL, 1, 0);
  SendDlgItemMessageW(window, SearchEngineDialog::kMethodList, CB_SETCURSEL, 1, 0);
  ASSERT_TRUE(dialog.Ok(window));
  EXPECT_EQ(pending.values[u"SearchBarSetting-Count"], u"3");
  auto added = Stored(2);
  EXPECT_EQ(search::DictionaryText(added.Get(), u"ActionName"), u"USER0001");
  // The new item has index 2 and so the order 3.
  EXPECT_EQ(search::DictionaryText(added.Get(), u"Order"), u"3");
  EXPECT_EQ(search::DictionaryText(added.Get(), u"Encode"), u"16");
  EXPECT_EQ(search::DictionaryText(added.Get(), u"Method"), u"1");
  EXPECT_EQ(search::DictionaryText(added.Get(), u"SmartSearch"), u"true");
  EXPECT_EQ(search::DictionaryText(added.Get(), u"IconPath"), u"/skins/default/widget/module/SearchEngine/Search.png");
  // A Guid as text has 32 hex digits, 4 hyphens and 2 braces, 38 characters together.
  EXPECT_EQ(search::DictionaryText(added.Get(), u"Guid").size(), 38u);
  EXPECT_EQ(search::DictionaryText(search::ParseEngineItem(dialog.Result()).Get(), u"Name"), u"Mine");
}

TEST_F(SearchEngineDialogTest, AnEditedEngineIsReplacedWhereItStandsKeepingItsIdentity) {
  pending.values[u"SearchBarSetting-Count"] = u"2";
  Store(0, u"{\"Guid\":\"{A}\",\"ActionName\":\"A\",\"Name\":\"Old\",\"Encode\":\"17\",\"Method\":\"0\",\"Order\":\"1\","
           u"\"Icon\":\"a.ico\",\"SmartSearch\":\"false\",\"Embed\":\"false\"}");
  Store(1, u"{\"Guid\":\"{B}\"}");
  // The Guid selects the item to edit, here the one at index 0.
  SearchEngineDialog dialog(pending, u"{A}");
  HWND window = Open(dialog);
  ASSERT_TRUE(window);
  // Encode 17 is none of the choices: the first one shows.
  EXPECT_EQ(SendDlgItemMessageW(window, SearchEngineDialog::kEncodeList, CB_GETCURSEL, 0, 0), 0);
  SetDlgItemTextW(window, SearchEngineDialog::kNameEdit, u"New");
  // Only the name was changed. Ok writes to the same item and leaves the count at 2.
  ASSERT_TRUE(dialog.Ok(window));
  EXPECT_EQ(pending.values[u"SearchBarSetting-Count"], u"2");
  auto edited = Stored(0);
  EXPECT_EQ(search::DictionaryText(edited.Get(), u"Guid"), u"{A}");
  EXPECT_EQ(search::DictionaryText(edited.Get(), u"ActionName"), u"A");
  EXPECT_EQ(search::DictionaryText(edited.Get(), u"Name"), u"New");
  EXPECT_EQ(search::DictionaryText(edited.Get(), u"Icon"), u"a.ico");
  // The stored "false" survives the edit; "true" is what a new engine gets.
  EXPECT_EQ(search::DictionaryText(edited.Get(), u"SmartSearch"), u"false");
  EXPECT_EQ(search::DictionaryText(edited.Get(), u"Order"), u"1");
}

TEST_F(SearchEngineDialogTest, ABuiltInEngineLetsOnlyItsShortcutChange) {
  pending.values[u"SearchBarSetting-Count"] = u"1";
  // Embed set to "true" is what marks an engine as built in.
  Store(0, u"{\"Guid\":\"{A}\",\"Name\":\"Web\",\"Embed\":\"true\",\"Encode\":\"256\",\"Method\":\"1\"}");
  SearchEngineDialog dialog(pending, u"{A}");
  HWND window = Open(dialog);
  ASSERT_TRUE(window);
  EXPECT_TRUE(dialog.IsBuiltIn());
  for (int id : {SearchEngineDialog::kNameEdit, SearchEngineDialog::kRequestEdit, SearchEngineDialog::kEncodeList,
                 SearchEngineDialog::kMethodList})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, id))) << id;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, SearchEngineDialog::kShortcutEdit)));
  // Encoding 256 is the third entry of its list, so index 2. The disabled lists still show the
  // engine's stored values.
  EXPECT_EQ(SendDlgItemMessageW(window, SearchEngineDialog::kEncodeList, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendDlgItemMessageW(window, SearchEngineDialog::kMethodList, CB_GETCURSEL, 0, 0), 1);
  // Cancelling leaves the result empty, which sets it apart from a successful Ok.
  EXPECT_TRUE(dialog.Cancel(window));
  EXPECT_TRUE(dialog.Result().empty());
}

}  // namespace
