#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TabModelSupport.h"
#include "TabProperties.h"

namespace {

using tab::TabProperties;

std::u16string TextAt(const TabProperties& table, std::u16string_view key) {
  const VariantPtr* held = table.Find(key);
  return held ? tab::ValueText(held->Get()) : u"<none>";
}

// Names a tab always has and names only a caller knows: the table keeps each, replaces a
// value in place and tells apart keys that share a beginning or a length.
TEST(TabPropertiesTest, StoresReplacesAndFindsEachKeyAlone) {
  TabProperties table;
  const std::u16string keys[] = {u"uri", u"url", u"ur", u"uri2", u"title", u"x-plugin-key", u""};
  for (const auto& key : keys) table.Set(key, tab::TextVariant(u"first " + key));
  table.Set(u"uri", tab::TextVariant(u"second"));
  table.Set(u"x-plugin-key", tab::TextVariant(u"second plug-in"));
  EXPECT_EQ(table.Size(), std::size(keys));
  EXPECT_EQ(TextAt(table, u"uri"), u"second");
  EXPECT_EQ(TextAt(table, u"x-plugin-key"), u"second plug-in");
  EXPECT_EQ(TextAt(table, u"url"), u"first url");
  EXPECT_EQ(TextAt(table, u"ur"), u"first ur");
  EXPECT_EQ(TextAt(table, u""), u"first ");
  EXPECT_EQ(TextAt(table, u"u"), u"<none>");
  EXPECT_EQ(TextAt(table, u"x-plugin-keys"), u"<none>");
}

// A key the caller made is copied: it outlives the caller's text, and a copy of the table
// outlives the table it came from.
TEST(TabPropertiesTest, KeysOutliveTheirSourceAndTheTableCopiedFrom) {
  auto source = std::make_unique<TabProperties>();
  {
    std::u16string made = u"made-at-run-time-" + std::u16string(40, u'k');
    source->Set(made, tab::TextVariant(u"made"));
    source->Set(std::u16string(u"title"), tab::TextVariant(u"fixed"));
    made.assign(made.size(), u'z');
  }
  TabProperties copy(*source, 24);
  TabProperties assigned;
  assigned = *source;
  source.reset();
  const std::u16string key = u"made-at-run-time-" + std::u16string(40, u'k');
  for (const TabProperties* table : {&copy, &assigned}) {
    EXPECT_EQ(TextAt(*table, key), u"made");
    EXPECT_EQ(TextAt(*table, u"title"), u"fixed");
  }
  copy.Set(key, tab::TextVariant(u"changed"));
  EXPECT_EQ(TextAt(assigned, key), u"made");
}

}  // namespace
