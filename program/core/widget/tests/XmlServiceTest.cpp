#include "XmlService.h"

#include "WidgetTestSupport.h"
#include "core_library/ValueObjects.h"

namespace {

ComPtr<YziStringDictionary> Dictionary(
    std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs) {
  auto d = YziStringDictionary::Create();
  for (const auto& [k, v] : pairs) d->SetValue(k, v);
  return d;
}

std::u16string ValueOf(YzIStringDictionary* d, const char16_t* key) {
  YzIString* s = nullptr;
  if (FAILED(d->GetValue(key, &s)) || !s) return u"<absent>";
  LPCWSTR b = nullptr;
  s->GetBuffer(&b);
  std::u16string out = b;
  s->Release();
  return out;
}

class XmlServiceTest : public ::testing::Test {
 protected:
  ComPtr<XmlService> service = XmlService::Create();
};

TEST_F(XmlServiceTest, StylesRegisterOnceAndReadBackAsText) {
  auto first = Dictionary({{u"size", u"12,34"}, {u"service-test-new-attribute", u"x"}});
  ASSERT_EQ(service->RegisterStyle(u"tab", first.Get()), S_OK);
  EXPECT_EQ(service->RegisterStyle(u"tab", Dictionary({{u"size", u"1,1"}}).Get()), E_INVALIDARG);
  EXPECT_EQ(service->RegisterStyle(nullptr, first.Get()), E_INVALIDARG);
  EXPECT_EQ(service->RegisterStyle(u"x", nullptr), E_INVALIDARG);
  YzIStringDictionary* out = nullptr;
  ASSERT_EQ(service->GetStyle(u"tab", &out), S_OK);
  auto held = ComPtr<YzIStringDictionary>::Adopt(out);
  EXPECT_EQ(ValueOf(out, u"size"), u"12,34");
  EXPECT_EQ(ValueOf(out, u"service-test-new-attribute"), u"x");
  EXPECT_EQ(service->GetStyle(u"tab", nullptr), E_POINTER);
  EXPECT_EQ(service->GetStyle(u"none", &out), E_INVALIDARG);
}

TEST_F(XmlServiceTest, ElementsKeepARemovedStyleTheyLookedUp) {
  ASSERT_EQ(service->RegisterStyle(u"btn", Dictionary({{u"tooltip", u"Go"}}).Get()), S_OK);
  YzIXmlDocument* created = nullptr;
  ASSERT_EQ(service->CreateDocument(u"<b class='btn'/><never-closed>", &created), S_OK);
  auto doc = ComPtr<YzIXmlDocument>::Adopt(created);
  YzIXmlElement* root = nullptr;
  doc->GetRoot(&root);
  auto rootHolder = ComPtr<YzIXmlElement>::Adopt(root);
  LPCWSTR text = nullptr;
  ASSERT_EQ(root->GetTextByName(u"tooltip", &text, u""), S_OK);
  EXPECT_EQ(std::u16string(text), u"Go");
  ASSERT_EQ(service->RemoveStyle(u"btn"), S_OK);
  EXPECT_EQ(service->RemoveStyle(u"btn"), E_INVALIDARG);
  YzIStringDictionary* out = nullptr;
  EXPECT_EQ(service->GetStyle(u"btn", &out), E_INVALIDARG);
  ASSERT_EQ(root->GetTextByName(u"tooltip", &text, u""), S_OK);
  EXPECT_EQ(std::u16string(text), u"Go");
  EXPECT_EQ(service->CreateDocument(nullptr, &created), E_INVALIDARG);
  EXPECT_EQ(service->CreateDocument(u"<a/>", nullptr), E_POINTER);
}

TEST_F(XmlServiceTest, AnswersItsInterfacesAndInternalIdentity) {
  void* own = nullptr;
  void* identity = nullptr;
  void* asService = nullptr;
  ASSERT_EQ(service->QueryInterface(__uuidof(YzIXmlService), &own), S_OK);
  ASSERT_EQ(service->QueryInterface(kXmlServiceIdentity, &identity), S_OK);
  ASSERT_EQ(service->QueryInterface(__uuidof(YzIService), &asService), S_OK);
  EXPECT_EQ(own, identity);
  YzIString* version = nullptr;
  ASSERT_EQ(static_cast<YzIService*>(asService)->GetVersion(&version), S_OK);
  LPCWSTR b = nullptr;
  version->GetBuffer(&b);
  EXPECT_EQ(std::u16string(b), u"3.0.0");
  version->Release();
  for (void* p : {own, identity}) static_cast<YzIXmlService*>(p)->Release();
  static_cast<YzIService*>(asService)->Release();
  void* none = nullptr;
  EXPECT_EQ(service->QueryInterface(__uuidof(YzIXmlDocument), &none), E_NOINTERFACE);
}

}  // namespace
