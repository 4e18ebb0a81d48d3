// The label panel's tool bars through the real tool bar manager: the open-with-group button and
// the sub-panel's bar.
#include <gtest/gtest.h>

#include <string>

#include "LabelCommands.h"
#include "LabelPanelState.h"
#include "LabelTrees.h"
#include "ToolBarTestSupport.h"

namespace {

using toolbar::BasicToolBarManager;

class QuietHost final : public panel_labels::LabelPanelHost {
 public:
  int GetDisplayMode() override { return 3; }
  int GetLayoutType() override { return 101; }
  void SetLayoutType(int) override {}
  bool IsShown() override { return true; }
  void SetShown(bool) override {}
  void SetLayoutDirty() override {}
  std::u16string ActiveTabGuid() override { return {}; }
  std::u16string ActivePageType() override { return {}; }
  std::u16string HostWindowId() override { return {}; }
  std::u16string DropEffectWord() override { return u"move"; }
  bool IsSortApplied() override { return false; }
  std::u16string GetProductType() override { return {}; }
  void SetElementSource(const std::u16string&, const std::u16string&, const std::u16string&) override {}
  void SetElementHold(const std::u16string&, const std::u16string&, bool) override {}
  bool IsElementHold(const std::u16string&, const std::u16string&) override { return false; }
};

class OpenWithGroupButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = BasicToolBarManager::Create();
    services_.plugins.Add("BasicToolBarManager", static_cast<YzIBasicToolBarManager*>(manager_.Get()));
    ASSERT_EQ(manager_->RegisterToolBar(
                  u"BookmarkToolBarNoSync",
                  services_.Parse(u"<bar><button id='OpenWithGroup' text='Open' enabled='false'/></bar>").Get()),
              S_OK);
  }
  void TearDown() override {
    services_.widgets->Unregister(u"BookmarkToolBarNoSync");
    services_.widgets->Unregister(u"SidePanelToolbar");
    services_.plugins.Remove("BasicToolBarManager");
  }
  ComPtr<YzIXmlElement> Button() {
    ComPtr<YzIXmlDocument> document;
    EXPECT_EQ(manager_->GetToolBarDocument(u"BookmarkToolBarNoSync", document.Put()), S_OK);
    ComPtr<YzIXmlElement> button;
    if (document) document->FindElementById(u"OpenWithGroup", button.Put());
    return button;
  }

  ToolBarServices services_;
  ComPtr<BasicToolBarManager> manager_;
  QuietHost host_;
};

TEST_F(OpenWithGroupButtonTest, ASelectedFolderEnablesTheButtonWithItsOpenCommandAndDisablingDropsIt) {
  panel_labels::LabelPanelState state(host_);
  state.bookmarkTree.SelectRow(u"BookmarkTree-{F0000000-0000-0000-0000-000000000001}");
  panel_labels::UpdateOpenWithGroupButton(state, true, true);
  EXPECT_EQ(Attr(Button().Get(), u"enabled"), u"true");
  EXPECT_EQ(Attr(Button().Get(), u"mouse-up"),
            u"BookmarkBar.OpenAll({'item-id':'{F0000000-0000-0000-0000-000000000001}','type':'rss'})");
  panel_labels::UpdateOpenWithGroupButton(state, false, false);
  EXPECT_EQ(Attr(Button().Get(), u"enabled"), u"false");
  EXPECT_EQ(Attr(Button().Get(), u"mouse-up"), u"<none>");
}

TEST_F(OpenWithGroupButtonTest, EachSubPanelBuildGivesTheManagerANewBarDocument) {
  panel_labels::LabelPanelState state(host_);
  state.subPanelLabelId = u"{A0000000-0000-0000-0000-00000000000A}";
  auto build = [&] {
    ComPtr<YzIXmlDocument> layout = services_.Parse(u"<layout/>");
    ComPtr<YzIXmlElement> root;
    layout->GetRoot(root.Put());
    panel_labels::BuildSubPanelToolbar(state, root.Get());
    ComPtr<YzIXmlDocument> bar;
    EXPECT_EQ(manager_->GetToolBarDocument(u"SidePanelToolbar", bar.Put()), S_OK);
    return bar;
  };
  ComPtr<YzIXmlDocument> first = build();
  ASSERT_TRUE(first);
  ComPtr<YzIXmlElement> root;
  first->GetRoot(root.Put());
  INT count = 0;
  root->GetChildCount(&count);
  EXPECT_EQ(count, 4);
  // Without a store the label holds nothing to open.
  ComPtr<YzIXmlElement> openAll;
  root->GetChild(0, openAll.Put());
  EXPECT_EQ(Attr(openAll.Get(), u"enabled"), u"false");
  state.subPanelLabelId = u"{FFFFFFFF-0000-0000-3000-000000000001}";
  ComPtr<YzIXmlDocument> second = build();
  EXPECT_NE(second.Get(), first.Get());
  ComPtr<YzIXmlElement> emptied;
  second->GetRoot(emptied.Put());
  count = -1;
  emptied->GetChildCount(&count);
  EXPECT_EQ(count, 0);
}

}  // namespace
