// The bookmark settings dialog and its individual settings dialog, driven through scripted
// dialogs: the settings text as the controls show and write it, and the JSON handed back.
#include "BookmarkDialogRequests.h"
#include "BookmarkPropertyExDialog.h"
#include "BookmarkTestSupport.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace {

using namespace bookmark_dialogs;
using Dialog = IndividualSettingsDialog;

// The dialogs look up the core's services (the translations); these tests give them the test's.
class IndividualSettingsTest : public bookmark_testing::StoreFixture {
 protected:
  // Scripts are queued here before the modal call that uses them, because DoModal does not return
  // until its dialog has closed. Nested dialogs take the scripts in queue order.
  tw::testing::ScriptedBoxes boxes;
};
using BookmarkPropertyDialogTest = IndividualSettingsTest;

// Nothing is edited before OK, so each result is just what the controls made of the text. An
// interval of 45 comes back as 60, 30 stays, and 301 is dropped. "Red" does not match the
// lower-case colour and becomes gray. An empty "javascript:" means off, while a missing one means
// on. The unknown zz:x survives, but note:a:b and the empty value do not.
TEST_F(IndividualSettingsTest, WhatTheControlsCannotShowIsWrittenBackAsShownAndUnknownKeysStay) {
  const struct {
    const char16_t* text;
    bool folder;
    // Keys come out in alphabetical order. The colour, image, javascript and plugin entries are
    // written even when the input lacks them, and the colour also for a non-folder.
    const char16_t* written;
  } cases[] = {
      {u"javascript:off, autorefresh : 45", false, u"autorefresh:60,foldercolor:gray,image:on,javascript:off,plugin:on"},
      {u"foldercolor:Red", true, u"foldercolor:gray,image:on,javascript:on,plugin:on"},
      {u"javascript:", false, u"foldercolor:gray,image:on,javascript:off,plugin:on"},
      {u"note:a:b,zz:x,autorefresh:301,empty:", false, u"foldercolor:gray,image:on,javascript:on,plugin:on,zz:x"},
      {u"foldercolor:red,tabprotect:on,autorefresh:30", true,
       u"autorefresh:30,foldercolor:red,image:on,javascript:on,plugin:on,tabprotect:on"},
  };
  for (const auto& c : cases) {
    Dialog dialog(true, c.text, c.folder);
    boxes.Press(IDOK);
    ASSERT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_TRUE(dialog.Enabled());
    EXPECT_EQ(BuildIndividualText(dialog.Settings()), c.written) << tw::Utf16ToUtf8(c.text);
  }
}

TEST_F(IndividualSettingsTest, WithoutSettingsEverythingIsOffAndTheColourOnlyForFolders) {
  for (bool folder : {false, true}) {
    std::vector<bool> enabled;
    // Starts as true so that the check below fails if the script never runs.
    bool checked = true;
    boxes.Do([&](const tw::ModalBoxInfo& box) {
      checked = IsDlgButtonChecked(box.box, Dialog::kEnabled) == BST_CHECKED;
      for (int id : {Dialog::kJavaScript, Dialog::kRefresh, Dialog::kFolderColor}) enabled.push_back(IsWindowEnabled(GetDlgItem(box.box, id)));
      // The click is sent, not posted, so the dialog has already reacted when the controls are
      // read again.
      SendDlgItemMessageW(box.box, Dialog::kEnabled, BM_CLICK, 0, 0);
      for (int id : {Dialog::kJavaScript, Dialog::kRefresh, Dialog::kFolderColor}) enabled.push_back(IsWindowEnabled(GetDlgItem(box.box, id)));
      // Posted, so the dialog handles it from its message loop after this script has returned.
      PostMessageW(box.box, WM_COMMAND, IDCANCEL, 0);
    });
    Dialog dialog(false, u"", folder);
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    EXPECT_FALSE(checked);
    // The first three values are from before the click, the last three from after it. For a
    // non-folder the final one stays false.
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, true, true, folder})) << folder;
  }
}

TEST_F(BookmarkPropertyDialogTest, OkHandsBackTheInputWithTheEditedFieldsAndCancelNothing) {
  const std::u16string input = uR"({"id":"{B}","name":"Old","uri":"https://a.example/","type":"item","permanent":0})";
  // A marker value that shows whether cancelling writes to the output.
  std::u16string result = u"<none>";
  boxes.Press(IDCANCEL);
  EXPECT_FALSE(OpenBookmarkPropertyDialog(input, nullptr, result));
  EXPECT_EQ(result, u"<none>");

  bool addressEnabled = false;
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    addressEnabled = IsWindowEnabled(GetDlgItem(box.box, BookmarkPropertyExDialog::kAddress));
    SetDlgItemTextW(box.box, BookmarkPropertyExDialog::kName, u"New");
    PostMessageW(box.box, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(OpenBookmarkPropertyDialog(input, nullptr, result));
  EXPECT_TRUE(addressEnabled);
  // The address is matched only up to its colon, so the check does not depend on how the JSON
  // writes slashes.
  for (const char16_t* part : {u"\"name\":\"New\"", u"\"id\":\"{B}\"", u"\"uri\":\"https:"})
    EXPECT_NE(result.find(part), std::u16string::npos) << tw::Utf16ToUtf8(result);
  // Fields the input lacked are not added as empty ones.
  for (const char16_t* absent : {u"\"comment\"", u"\"individual\""})
    EXPECT_EQ(result.find(absent), std::u16string::npos) << tw::Utf16ToUtf8(result);
}

TEST_F(BookmarkPropertyDialogTest, SwitchingSettingsOffEmptiesThemAndAPermanentFolderKeepsItsAddressAndSettings) {
  std::u16string result;
  // The outer dialog opens the settings; these are switched off there, then both close.
  boxes.Do([](const tw::ModalBoxInfo& box) { PostMessageW(box.box, WM_COMMAND, BookmarkPropertyExDialog::kIndividual, 0); });
  boxes.Do([](const tw::ModalBoxInfo& box) {
    // The input has settings, so the box starts checked and one click clears it.
    SendDlgItemMessageW(box.box, Dialog::kEnabled, BM_CLICK, 0, 0);
    PostMessageW(box.box, WM_COMMAND, IDOK, 0);
    // The outer dialog owns this one. Its OK is posted second, so the inner dialog closes first
    // and its emptied settings are there when the outer one builds the result.
    PostMessageW(GetWindow(box.box, GW_OWNER), WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(OpenBookmarkPropertyDialog(uR"({"name":"f","type":"folder","individual":"javascript:off","comment":"c"})",
                                         nullptr, result));
  // The key stays with an empty value instead of disappearing.
  EXPECT_NE(result.find(u"\"individual\":\"\""), std::u16string::npos) << tw::Utf16ToUtf8(result);
  EXPECT_NE(result.find(u"\"comment\":\"c\""), std::u16string::npos) << tw::Utf16ToUtf8(result);

  std::vector<bool> enabled;
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    for (int id : {BookmarkPropertyExDialog::kAddress, BookmarkPropertyExDialog::kIndividual})
      enabled.push_back(IsWindowEnabled(GetDlgItem(box.box, id)));
    PostMessageW(box.box, WM_COMMAND, IDCANCEL, 0);
  });
  OpenBookmarkPropertyDialog(uR"({"name":"bar","type":"folder","permanent":1})", nullptr, result);
  // Comparing the whole vector also proves that the script ran, since an empty one would not
  // match.
  EXPECT_EQ(enabled, (std::vector<bool>{false, false}));
}

}  // namespace
