#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "KernelPeer.h"
#include "platform/kernel.h"
#include "platform/root.h"

namespace {

using tw::testing::StartKernelPeer;

std::u16string AtomName(ATOM atom, int size = 256) {
  std::u16string buffer(size_t(size), u'\0');
  const UINT n = GlobalGetAtomNameW(atom, buffer.data(), size);
  buffer.resize(n);
  return buffer;
}

TEST(KernelAtom, AnAtomAddedByAnotherProcessIsFoundAndNamedHereAndTheTableIsOwnerOnly) {
  // The table lives as long as some process of the root runs: this one does throughout, as the
  // browser does while a helper it started answers through atoms.
  EXPECT_EQ(GlobalFindAtomW(u"not.added"), 0);
  tw::testing::ChildProcess peer = StartKernelPeer(u"atom-add Result.IsDefaultBrowser.Ombrix");
  ASSERT_TRUE(peer.started());
  ASSERT_EQ(peer.Wait(), 0);
  const ATOM atom = GlobalFindAtomW(u"result.isdefaultbrowser.ombrix");
  ASSERT_GE(atom, 0xC000);
  EXPECT_EQ(AtomName(atom), u"Result.IsDefaultBrowser.Ombrix");  // the first spelling stays

  struct stat st {};
  ASSERT_EQ(::stat((tw::PlatformRuntimeFolder("") + "/global-atoms").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(KernelAtom, EachAddCountsAndTheAtomGoesWithItsLastDelete) {
  const ATOM first = GlobalAddAtomW(u"AppPath");
  ASSERT_NE(first, 0);
  EXPECT_EQ(GlobalAddAtomW(u"APPPATH"), first);
  EXPECT_NE(GlobalAddAtomW(u"ProgID"), first);
  EXPECT_EQ(GlobalDeleteAtom(first), 0);
  EXPECT_EQ(GlobalFindAtomW(u"AppPath"), first);
  EXPECT_EQ(GlobalDeleteAtom(first), 0);
  SetLastError(0);
  EXPECT_EQ(GlobalFindAtomW(u"AppPath"), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GlobalDeleteAtom(first), first);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(AtomName(first), u"");
  // The freed atom is the next one handed out.
  EXPECT_EQ(GlobalAddAtomW(u"Company"), first);
}

TEST(KernelAtom, BadNamesAndShortBuffers) {
  const std::u16string longest(255, u'x');
  const std::u16string tooLong(256, u'x');
  const struct {
    const char16_t* name;
    bool accepted;
  } cases[] = {{longest.c_str(), true}, {tooLong.c_str(), false}, {u"", false}, {nullptr, false}};
  for (const auto& c : cases) {
    SetLastError(0);
    const ATOM atom = GlobalAddAtomW(c.name);
    EXPECT_EQ(atom != 0, c.accepted) << (c.name ? std::char_traits<char16_t>::length(c.name) : 0);
    if (!c.accepted) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
  }
  const ATOM atom = GlobalAddAtomW(u"Description");
  EXPECT_EQ(AtomName(atom, 5), u"Desc");
  EXPECT_EQ(AtomName(atom, 1), u"");
}

}  // namespace
