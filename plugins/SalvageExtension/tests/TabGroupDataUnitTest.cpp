/*
 * Checks how the JSON text of a session file becomes a model of tab groups and tabs. Build parses
 * the text and creates the model, and Describe flattens it into one line that a table of cases can
 * compare. The last test covers indexes outside a list.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/TabGroupDataUnit.h"
#include "platform/utf16.h"

namespace {

// The model as one line: "colour:title{group-id}[title|uri|tab-id|favicon,...]" per group, or
// "none" for no model.
std::string Describe(ITabManager* manager) {
  // A missing model must read differently from a model without groups, which gives an empty text.
  if (!manager) return "none";
  std::u16string text;
  for (INT g = 0; g < manager->GetCount(); ++g) {
    ComPtr<ITabGroup> group = manager->GetItem(g);
    if (!text.empty()) text += u' ';
    text += tw::Utf8ToUtf16(std::to_string(group->GetColorIndex())) + u":" + group->GetTitle() + u"{" +
            group->GetGroupId() + u"}[";
    for (INT t = 0; t < group->GetCount(); ++t) {
      ComPtr<ITab> tab = group->GetItem(t);
      if (t) text += u',';
      text += tab->GetTitle() + u"|" + tab->GetURI() + u"|" + tab->GetTabId() + u"|" + tab->GetFaviconURI();
    }
    text += u"]";
  }
  return tw::Utf16ToUtf8(text);
}

ComPtr<ITabManager> Build(const char* json, ITabItemLang* lang) {
  ComPtr<IJSONValue> value = TJSONParser::ParseJSONText(tw::Utf8ToUtf16(json));
  return TTabItemFactory::CreateTabManager(value.Get(), lang, 0);
}

TEST(TabGroupDataUnit, ASessionFileReadsAsItsGroupsAndTabsAndAnythingElseGivesNoModel) {
  // A group's colour is its position in the array: in [a, 7, c] the number makes no group but
  // still counts, so c gets colour 2. Within a section a stray string becomes an empty tab,
  // printed as |||, while an entry of sections that is no array is dropped with its content. The
  // tabs of all sections run together in one list.
  const struct {
    const char* what;
    const char* json;
    const char* model;
  } cases[] = {
      {"a root array", R"([{"TabManager":[]}])", "none"},
      {"TabManager an object", R"({"TabManager":{"title":"a"}})", "none"},
      {"no TabManager", R"({"active-tab":"x"})", "none"},
      {"no groups", R"({"TabManager":[]})", ""},
      {"a number among the groups keeps its place",
       R"({"TabManager":[{"title":"a"},7,{"title":"c"}]})", "0:a{}[] 2:c{}[]"},
      {"the default group", R"({"TabManager":[{"title":"{default}"},{"title":"{Default}"}]})",
       "0:Group{}[] 1:{Default}{}[]"},
      {"sections in file order",
       R"({"TabManager":[{"title":"g","group-id":"G1","sections":[[{"title":"1"},{"title":"2"}],
          [{"title":"3"},{"title":"4"},{"title":"5","uri":"http://e.example/","tab-id":"{T5}","favicon-uri":"http://e.example/i.png"}]]}]})",
       "0:g{G1}[1|||,2|||,3|||,4|||,5|http://e.example/|{T5}|http://e.example/i.png]"},
      {"a string among the tabs is an empty tab, a section that is no array is skipped",
       R"({"TabManager":[{"sections":[[{"title":"a","uri":"u"},"stray",{"title":"b"}],"lost",{"title":"c"}]}]})",
       "0:{}[a|u||,|||,b|||]"},
      {"no sections", R"({"TabManager":[{"title":"empty","private":true}]})", "0:empty{}[]"},
      {"members of other types read as empty",
       R"({"TabManager":[{"title":5,"group-id":null,"sections":[[{"title":[],"uri":true}]]}]})", "0:{}[|||]"},
  };
  auto lang = TTabItemLangImpl::Make();
  // This text replaces the title "{default}" exactly as written; "{Default}" is kept as an
  // ordinary title.
  lang->SetDEFAULT_TAB_TITLE(u"Group");
  for (const auto& c : cases) EXPECT_EQ(Describe(Build(c.json, lang.Get()).Get()), c.model) << c.what;
}

TEST(TabGroupDataUnit, WithoutItemTextsTheDefaultGroupKeepsItsStoredTitle) {
  EXPECT_EQ(Describe(Build(R"({"TabManager":[{"title":"{default}"}]})", nullptr).Get()), "0:{default}{}[]");
}

TEST(TabGroupDataUnit, ListsAnswerNothingOutsideTheirItems) {
  auto manager = Build(R"({"TabManager":[{"sections":[[{"title":"a"}]]}]})", nullptr);
  ASSERT_TRUE(manager);
  EXPECT_FALSE(manager->GetItem(-1));
  EXPECT_FALSE(manager->GetItem(1));
  ComPtr<ITabGroup> group = manager->GetItem(0);
  EXPECT_FALSE(group->GetItem(1));
  // The list has one tab, so index 1 is just past its end. Setting there neither appends nor
  // fails, and the count stays 1.
  group->SetItem(1, group->GetItem(0).Get());
  EXPECT_EQ(group->GetCount(), 1);
}

}  // namespace
