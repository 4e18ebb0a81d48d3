#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameworkTestCore.h"
#include "core_library/testing/InterfaceSlots.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

class ServiceCoreWrapTest : public ::testing::Test {
 protected:
  tw::testing::ScopedPlatformRoot root_;
  FrameworkTestCore core_;
  ComPtr<IServiceCoreWrap> wrap_ = CreateServiceCoreWrap(&core_.core, false);
};

TEST_F(ServiceCoreWrapTest, LookupsNeedTheFullContractAndTheAskedInterface) {
  ComPtr<YzIEventService> events;
  EXPECT_EQ(wrap_->GetService("EventService", __uuidof(YzIEventService), events.PutVoid()), E_FAIL);
  EXPECT_FALSE(events);
  EXPECT_EQ(wrap_->GetService(MakeContract("EventService").c_str(), __uuidof(YzIActionManager), events.PutVoid()), E_FAIL);
  EXPECT_FALSE(events);
  wrap_->GetEventService(events.Put());
  EXPECT_EQ(events.Get(), static_cast<YzIEventService*>(&core_.events));

  ComPtr<YzIActionManager> actions;
  wrap_->GetActionManager(actions.Put());
  EXPECT_EQ(actions.Get(), static_cast<YzIActionManager*>(&core_.actions));
  EXPECT_EQ(wrap_->GetPlugin(MakeContract("TabManager").c_str(), __uuidof(IUnknown), actions.PutVoid()), E_FAIL);
}

TEST_F(ServiceCoreWrapTest, BuildersAreMadeOnceAndEveryDictionaryIsNew) {
  StringPtr first, second;
  wrap_->CreateString(u"one", first.Put());
  wrap_->CreateString(u"two", second.Put());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(core_.factory.requests[MakeContract("YzIStringBuilder")], 1);

  ComPtr<YzIStringDictionary> a, b;
  wrap_->CreateStringDictionary(a.Put());
  wrap_->CreateStringDictionary(b.Put());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.Get(), b.Get());
  INT count = -1;
  a->GetCount(&count);
  EXPECT_EQ(count, 0);

  // A builder the factory cannot make is asked for again next time.
  ComPtr<YzIVariantBuilder> variants;
  wrap_->GetVariantBuilder(variants.Put());
  wrap_->GetVariantBuilder(variants.Put());
  EXPECT_FALSE(variants);
  EXPECT_EQ(core_.factory.requests[MakeContract("YzIVariantBuilder")], 2);

  EXPECT_FALSE(wrap_->GetFinalizing());
  wrap_->SetFinalizing(true);
  EXPECT_TRUE(wrap_->GetFinalizing());
}

TEST_F(ServiceCoreWrapTest, RegistrationsAreRememberedUntilReleaseAllRemovesThem) {
  ComPtr<YzIEventListener> listener;
  wrap_->AddEventHandler(false, u"Tab.Changed", listener.Put(), true, nullptr);
  ASSERT_TRUE(listener);
  wrap_->AddEventListener(false, u"Tab.Changed", listener.Get());
  EXPECT_EQ(RecordsOf(wrap_.Get()).Events, 2u);
  wrap_->RemoveEventListener(u"Tab.Changed", listener.Get());
  EXPECT_EQ(RecordsOf(wrap_.Get()).Events, 1u);
  wrap_->AddStandardEventListener(false, 24, listener.Get());  // no such standard event
  EXPECT_EQ(RecordsOf(wrap_.Get()).Events, 1u);

  wrap_->RegisterActionHandler(u"Foo", [](YzIStringDictionary*) {});
  wrap_->RegisterActionHandler(u"foo", [](YzIStringDictionary*) {});
  EXPECT_EQ(RecordsOf(wrap_.Get()).Actions, 1u);
  EXPECT_EQ(core_.actions.kinds[u"Foo"], 1);

  wrap_->ReleaseAll();
  EXPECT_EQ(RecordsOf(wrap_.Get()).Events, 0u);
  EXPECT_EQ(RecordsOf(wrap_.Get()).Actions, 0u);
  EXPECT_EQ(core_.events.ListenerCount(), 0u);
  // The core's manager compares names as written: "foo" replaced nothing there.
  EXPECT_EQ(core_.actions.actions.size(), 1u);
}

TEST_F(ServiceCoreWrapTest, FireEventWithArgsPairsNamesWithValues) {
  struct Case {
    std::vector<std::u16string> names, values;
    bool fires;
    std::u16string a;
  };
  const Case cases[] = {
      {{u"a", u"b"}, {u"1"}, false, u""},
      {{u"a", u"a"}, {u"1", u"2"}, true, u"2"},
      {{}, {}, true, u""},
  };
  for (const Case& c : cases) {
    core_.events.fired.clear();
    wrap_->FireEventWithArgs(u"X", c.names, c.values);
    ASSERT_EQ(core_.events.Named(u"X").size(), c.fires ? 1u : 0u);
    if (c.fires) {
      EXPECT_EQ(core_.events.Named(u"X")[0].Get(u"a"), c.a);
    }
  }
}

TEST(ServiceCoreWrapSlots, TheWrapperAnswersItsOperationsBySlot) {
  core_library::testing::ExpectInterfaceTable<IServiceCoreWrap>(
      "BDF095B8-CCCA-4F86-A577-1723BD8C9A27",
      {SLOT_ROW(IServiceCoreWrap, GetService, 3), SLOT_ROW(IServiceCoreWrap, GetPlugin, 4),
       SLOT_ROW(IServiceCoreWrap, GetFinalizing, 5), SLOT_ROW(IServiceCoreWrap, GetPluginService, 7),
       SLOT_ROW(IServiceCoreWrap, GetActionManager, 17), SLOT_ROW(IServiceCoreWrap, GetXmlWidgetManager, 22)});
}

}  // namespace
