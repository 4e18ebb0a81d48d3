/*
 * Checks search suggestions from the HTTP request to the rows of the field, against a server
 * running inside the test process. A test first puts a page on the server and points the request
 * setting at it with Endpoint, then either calls GetSuggestList, which returns the finished list,
 * or types into a field and waits for its worker's result. Settings are read from the shared
 * properties in `fields`, so they have to be set before the call or the typing.
 */
#include <gtest/gtest.h>

#include "HttpNetworkService.h"
#include "LoopbackHttpServer.h"
#include "PortalFieldTestSupport.h"
#include "PortalFieldWindow.h"
#include "SuggestPlugin.h"
#include "TranslatorService.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using portal_field::SuggestPlugin;

class SuggestPluginTest : public ::testing::Test {
 protected:
  // EXPECT is used because ASSERT contains a return, which a constructor does not allow; the
  // set-up goes on even if the server did not start.
  SuggestPluginTest() {
    EXPECT_TRUE(server.Start());
    // Detach hands over a reference of its own, so the fixture's pointer stays valid beside the
    // one given to the core.
    fields.model.core.Add("TranslatorService", ComPtr<YzITranslatorService>(translator.Get()).Detach());
    fields.model.core.Add("HttpNetworkService", ComPtr<YzIHttpNetworkService>(network.Get()).Detach());
    auto& values = fields.model.properties.values;
    // Both settings are needed for a request to be sent: if either has another value, the list
    // comes back empty.
    values[u"client.Suggest-Enable"] = u"true";
    values[u"client.SearchBarSetting-DefaultEngineAction"] = u"TarnwickSearch";
    fields.model.plugins.Add("SuggestPlugin", static_cast<YzIRunnablePlugin*>(plugin.Get()));
  }
  // The address is put together at run time from the running server, and a "%s" in it marks the
  // place of the typed words.
  void Endpoint(const std::string& pathAndQuery) {
    fields.model.properties.values[u"client.Suggest-Request"] = tw::Utf8ToUtf16(server.Url(pathAndQuery));
  }
  // "count" and the items, as "n:item|item".
  static std::string Listed(YzIStringDictionary* list) {
    auto texts = portal_field_testing::TextsOf(list);
    // Looking up a missing count gives an empty text, so a dictionary without entries is written
    // as ":" and differs from "0:", a reply with no lines. Items are read up to the first missing
    // number, so blank ones in the middle are kept.
    std::string out = tw::Utf16ToUtf8(texts[u"count"]) + ":";
    for (int i = 0; texts.count(tw::WideFormat(u"item-%d", i)); ++i)
      out += (i ? "|" : "") + tw::Utf16ToUtf8(texts[tw::WideFormat(u"item-%d", i)]);
    return out;
  }

  tw::standins::LoopbackHttpServer server;
  portal_field_testing::FieldModel fields;
  ComPtr<TranslatorService> translator = TranslatorService::Create();
  ComPtr<HttpNetworkService> network = HttpNetworkService::Create();
  ComPtr<SuggestPlugin> plugin = SuggestPlugin::Make();
};

