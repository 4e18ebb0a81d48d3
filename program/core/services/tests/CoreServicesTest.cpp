#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CoreTestSupport.h"

namespace {

std::vector<std::u16string> Texts(YzIStringArray* array) {
  std::vector<std::u16string> out;
  UINT count = 0;
  if (!array) return out;
  array->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    StringPtr item;
    array->GetAt(i, item.Put());
    out.push_back(TextOf(item.Get()));
  }
  return out;
}

std::vector<std::u16string> Sorted(std::vector<std::u16string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::u16string Read(HRESULT (YzIPropertyService::*get)(LPCWSTR, YzIString**), YzIPropertyService* p,
                    const char16_t* key, HRESULT* hr) {
  StringPtr value;
  *hr = (p->*get)(key, value.Put());
  return value ? TextOf(value.Get()) : u"<none>";
}

class PropertyServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here makes GoogleTest skip the test body, so the bodies use properties_
    // without checking it.
    ASSERT_TRUE(core_.Ready());
    properties_ = core_.Service<YzIPropertyService>("PropertyService");
    ASSERT_TRUE(properties_);
  }
  LoadedCore core_;
  ComPtr<YzIPropertyService> properties_;
};

TEST_F(PropertyServiceTest, UserValuesShadowDefaultsWhichStayReadable) {
  YzIPropertyService* p = properties_.Get();
  HRESULT hr = S_OK;
  ASSERT_EQ(p->SetValue2(u"client.A-b", u"default"), S_OK);
  EXPECT_EQ(Read(&YzIPropertyService::GetValue, p, u"client.A-b", &hr), u"default");
  EXPECT_EQ(hr, S_OK);
  // RemoveValue looks at user values alone. The key has just a default at this point, so nothing
  // is removed and S_FALSE comes back.
  EXPECT_EQ(p->RemoveValue(u"client.A-b"), S_FALSE);
  p->SetValue(u"client.A-b", u"user");
  EXPECT_EQ(Read(&YzIPropertyService::GetValue, p, u"client.A-b", &hr), u"user");
  EXPECT_EQ(Read(&YzIPropertyService::GetValue2, p, u"client.A-b", &hr), u"default");
  p->SetValue(u"empty", u"");
  EXPECT_EQ(Read(&YzIPropertyService::GetValue1, p, u"empty", &hr), u"");
  EXPECT_EQ(hr, S_OK);

  ASSERT_EQ(p->ClearValues(), S_OK);
  EXPECT_EQ(Read(&YzIPropertyService::GetValue, p, u"client.A-b", &hr), u"default");
  // Starts at -1 so that a GetCount that left its argument untouched could not pass for the
  // expected 0. Two user values were set and cleared; the one default remains for GetCount2.
  INT count = -1;
  p->GetCount(&count);
  EXPECT_EQ(count, 0);
  p->GetCount2(&count);
  EXPECT_EQ(count, 1);
}

TEST_F(PropertyServiceTest, AbsentKeysAndNullArgumentsGiveTheirResults) {
  YzIPropertyService* p = properties_.Get();
  HRESULT hr = S_OK;
  // The getters differ for an absent key, where GetValue2 answers E_FAIL. For the other two an
  // absent key and a null key give the same E_INVALIDARG, so the code alone does not tell them
  // apart.
  const struct {
    HRESULT (YzIPropertyService::*get)(LPCWSTR, YzIString**);
    HRESULT absent;
  } getters[] = {
      {&YzIPropertyService::GetValue, E_INVALIDARG},
      {&YzIPropertyService::GetValue1, E_INVALIDARG},
      {&YzIPropertyService::GetValue2, E_FAIL},
  };
  for (const auto& g : getters) {
    EXPECT_EQ(Read(g.get, p, u"none", &hr), u"<none>");
    EXPECT_EQ(hr, g.absent);
    Read(g.get, p, nullptr, &hr);
    EXPECT_EQ(hr, E_INVALIDARG);
    // The key is absent as well, so E_POINTER shows that the null out pointer is reported ahead of
    // the failed lookup.
    EXPECT_EQ((p->*g.get)(u"none", nullptr), E_POINTER);
  }
  EXPECT_EQ(p->SetValue(nullptr, u"v"), E_INVALIDARG);
  EXPECT_EQ(p->SetValue2(u"k", nullptr), E_INVALIDARG);
  EXPECT_EQ(p->RemoveValue2(u"none"), S_FALSE);
  EXPECT_EQ(p->GetCount(nullptr), E_POINTER);
  ComPtr<YzIStringArray> keys;
  EXPECT_EQ(p->GetKeysAndValues(keys.Put(), nullptr), E_POINTER);
  EXPECT_EQ(p->GetKeysByPrefix(nullptr, keys.Put()), E_INVALIDARG);
}

