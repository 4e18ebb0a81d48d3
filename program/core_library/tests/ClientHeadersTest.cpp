// The client headers and the HTTP request through the built Core's services, against the
// loopback server of the stand-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "core_library/ClientHeaders.h"
#include "core_library/Contract.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIHttpNetworkService.h"
#include "core_library/YzITranslatorService.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace {

using tw::standins::LoopbackHttpServer;

// Reads one entry as text. A failed lookup and a null value both give the marker "<absent>", so a
// missing header can't be mistaken for one with empty text.
std::u16string ValueOf(YzIStringDictionary* dictionary, LPCWSTR key) {
  StringPtr value;
  if (FAILED(dictionary->GetValue(key, value.Put())) || !value) return u"<absent>";
  return GetStdStringFromInterface(value.Get(), u"");
}

// Gives each test a known product identity and a running loopback server. The header builders take
// their values from the property service, so a test changes a property and builds again instead of
// passing values in.
class ClientHeadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnknownPtr service;
    ASSERT_EQ(GetServiceByContract(service.Put(), MakeContract("PropertyService").c_str()), S_OK);
    properties_ = service.As<YzIPropertyService>();
    ASSERT_TRUE(properties_);
    for (auto [key, value] : {std::pair{u"app.ver.major", u"5"}, {u"app.ver.minor", u"0"}, {u"app.ver.revision", u"1"},
                              {u"app.ver.kind", u"2"}, {u"app.ver.buildno", u"37"}, {u"app.product.name", u"Browser"},
                              {u"os.ver.string", u"10.0.19045"}})
      properties_->SetValue(key, value);
    ASSERT_TRUE(server_.Start());
  }
  std::u16string Url(const std::string& path) const { return tw::Utf8ToUtf16(server_.Url(path)); }

  tw::testing::ScriptedBoxes boxes_;  // the core is not beside the test program
  ComPtr<YzIPropertyService> properties_;
  LoopbackHttpServer server_;
};

TEST_F(ClientHeadersTest, HeadersComeFromTheProcessValuesAndTheUiLanguage) {
  ComPtr<YzIStringDictionary> headers;
  ASSERT_EQ(BuildClientInfoHeaders(headers.Put()), S_OK);
  // Major, minor, revision, kind and build number are joined by dots, the build number padded to
  // four digits: 37 becomes 0037.
  EXPECT_EQ(ValueOf(headers.Get(), u"x-client-version"), u"5.0.1.2.0037");
  EXPECT_EQ(ValueOf(headers.Get(), u"x-client-charset"), u"unicode");
  StringPtr language;
  UnknownPtr service;
  ASSERT_EQ(GetServiceByContract(service.Put(), MakeContract("TranslatorService").c_str()), S_OK);
  // The expected language is asked from the translator itself, so the test doesn't depend on the
  // UI language of the machine.
  ASSERT_EQ(service.As<YzITranslatorService>()->GetCurrentLanguage(language.Put()), S_OK);
  EXPECT_EQ(ValueOf(headers.Get(), u"x-client-language"), GetStdStringFromInterface(language.Get(), u"?"));
  EXPECT_EQ(ValueOf(headers.Get(), u"x-os-version"), u"10.0.19045");
  // Empty process values give no header at all.
  for (LPCWSTR absent : {u"x-client-type", u"x-client-oemid", u"x-os-name"})
    EXPECT_EQ(ValueOf(headers.Get(), absent), u"<absent>") << tw::Utf16ToUtf8(absent);
  INT count = 0;
  headers->GetCount(&count);
  // Version, charset, language and OS version: the count also catches a header that no check above
  // names.
  EXPECT_EQ(count, 4);

  properties_->SetValue(u"app.product.type", u"portable");
  ASSERT_EQ(BuildClientInfoHeaders(headers.Put()), S_OK);
  EXPECT_EQ(ValueOf(headers.Get(), u"x-client-type"), u"portable");
  EXPECT_EQ(BuildClientInfoHeaders(nullptr), E_POINTER);
}

