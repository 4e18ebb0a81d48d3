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

// A table over shared defaults reads them until it stores its own value, which leaves the
// defaults and the other tables as they were; its keys come in the order a copy of the
// defaults gave: theirs first, each with the table's own value in place, then the others.
TEST(TabPropertiesTest, ATableReadsTheSharedDefaultsUntilItStoresItsOwn) {
  TabProperties defaults;
  defaults.Set(u"uri", tab::TextVariant(u"default uri"));
  defaults.Set(u"z-order", tab::TextVariant(u"-1"));
  TabProperties table(&defaults, 4), other(&defaults, 4);
  EXPECT_EQ(TextAt(table, u"uri"), u"default uri");
  table.Set(u"title", tab::TextVariant(u"own title"));
  table.Set(std::u16string(u"z-order"), tab::TextVariant(u"3"));
  table.Set(u"x-plugin-key", tab::TextVariant(u"plug-in"));
  EXPECT_EQ(TextAt(table, u"z-order"), u"3");
  EXPECT_EQ(TextAt(defaults, u"z-order"), u"-1");
  EXPECT_EQ(TextAt(other, u"z-order"), u"-1");
  EXPECT_EQ(TextAt(other, u"title"), u"<none>");
  std::u16string order;
  table.ForEach([&](std::u16string_view key, const VariantPtr& value) {
    order += std::u16string(key) + u"=" + tab::ValueText(value.Get()) + u";";
  });
  EXPECT_EQ(order, u"uri=default uri;z-order=3;title=own title;x-plugin-key=plug-in;");
  EXPECT_EQ(table.Size(), 4u);
  EXPECT_EQ(other.Size(), 2u);
  TabProperties copy(table, 8);
  EXPECT_EQ(TextAt(copy, u"uri"), u"default uri");
  EXPECT_EQ(TextAt(copy, u"z-order"), u"3");
}

}  // namespace