// A line feed ends a line, so one at the very end adds no item, while an empty line in the middle
// counts. A carriage return stays part of the item. The encoding name is compared exactly: "utf8"
// in small letters is decoded like "SJIS".
TEST_F(SuggestPluginTest, RepliesAreOneSuggestionALineInTheChosenEncoding) {
  const struct {
    std::string body;
    const char16_t* encoding;
    std::string listed;
  } cases[] = {
      {"one\ntwo\n", u"UTF8", "2:one|two"},
      {"one\n\ntwo", u"UTF8", "3:one||two"},
      {"one\r\ntwo", u"UTF8", "2:one\r|two"},
      {"", u"UTF8", "0:"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\n", u"UTF8", "1:\xE6\x97\xA5\xE6\x9C\xAC"},
      {"\x93\xFA\x96\x7B\n", u"SJIS", "1:\xE6\x97\xA5\xE6\x9C\xAC"},  // the ANSI code page, CP932
      {"\x93\xFA\x96\x7B\n", u"utf8", "1:\xE6\x97\xA5\xE6\x9C\xAC"},
  };
  for (const auto& c : cases) {
    // The same path is given a new body in each round, so the cases run one after another against
    // one address.
    server.AddPage("/suggest", c.body, "text/plain");
    Endpoint("/suggest?q=%s");
    fields.model.properties.values[u"client.Suggest-ResultEncode"] = c.encoding;
    ComPtr<YzIStringDictionary> list;
    ASSERT_EQ(SuggestPlugin::GetSuggestList(u"word", list.Put()), S_OK);
    EXPECT_EQ(Listed(list.Get()), c.listed) << c.body;
  }
}

// The echo page sends the request back, so the first item is the request line as the server
// received it. The first "%s" takes the escaped words, the second stays, "%%" becomes "%", and
// "%20" and "%n" are untouched.
TEST_F(SuggestPluginTest, TheKeywordFillsTheFirstPlaceholderEscapedAndOtherPercentsStay) {
  Endpoint("/echo?x=%20y&q=%s&z=%%&w=%s&n=%n");
  fields.model.properties.values[u"client.Suggest-ResultEncode"] = u"UTF8";
  ComPtr<YzIStringDictionary> list;
  ASSERT_EQ(SuggestPlugin::GetSuggestList(u"a?b&c=d", list.Put()), S_OK);
  const std::string requestLine = tw::Utf16ToUtf8(portal_field_testing::TextsOf(list.Get())[u"item-0"]);
  EXPECT_EQ(requestLine, "GET /echo?x=%20y&q=a%3fb%26c%3dd&z=%&w=%s&n=%n HTTP/1.1\r");
}

// A failed fetch leaves the list null, whereas switched-off suggestions give S_FALSE and an empty
// dictionary.
TEST_F(SuggestPluginTest, AFailingEndpointIsTriedFourTimesAndDisabledSuggestionsAskNothing) {
  Endpoint("/status/500?q=%s");
  ComPtr<YzIStringDictionary> list;
  EXPECT_TRUE(FAILED(SuggestPlugin::GetSuggestList(u"word", list.Put())));
  EXPECT_FALSE(list);
  EXPECT_EQ(server.requests(), SuggestPlugin::kTries);
  for (auto setting : {std::pair<LPCWSTR, LPCWSTR>{u"client.Suggest-Enable", u"false"},
                       {u"client.SearchBarSetting-DefaultEngineAction", u"OtherSearch"}}) {
    auto& values = fields.model.properties.values;
    const std::u16string kept = values[setting.first];
    values[setting.first] = setting.second;
    ASSERT_EQ(SuggestPlugin::GetSuggestList(u"word", list.Put()), S_FALSE);
    EXPECT_EQ(Listed(list.Get()), ":");
    // The old value is put back so that the next round tests its own setting alone.
    values[setting.first] = kept;
  }
  // The count has not risen since the failed fetch, which proves that neither switched-off case
  // sent a request.
  EXPECT_EQ(server.requests(), SuggestPlugin::kTries);
  UnknownPtr result;
  EXPECT_EQ(plugin->Run(tab::MakeParameters({{u"event", u"Other"}}).Get(), result.Put()), E_NOTIMPL);
}

// The limit applies before the comparison: "word", "word one" and "word two" are fetched, then
// "word" is dropped as equal to the typed text, which leaves two rows.
TEST_F(SuggestPluginTest, TheFieldShowsUpToThreeSuggestionsThatDifferFromTheText) {
  server.AddPage("/suggest", "word\nword one\nword two\nword three\nword four\n", "text/plain");
  Endpoint("/suggest?q=%s");
  fields.model.properties.values[u"client.Suggest-ResultEncode"] = u"UTF8";
  auto field = portal_field::PortalFieldWindow::Make();
  field->Show(std::u16string(), false);
  SetWindowTextW(field->EditBox(), u"word");
  // The result reaches the field through its message queue, so waiting without pumping would not
  // bring it in.
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !field->Suggestions().empty(); }));
  EXPECT_EQ(field->Suggestions(), (std::vector<std::u16string>{u"word one", u"word two"}))
      << "three fetched, the typed text dropped";
  // Moving onto a suggestion writes it into the edit box; the typed text is remembered and comes
  // back on the way up.
  field->OnKeyDown(VK_DOWN);
  EXPECT_EQ(field->Cursor(), portal_field::PortalFieldWindow::kFirstSuggestionRow);
  EXPECT_EQ(field->GetText(), u"word one");
  field->OnKeyDown(VK_UP);
  EXPECT_EQ(field->GetText(), u"word") << "back on the search row, the typed text returns";
  SetWindowTextW(field->EditBox(), u"");
  tw::testing::PumpMessages();
  EXPECT_TRUE(field->Suggestions().empty());
}