TEST_F(PropertyServiceTest, PrefixListsWalkDefaultsThenUserValuesCaseSensitively) {
  YzIPropertyService* p = properties_.Get();
  p->SetValue2(u"app.both", u"d");
  p->SetValue(u"app.both", u"u");
  p->SetValue(u"app.user", u"u");
  p->SetValue2(u"app.default", u"d");
  p->SetValue(u"App.caps", u"u");
  p->SetValue(u"ap", u"short");
  ComPtr<YzIStringArray> keys;
  ASSERT_EQ(p->GetKeysByPrefix(u"app.", keys.Put()), S_OK);
  auto listed = Texts(keys.Get());
  // app.both is in both tables and is listed twice, with no merging. App.caps drops out by its
  // case, and ap because it is shorter than the prefix.
  EXPECT_EQ(Sorted(listed), (std::vector<std::u16string>{u"app.both", u"app.both", u"app.default", u"app.user"}));
  // Defaults come first.
  auto firstUser = std::find(listed.begin(), listed.end(), u"app.user");
  auto defaultOnly = std::find(listed.begin(), listed.end(), u"app.default");
  EXPECT_LT(defaultOnly, firstUser);
  p->GetKeysByPrefix1(u"app.", keys.Put());
  EXPECT_EQ(Sorted(Texts(keys.Get())), (std::vector<std::u16string>{u"app.both", u"app.user"}));
  p->GetKeysByPrefix2(u"app.", keys.Put());
  EXPECT_EQ(Sorted(Texts(keys.Get())), (std::vector<std::u16string>{u"app.both", u"app.default"}));
  p->GetKeysByPrefix1(u"", keys.Put());
  // The empty prefix matches the whole user table: app.both, app.user, App.caps and ap make 4.
  EXPECT_EQ(Texts(keys.Get()).size(), 4u);

  ComPtr<YzIStringArray> values;
  ASSERT_EQ(p->GetKeysAndValues(keys.Put(), values.Put()), S_OK);
  auto k = Texts(keys.Get());
  auto v = Texts(values.Get());
  // Keys and values are parallel arrays, paired by index, so equal lengths come first. The value
  // "short" belongs to ap alone, which would expose a shift between the two.
  ASSERT_EQ(k.size(), v.size());
  for (std::size_t i = 0; i < k.size(); ++i)
    if (k[i] == u"ap") {
      EXPECT_EQ(v[i], u"short");
    }
  p->GetKeys2(keys.Put());
  EXPECT_EQ(Sorted(Texts(keys.Get())), (std::vector<std::u16string>{u"app.both", u"app.default"}));
}

TEST_F(PropertyServiceTest, ObjectTableHoldsItsOwnReference) {
  YzIPropertyService* p = properties_.Get();
  auto first = StringPtr::Adopt(YziString::FromChars(u"first"));
  ASSERT_EQ(p->SetObject(u"obj", first.Get()), S_OK);
  EXPECT_EQ(p->SetObject(u"obj", nullptr), E_INVALIDARG);
  UnknownPtr got;
  ASSERT_EQ(p->GetObject(u"obj", got.Put()), S_OK);
  EXPECT_EQ(got.Get(), static_cast<IUnknown*>(first.Get()));
  EXPECT_EQ(p->GetObject(u"none", got.Put()), E_INVALIDARG);
  EXPECT_EQ(p->RemoveObject(u"obj"), S_OK);
  EXPECT_EQ(p->RemoveObject(u"obj"), S_FALSE);
  // QueryInterface gives the service's two faces.
  ComPtr<YzIService> common = properties_.As<YzIService>();
  EXPECT_TRUE(common);
  // The two interfaces of the one object have different addresses, so going from one to the other
  // takes QueryInterface; a reinterpreted pointer would call through the wrong table.
  EXPECT_NE(static_cast<void*>(common.Get()), static_cast<void*>(properties_.Get()));
  EXPECT_EQ(common.As<YzIPropertyService>().Get(), properties_.Get());
}

