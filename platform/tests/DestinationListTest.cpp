/*
 * Builds jump lists through the COM destination list and reads the outcome back with
 * tw::CommittedJumpList. Helpers make shell links and gather them in a collection, which
 * AppendCategory and AddUserTasks take as an IObjectArray. A session runs from SetAppID and
 * BeginList through the appends to CommitList, and calls made outside it answer E_UNEXPECTED.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/shell/destinationlist.h"
#include "platform/shell/shelllink.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

// Must be declared before the interface references of a test: locals are destroyed in reverse
// order, so each Release then runs before CoUninitialize.
struct ComApartment {
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() { CoUninitialize(); }
};

// Answers an empty reference when creation fails, which ASSERT_TRUE(list) in the first test
// catches. On success Adopt takes over the reference that CoCreateInstance has already counted.
template <class T>
tw::ComRef<T> Create(REFCLSID clsid) {
  T* out = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, tw::InterfaceIdOf<T>(),
                              reinterpret_cast<void**>(&out))))
    return {};
  return tw::ComRef<T>::Adopt(out);
}

tw::ComRef<IShellLinkW> Link(const char16_t* arguments, const char16_t* title) {
  auto link = Create<IShellLinkW>(CLSID_ShellLink);
  link->SetPath(u"/opt/tarnwick/tarnwick");
  link->SetArguments(arguments);
  // IShellLinkW has no setter for a title, so it goes in as PKEY_Title through the property store
  // of the same object.
  IPropertyStore* store = nullptr;
  link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store));
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  // The value only borrows the caller's string. PropVariantClear must not be called on it, since
  // that would free the string.
  value.pwszVal = const_cast<LPWSTR>(title);
  store->SetValue(PKEY_Title, value);
  store->Commit();
  store->Release();
  return link;
}

// Adds the links in argument order, the order in which a committed category is checked later. With
// no arguments it yields an empty array.
template <class... Links>
tw::ComRef<IObjectArray> Collection(Links&&... links) {
  auto collection = Create<IObjectCollection>(CLSID_EnumerableObjectCollection);
  (collection->AddObject(links.Get()), ...);
  IObjectArray* array = nullptr;
  collection->QueryInterface(tw::InterfaceIdOf<IObjectArray>(), reinterpret_cast<void**>(&array));
  return tw::ComRef<IObjectArray>::Adopt(array);
}

TEST(DestinationList, ACommittedListKeepsItsCategoriesInOrderAndItsTasks) {
  tw::testing::ScopedPlatformRoot root;
  ComApartment com;
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->SetAppID(u"Ombrix.Tarnwick"), S_OK);
  UINT slots = 0;
  IObjectArray* removed = nullptr;
  ASSERT_EQ(list->BeginList(&slots, tw::InterfaceIdOf<IObjectArray>(), reinterpret_cast<void**>(&removed)), S_OK);
  EXPECT_EQ(slots, 10u);
  // Starts at 1 so that the zero expected below has to come from GetCount.
  UINT removedCount = 1;
  ASSERT_EQ(removed->GetCount(&removedCount), S_OK);
  EXPECT_EQ(removedCount, 0u);
  removed->Release();
  // A session is already open, so a second BeginList is refused. The array in `removed` was
  // released above and is not used again.
  EXPECT_EQ(list->BeginList(&slots, tw::InterfaceIdOf<IObjectArray>(), reinterpret_cast<void**>(&removed)),
            E_UNEXPECTED);

  ASSERT_EQ(list->AppendCategory(u"Often", Collection(Link(u"\"https://a.example/\"", u"A")).Get()), S_OK);
  ASSERT_EQ(list->AppendCategory(u"Closed", Collection(Link(u"\"https://b.example/\"", u"B"),
                                                        Link(u"\"https://c.example/\"", u"C"))
                                                .Get()),
            S_OK);
  ASSERT_EQ(list->AddUserTasks(Collection(Link(u"/fullscreen", u"Full screen")).Get()), S_OK);
  EXPECT_FALSE(tw::CommittedJumpList(u"Ombrix.Tarnwick"));  // nothing shows before the commit
  ASSERT_EQ(list->CommitList(), S_OK);

  auto committed = tw::CommittedJumpList(u"Ombrix.Tarnwick");
  ASSERT_TRUE(committed);
  ASSERT_EQ(committed->categories.size(), 2u);
  EXPECT_EQ(committed->categories[0].title, u"Often");
  ASSERT_EQ(committed->categories[1].links.size(), 2u);
  EXPECT_EQ(committed->categories[1].links[1].arguments, u"\"https://c.example/\"");
  EXPECT_EQ(committed->categories[1].links[1].title, u"C");
  EXPECT_EQ(committed->categories[1].links[1].path, u"/opt/tarnwick/tarnwick");
  ASSERT_EQ(committed->tasks.size(), 1u);
  EXPECT_EQ(committed->tasks[0].title, u"Full screen");

  ASSERT_EQ(list->DeleteList(u"Ombrix.Tarnwick"), S_OK);
  EXPECT_FALSE(tw::CommittedJumpList(u"Ombrix.Tarnwick"));
}

TEST(DestinationList, ACategoryHoldingADestinationTheUserRemovedIsRefused) {
  tw::testing::ScopedPlatformRoot root;
  ComApartment com;
  // Differs from the link appended below only in the case of the scheme and host. That link is
  // still refused, so the comparison ignores case there.
  tw::SetRemovedJumpListDestinations(u"Ombrix.Tarnwick", {{u"/opt/tarnwick/tarnwick", u"\"HTTPS://A.example/\""}});
  tw::SetJumpListSlotCount(3);
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList);
  ASSERT_EQ(list->SetAppID(u"Ombrix.Tarnwick"), S_OK);
  UINT slots = 0;
  IObjectArray* removed = nullptr;
  ASSERT_EQ(list->BeginList(&slots, tw::InterfaceIdOf<IObjectArray>(), reinterpret_cast<void**>(&removed)), S_OK);
  EXPECT_EQ(slots, 3u);
  auto removedList = tw::ComRef<IObjectArray>::Adopt(removed);
  IShellLinkW* gone = nullptr;
  ASSERT_EQ(removedList->GetAt(0, IID_IShellLinkW, reinterpret_cast<void**>(&gone)), S_OK);
  WCHAR arguments[260] = {};
  gone->GetArguments(arguments, 260);
  gone->Release();
  EXPECT_EQ(std::u16string(arguments), u"\"HTTPS://A.example/\"");

  EXPECT_EQ(list->AppendCategory(u"Often", Collection(Link(u"\"https://a.example/\"", u"A")).Get()), E_INVALIDARG);
  // The refusal does not end the session: the same title is accepted with another link.
  EXPECT_EQ(list->AppendCategory(u"Often", Collection(Link(u"\"https://b.example/\"", u"B")).Get()), S_OK);
  ASSERT_EQ(list->CommitList(), S_OK);
  // The refused session leaves the removed list for the next one.
  ASSERT_EQ(list->BeginList(&slots, tw::InterfaceIdOf<IObjectArray>(), reinterpret_cast<void**>(&removed)), S_OK);
  UINT count = 0;
  removed->GetCount(&count);
  removed->Release();
  EXPECT_EQ(count, 1u);
  // This session had no refused append, so its commit empties the removed list and the count goes
  // from 1 to 0.
  ASSERT_EQ(list->CommitList(), S_OK);
  ASSERT_EQ(list->GetRemovedDestinations(tw::InterfaceIdOf<IObjectArray>(), reinterpret_cast<void**>(&removed)), S_OK);
  removed->GetCount(&count);
  removed->Release();
  EXPECT_EQ(count, 0u);
}

TEST(DestinationList, CallsOutOfOrderAndBadApplicationIdsAreRefused) {
  tw::testing::ScopedPlatformRoot root;
  ComApartment com;
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList);
  EXPECT_EQ(list->SetAppID(u""), E_INVALIDARG);
  // An application id may have 128 characters; this one has 129.
  EXPECT_EQ(list->SetAppID(std::u16string(129, u'a').c_str()), E_INVALIDARG);
  // BeginList has not been called, so these three calls have no session to act on.
  EXPECT_EQ(list->AppendCategory(u"Often", Collection().Get()), E_UNEXPECTED);
  EXPECT_EQ(list->CommitList(), E_UNEXPECTED);
  EXPECT_EQ(list->AbortList(), E_UNEXPECTED);
}

}  // namespace
