/*
 * Checks the two name tables of the widget service, one for windows and one for factories, through
 * registering, finding and unregistering. The entries are plain string arrays, since the tables
 * only need some COM object, and reference counts show when a table takes and drops its reference.
 */
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core_library/YzIWidgetService.h"

namespace {

// Release returns the count that remains, so the pair reads the count and leaves it unchanged.
ULONG RefsOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST(WidgetService, WindowsAndFactoriesAreSeparateTablesThatNeverReplace) {
  LoadedCore core;
  ASSERT_TRUE(core.Ready());
  auto widgets = core.Service<YzIWidgetService>("WidgetService");
  ASSERT_TRUE(widgets);
  ComPtr<YziStringArray> first = YziStringArray::Create();
  ComPtr<YziStringArray> second = YziStringArray::Create();

  ASSERT_EQ(widgets->Register(u"MainWindow", first.Get()), S_OK);
  EXPECT_EQ(widgets->Register(u"MainWindow", second.Get()), E_INVALIDARG);
  UnknownPtr found;
  ASSERT_EQ(widgets->Find(u"MainWindow", found.Put()), S_OK);
  EXPECT_EQ(found.Get(), static_cast<IUnknown*>(first.Get()));
  // Names are compared with regard to case.
  EXPECT_EQ(widgets->Find(u"mainwindow", found.Put()), E_INVALIDARG);
  // found must give up its reference, or it would be counted in the check of first below.
  found.Reset();

  ASSERT_EQ(widgets->Register2(u"XmlWidgetWindow", second.Get()), S_OK);
  EXPECT_EQ(widgets->Find(u"XmlWidgetWindow", found.Put()), E_INVALIDARG);
  ASSERT_EQ(widgets->Find2(u"XmlWidgetWindow", found.Put()), S_OK);
  EXPECT_EQ(found.Get(), static_cast<IUnknown*>(second.Get()));
  found.Reset();
  // The same name may stand in both tables.
  EXPECT_EQ(widgets->Register2(u"MainWindow", second.Get()), S_OK);

  // One reference belongs to the local pointer and one to the window table.
  EXPECT_EQ(RefsOf(first.Get()), 2u);
  ASSERT_EQ(widgets->Unregister(u"MainWindow"), S_OK);
  EXPECT_EQ(RefsOf(first.Get()), 1u);
  EXPECT_EQ(widgets->Find(u"MainWindow", found.Put()), E_INVALIDARG);
  EXPECT_EQ(widgets->Unregister(u"MainWindow"), E_INVALIDARG);
  EXPECT_EQ(widgets->Find2(u"MainWindow", found.Put()), S_OK);
}

TEST(WidgetService, NullArgumentsAreRefused) {
  LoadedCore core;
  ASSERT_TRUE(core.Ready());
  auto widgets = core.Service<YzIWidgetService>("WidgetService");
  ASSERT_TRUE(widgets);
  ComPtr<YziStringArray> object = YziStringArray::Create();
  UnknownPtr found;
  EXPECT_EQ(widgets->Register(nullptr, object.Get()), E_INVALIDARG);
  EXPECT_EQ(widgets->Register(u"A", nullptr), E_INVALIDARG);
  EXPECT_EQ(widgets->Find(nullptr, found.Put()), E_INVALIDARG);
  // A is not registered, as the call above was refused. A lookup would end in E_INVALIDARG, so
  // E_POINTER shows that the output pointer is checked first.
  EXPECT_EQ(widgets->Find(u"A", nullptr), E_POINTER);
  EXPECT_EQ(widgets->Unregister2(nullptr), E_INVALIDARG);
}

}  // namespace