TEST(GlobalStorageService, EveryCallerSharesOneDictionary) {
  LoadedCore core;
  ASSERT_TRUE(core.Ready());
  auto storage = core.Service<YzIGlobalStorageService>("GlobalStorageService");
  ASSERT_TRUE(storage);
  ComPtr<YzIDictionary> a, b;
  ASSERT_EQ(storage->GetStorage(a.Put()), S_OK);
  ASSERT_EQ(storage->GetStorage(b.Put()), S_OK);
  EXPECT_EQ(a.Get(), b.Get());
  auto value = StringPtr::Adopt(YziString::FromChars(u"1234"));
  a->SetValue(u"app.processid", value.Get());
  UnknownPtr seen;
  ASSERT_EQ(b->GetValue(u"app.processid", seen.Put()), S_OK);
  EXPECT_EQ(seen.Get(), static_cast<IUnknown*>(value.Get()));
  EXPECT_EQ(storage->GetStorage(nullptr), E_POINTER);
}

TEST(FactoryService, MakesEachValueObjectByContractInAnyCase) {
  LoadedCore core;
  ASSERT_TRUE(core.Ready());
  auto factory = core.Service<YzIFactoryService>("FactoryService");
  ASSERT_TRUE(factory);
  const struct {
    const char* name;
    IID iid;
  } cases[] = {
      {"yziarray", __uuidof(YzIArray)},
      {"yzistringarray", __uuidof(YzIStringArray)},
      {"YziNumberArray", __uuidof(YzINumberArray)},
      {"yzidictionary", __uuidof(YzIDictionary)},
      {"YZISTRINGDICTIONARY", __uuidof(YzIStringDictionary)},
      {"yzistringbuilder", __uuidof(YzIStringBuilder)},
      {"yzimemorybuilder", __uuidof(YzIMemoryBuilder)},
      {"yzihandlebuilder", __uuidof(YzIHandleBuilder)},
      {"yziVariantBuilder", __uuidof(YzIVariantBuilder)},
  };
  for (const auto& c : cases) {
    // Case is ignored in both halves of the contract: the names vary in the table, and this suffix
    // is capitalised where the last check below uses lower case.
    std::u16string contract = tw::Utf8ToUtf16(std::string(c.name) + "@Tarnwick.Example");
    UnknownPtr first, second;
    ASSERT_EQ(factory->CreateInstance(contract.c_str(), first.Put()), S_OK) << c.name;
    ASSERT_EQ(factory->CreateInstance(contract.c_str(), second.Put()), S_OK) << c.name;
    // Both objects are still held here, so differing pointers prove two instances; a released
    // first one could have had its address reused.
    EXPECT_NE(first.Get(), second.Get()) << c.name;
    UnknownPtr typed;
    EXPECT_EQ(first->QueryInterface(c.iid, typed.PutVoid()), S_OK) << c.name;
  }
  UnknownPtr none;
  EXPECT_EQ(factory->CreateInstance(u"yziarray", none.Put()), E_NOINTERFACE);
  EXPECT_EQ(factory->CreateInstance(u"yziarray@other.example", none.Put()), E_NOINTERFACE);
  EXPECT_FALSE(none);
  EXPECT_EQ(factory->CreateInstance(nullptr, none.Put()), E_INVALIDARG);
  EXPECT_EQ(factory->CreateInstance(u"yziarray@tarnwick.example", nullptr), E_POINTER);
}

}  // namespace
