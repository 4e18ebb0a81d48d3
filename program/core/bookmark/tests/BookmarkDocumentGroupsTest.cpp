// Label groups inside label groups: the document keeps them, and their labels, through a read
// and a write.
#include "BookmarkTestSupport.h"

namespace {

using namespace bookmark;
using namespace bookmark_testing;

constexpr char16_t kOuter[] = u"{6B1E3C2A-0000-4000-8000-000000000040}";
constexpr char16_t kInner[] = u"{6B1E3C2A-0000-4000-8000-000000000041}";
constexpr char16_t kLabel[] = u"{6B1E3C2A-0000-4000-8000-000000000042}";
constexpr char16_t kBookmark[] = u"{6B1E3C2A-0000-4000-8000-000000000043}";

// The inner group is reached by id and then checked from both sides: its parent is the outer
// group, and its one child is the label.
TEST(BookmarkDocumentGroupsTest, AGroupInsideAGroupIsWrittenWithItsLabelsAndReadBackInPlace) {
  const std::string golden = DataFile("nested_group/favorite3.json");
  // Starts as a failure, so the S_OK checked below can only come from the read.
  HRESULT result = E_FAIL;
  auto tree = TreeOf(golden, &result);
  ASSERT_EQ(result, S_OK);
  const BookmarkTreeItem* inner = tree->Find(kInner);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(inner->parent, nullptr);
  EXPECT_EQ(inner->parent->id, kOuter);
  EXPECT_EQ(ChildIds(inner), (std::vector<std::u16string>{kLabel}));
  EXPECT_EQ(tree->Find(kLabel)->parent, inner);
  EXPECT_EQ(tree->Find(kBookmark)->labels, (std::vector<BookmarkTreeItem*>{tree->Find(kLabel)}));
  // Whole bytes are compared, so the data file must keep the writer's own layout; a change in
  // spacing or member order alone fails here.
  EXPECT_EQ(Written(*tree), golden);
}

}  // namespace
