// The editor's folder history: the 30 folders opened last, Back and Forward through them, the
// forward ones dropped by a new folder, and a deleted folder's entries gone.
#include <gtest/gtest.h>

#include <string>

#include "editor/BookmarkEditorUndo.h"

namespace {

std::u16string Id(int n) { return u"{F" + std::u16string(1, char16_t(u'A' + n / 26)) + std::u16string(1, char16_t(u'A' + n % 26)) + u"}"; }

TEST(BookmarkEditorHistoryTest, ThirtyNewestFoldersAreKeptAndBackReachesTheOldestKept) {
  TOpenFolderHistory history;
  for (int i = 0; i < 31; ++i) history.Push(Id(i));
  ASSERT_EQ(history.Ids().size(), 30u);
  EXPECT_EQ(history.Ids().front(), Id(1));
  EXPECT_FALSE(history.CanGoForward());
  std::u16string reached;
  while (history.CanGoBack()) reached = *history.Move(-1);
  EXPECT_EQ(reached, Id(1));
  EXPECT_FALSE(history.Move(-1));
  EXPECT_EQ(history.Position(), 0);
}

TEST(BookmarkEditorHistoryTest, OpeningAFolderAfterGoingBackDropsTheForwardOnes) {
  TOpenFolderHistory history;
  for (int i = 0; i < 5; ++i) history.Push(Id(i));
  history.Move(-1);
  history.Move(-1);
  EXPECT_TRUE(history.CanGoForward());
  history.Push(Id(9));
  EXPECT_EQ(history.Ids(), (std::vector<std::u16string>{Id(0), Id(1), Id(2), Id(9)}));
  EXPECT_FALSE(history.CanGoForward());
  // While a move selects its folder, nothing is added.
  history.Stopped = true;
  history.Push(Id(7));
  EXPECT_EQ(history.Ids().size(), 4u);
}

TEST(BookmarkEditorHistoryTest, ADeletedFoldersEntriesGoAndThePositionKeepsToItsEntry) {
  TOpenFolderHistory history;
  for (int i : {1, 2, 1, 3, 4}) history.Push(Id(i));
  history.Move(-1);  // at Id(3)
  history.Remove(Id(1));
  EXPECT_EQ(history.Ids(), (std::vector<std::u16string>{Id(2), Id(3), Id(4)}));
  EXPECT_EQ(history.Ids()[std::size_t(history.Position())], Id(3));
  EXPECT_EQ(history.Move(-1), Id(2));
}

TEST(BookmarkEditorUndoListTest, AStepThatChangedNothingDropsItsSnapshotAndAnEmptyDocumentKeepsNone) {
  TUndoList list;
  TUndoItem item;
  item.JSONText = u"{}";
  list.BeginEdit(item);
  EXPECT_FALSE(list.EndEdit(false));
  EXPECT_EQ(list.Count(), 0u);
  list.BeginEdit(TUndoItem{});
  EXPECT_EQ(list.Count(), 0u);
  // The ids of a snapshot match without regard to case.
  item.SelectedItemList.Add(u"{ab}");
  list.BeginEdit(item);
  EXPECT_TRUE(list.EndEdit(true));
  auto taken = list.Take();
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->SelectedItemList.Contains(u"{AB}"));
  EXPECT_FALSE(list.Take());
}

}  // namespace