// Only major, minor and revision enter the token; kind and build number stay out. The prefix is
// put in front as given, so the space in "Suggest " comes from the caller, and null counts as an
// empty prefix.
TEST_F(ClientHeadersTest, ProductTokenIsThePrefixNameAndThreeVersionParts) {
  properties_->SetValue(u"app.ver.major", u"3");
  properties_->SetValue(u"app.ver.minor", u"1");
  properties_->SetValue(u"app.ver.revision", u"4");
  EXPECT_EQ(BuildUserAgentProduct(u""), CStringW(u"Browser/3.1.4"));
  EXPECT_EQ(BuildUserAgentProduct(nullptr), CStringW(u"Browser/3.1.4"));
  EXPECT_EQ(BuildUserAgentProduct(u"Suggest "), CStringW(u"Suggest Browser/3.1.4"));
}

TEST(ParseIntOrDefault, ReadsLikeTheRunTimeAndFallsBackOnlyOutOfRange) {
  // 77 is the fallback, and it appears only for numbers an INT can't hold: 2147483647 is still
  // read, 2147483648 gives 77. Text without digits gives 0 instead, and " 42x" gives 42 because
  // leading space is skipped and reading stops at the x. The lowest value is written as a
  // subtraction because 2147483648 by itself doesn't fit an INT.
  const struct {
    const char16_t* text;
    INT expected;
  } cases[] = {{u"12", 12}, {u"-5", -5}, {u"abc", 0}, {u"99999999999", 77}, {u" 42x", 42},
               {u"2147483647", 2147483647}, {u"-2147483648", INT(-2147483647 - 1)}, {u"2147483648", 77}, {u"", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ParseIntOrDefault(MakeStringHolderFromStdString(c.text), 77, 10), c.expected) << tw::Utf16ToUtf8(c.text);
  EXPECT_EQ(ParseIntOrDefault(nullptr, 77, 10), 0);  // nothing held reads as empty text
}

TEST_F(ClientHeadersTest, RequestCarriesTheProductTokenAndHeadersWithExtrasMergedOver) {
  ComPtr<YziStringDictionary> extra = YziStringDictionary::Create();
  extra->SetValue(u"x-client-charset", u"utf-8");
  extra->SetValue(u"X-Extra", u"1");
  ComPtr<YzIMemory> body;
  ASSERT_EQ(HttpRequestWithClientHeaders(u"GET", Url("/echo").c_str(), body.Put(), u"Suggest ", extra.Get()), S_OK);
  ULONG size = 0;
  LPVOID data = nullptr;
  ASSERT_EQ(body->GetSize(&size), S_OK);
  ASSERT_EQ(body->GetData(&data), S_OK);
  // The size includes a closing zero byte, checked below, so code that wants only the text must
  // leave off the last byte.
  const std::string echo(static_cast<const char*>(data), size);
  ASSERT_FALSE(echo.empty());
  EXPECT_EQ(echo.back(), '\0');
  EXPECT_EQ(echo.rfind("GET /echo HTTP/1.1\r\n", 0), 0u) << echo;
  for (const char* line : {"\r\nUser-Agent: Suggest Browser/5.0.1\r\n", "\r\nx-client-version: 5.0.1.2.0037\r\n",
                           "\r\nx-client-charset: utf-8\r\n", "\r\nX-Extra: 1\r\n", "\r\nx-os-version: 10.0.19045\r\n"})
    EXPECT_NE(echo.find(line), std::string::npos) << line << " in " << echo;
  // The default charset value must be gone altogether, not sent on a second line beside utf-8.
  EXPECT_EQ(echo.find("unicode"), std::string::npos);
}

TEST_F(ClientHeadersTest, OnlyATwoHundredAnswerWithABodySucceeds) {
  const struct {
    int code;
    HRESULT expected;
  } cases[] = {{299, S_OK}, {300, E_FAIL}, {404, E_FAIL}, {500, E_FAIL}};
  for (const auto& c : cases) {
    // A raw pointer that starts as null shows whether the call wrote to it; on success the caller
    // owns one reference and releases it.
    YzIMemory* body = nullptr;
    EXPECT_EQ(HttpRequestWithClientHeaders(u"GET", Url("/status/" + std::to_string(c.code)).c_str(), &body, nullptr,
                                           nullptr),
              c.expected)
        << c.code;
    EXPECT_EQ(body != nullptr, c.expected == S_OK) << c.code;  // untouched on failure
    if (body) body->Release();
  }
  YzIMemory* body = nullptr;
  EXPECT_EQ(HttpRequestWithClientHeaders(u"GET", nullptr, &body, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(HttpRequestWithClientHeaders(u"GET", Url("/echo").c_str(), nullptr, nullptr, nullptr), E_POINTER);
}

// Stands in front of the real service core and hands out a network service that remembers the
// names of the shared sessions asked for, passing every call on to the real one.
class RecordingNetwork final : public tw::UncountedComObject<YzIHttpNetworkService, YzIService, YzIServiceCore> {
 public:
  // Keeps the real core and installs itself as the stored one; the destructor puts the real core
  // back, so the detour lasts just as long as the object.
  RecordingNetwork(YzIServiceCore* real, YzIHttpNetworkService* network) : real_(real), network_(network) {
    SetStoredServiceCore(this);
  }
  ~RecordingNetwork() { SetStoredServiceCore(real_); }
  STDMETHODIMP CreateSession(YzIHttpSession** session) override { return network_->CreateSession(session); }
  STDMETHODIMP GetSharedSession(LPCWSTR name, YzIHttpSession** session) override {
    // A null name is passed on but not recorded, since a string can't be built from a null
    // pointer.
    if (name) names.emplace_back(name);
    return network_->GetSharedSession(name, session);
  }
  STDMETHODIMP RemoveSharedSession(LPCWSTR name) override { return network_->RemoveSharedSession(name); }
  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetService(LPCSTR contract, YzIServiceCore* core, IUnknown** out) override {
    // Only the network contract is answered here; every other lookup goes to the real core.
    if (MakeContract("HttpNetworkService") != contract) return real_->GetService(contract, core, out);
    *out = static_cast<YzIHttpNetworkService*>(this);
    return S_OK;
  }
  STDMETHODIMP InitServices() override { return S_OK; }
  STDMETHODIMP TerminateServices() override { return S_OK; }
  std::vector<std::u16string> names;

 private:
  YzIServiceCore* real_;
  YzIHttpNetworkService* network_;
};

// Asks the real service afterwards for each name that the requests used. S_OK is the answer
// expected when no session is left under that name.
TEST_F(ClientHeadersTest, NoRequestLeavesItsSessionRegistered) {
  UnknownPtr service;
  // Fetched before the recorder takes over; a lookup after that would return the recorder itself,
  // which would then pass calls to itself.
  ASSERT_EQ(GetServiceByContract(service.Put(), MakeContract("HttpNetworkService").c_str()), S_OK);
  ComPtr<YzIHttpNetworkService> network = service.As<YzIHttpNetworkService>();
  ASSERT_TRUE(network);
  std::vector<std::u16string> names;
  {
    RecordingNetwork recording(StoredServiceCore(), network.Get());
    for (const char* path : {"/status/404", "/status/200"}) {
      ComPtr<YzIMemory> body;
      HttpRequestWithClientHeaders(u"GET", Url(path).c_str(), body.Put(), nullptr, nullptr);
    }
    // A session that cannot even connect fails before any callback too.
    ComPtr<YzIMemory> body;
    EXPECT_EQ(HttpRequestWithClientHeaders(u"GET", u"http://127.0.0.1:1/", body.Put(), nullptr, nullptr), E_FAIL);
    names = recording.names;
  }
  // One name for each of the three requests, the refused connection included.
  ASSERT_EQ(names.size(), 3u);
  for (const std::u16string& name : names) {
    ComPtr<YzIHttpSession> session;
    EXPECT_EQ(network->GetSharedSession(name.c_str(), session.Put()), S_OK) << tw::Utf16ToUtf8(name);
    network->RemoveSharedSession(name.c_str());
  }
}

}  // namespace