TEST_F(SuggestPluginTest, InTheAddressFormOnlyAWebSuggestionOpensAndAnyOtherSchemeIsSearchedFor) {
  server.AddPage("/suggest", "javascript:alert(document.cookie)\nfile:///etc/passwd\nhttps://ok.example/\n", "text/plain");
  Endpoint("/suggest?q=%s");
  fields.model.properties.values[u"client.Suggest-ResultEncode"] = u"UTF8";
  const auto choose = [&](int row) {
    auto field = portal_field::PortalFieldWindow::Make();
    // The mode is set before Show, so that the field opens in the address form.
    field->mode = 1;  // opened from the address button
    field->Show(std::u16string(), false);
    SetWindowTextW(field->EditBox(), u"x");
    // The typed "x" equals none of the three lines, so all three remain as rows.
    EXPECT_TRUE(tw::testing::PumpUntil([&] { return field->Suggestions().size() == 3; }));
    // The address form takes suggestions by the mouse: a click on the row.
    const int wanted = portal_field::PortalFieldWindow::kFirstSuggestionRow + row;
    RECT client{};
    GetClientRect(field->Window(), &client);
    // The row is found by asking RowAt at each pixel down the middle, so the test does not depend
    // on row heights.
    POINT at{(client.left + client.right) / 2, client.top};
    while (at.y < client.bottom && field->RowAt(at) != wanted) ++at.y;
    EXPECT_LT(at.y, client.bottom) << "no row " << row;
    // SendMessageW returns after the click has been handled, so the window can be destroyed right
    // away.
    SendMessageW(field->Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    field->DestroyWindows();
  };
  choose(0);
  choose(1);
  ASSERT_EQ(fields.search->searches.size(), 2u);
  EXPECT_EQ(fields.search->searches[0].words, u"javascript:alert(document.cookie)");
  EXPECT_EQ(fields.search->searches[1].words, u"file:///etc/passwd");
  choose(2);
  EXPECT_EQ(fields.search->searches.size(), 2u) << "a web address opens as one";
  // This fixture opens no tab itself, so the list must consist of the one web address; either of
  // the other two suggestions would show up here if it had been opened.
  std::vector<std::u16string> opened;
  for (auto* engine : {fields.model.trident.Get(), fields.model.chromium.Get()})
    for (auto* browser : engine->created)
      for (const auto& entry : browser->log)
        if (entry.rfind(u"uri=", 0) == 0) opened.push_back(entry.substr(4));
  EXPECT_EQ(opened, std::vector<std::u16string>{u"https://ok.example/"});
}

TEST_F(SuggestPluginTest, TheFieldGoesAwayDuringABlockedFetchWithoutWaitingForIt) {
  // The reply takes a minute, or until the server stops: a field that waited for its fetch
  // would go only once the fetch had ended.
  Endpoint("/delay/60000?q=%s");
  // Workers are counted for the whole process, so the test compares with the number at the start
  // and not with zero.
  const int before = portal_field::SuggestionFetcher::RunningWorkers();
  {
    auto field = portal_field::PortalFieldWindow::Make();
    field->Show(std::u16string(), false);
    SetWindowTextW(field->EditBox(), u"blocked");
    // Once the server has seen the request, the worker is sure to be inside its fetch when the
    // field goes.
    EXPECT_TRUE(tw::testing::WaitUntil([&] { return server.requests() > 0; }));
    field->DestroyWindows();
    field.Reset();
  }
  EXPECT_GT(portal_field::SuggestionFetcher::RunningWorkers(), before) << "the field waited for its fetch to end";
  // The worker ends on its own once the request does.
  server.Stop();
  // Waiting for the count to fall back keeps the worker from running on into the destruction of
  // the fixture.
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return portal_field::SuggestionFetcher::RunningWorkers() == before; }));
}

}  // namespace
