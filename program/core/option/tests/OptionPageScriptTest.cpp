// The option pages' handlers in the call form, parsed and played on the page script objects:
// what the form admits, what it refuses whole, and the objects' conventions (names without
// regard to case, text arguments only).
#include <gtest/gtest.h>

#include "OptionPageScript.h"
#include "OptionTestSupport.h"
#include "core_library/InputBox.h"

namespace {

using namespace option_testing;

// Refusal covers the whole text: a valid call followed by alert yields no list at all, not a list
// of one. Empty text and stray semicolons are valid and yield an empty list.
TEST(OptionPageCallForm, AdmitsCallsOnExternalAndRefusesAnythingElseWhole) {
  struct Case {
    const char16_t* text;
    int statements;  // -1: refused
  } cases[] = {
      {u"", 0},
      {u" ; ", 0},
      {u"external.trace('a')", 1},
      {u"window.external.trace('a');", 1},
      {u"external.property().set(this.id, 'x'+this.value); external.raiseEvent('event://onload/enter')", 2},
      {u"external.property().set('k', document.getElementById('f').value)", 1},
      {u"external.trace('it\\'s')", 1},
      {u"reload('sidebar-panel')", -1},
      {u"external.trace(1)", -1},
      {u"external.trace('a'); alert('x')", -1},
      {u"external.trace('a') + 1", -1},
      {u"external.trace(this.valueOf)", -1},
      {u"external.trace('unterminated)", -1},
      {u"external.a().b().c()", -1},
      {u"externalX.trace('a')", -1},
  };
  for (const Case& c : cases) {
    const auto calls = ParseOptionPageCalls(c.text);
    EXPECT_EQ(calls ? int(calls->size()) : -1, c.statements) << tw::Utf16ToUtf8(c.text);
  }
}

class OptionPageScriptTest : public ::testing::Test {
 protected:
  // Text the parser refuses answers E_INVALIDARG and calls nothing; any other result comes from
  // running the calls against the context's element.
  HRESULT Run(const std::u16string& text) {
    const auto calls = ParseOptionPageCalls(text);
    if (!calls) return E_INVALIDARG;
    return RunOptionPageCalls(external_.Get(), *calls, context_);
  }
  // Fetches the property object the way a script engine does, from name to id to call. The
  // reference returned in the result is taken over by property_, so the raw pointer lasts until
  // the next call of this method or the end of the fixture.
  IDispatch* Property() {
    std::u16string name = u"PROPERTY";  // names ignore case
    LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(name.data())};
    DISPID id = 0;
    EXPECT_EQ(external_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(external_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_DISPATCH);
    property_ = ComPtr<IDispatch>::Adopt(result.pdispVal);
    return property_.Get();
  }

  // The order matters: external_ is given the store, the loader and a callback that writes to
  // navigated_, so it is declared after them and destroyed before them.
  OptionWorld world_;
  OptionValueStore store_;
  OptionLoader loader_{&store_};
  std::vector<std::u16string> navigated_;
  // Stands in for the frame: addresses are recorded, and S_OK is answered without going anywhere.
  ComPtr<IDispatch> external_ = MakeOptionExternal(&store_, &loader_, [this](const std::u16string& address) {
    navigated_.push_back(address);
    return S_OK;
  });
  ComPtr<IDispatch> property_;
  // What this.id, this.value and this.checked give, followed by the lookup behind getElementById.
  // The one element it knows is "field"; an empty optional means there is no such element.
  OptionCallContext context_{u"Panel-AutoShow", u"on", true, [](const std::u16string& id) -> std::optional<std::u16string> {
                               if (id == u"field") return std::u16string(u"typed");
                               return std::nullopt;
                             }};
};

TEST_F(OptionPageScriptTest, CallsReachThePendingValuesAndTheFrame) {
  EXPECT_EQ(Run(u"external.property().set(this.id, 'v-' + this.value)"), S_OK);
  EXPECT_EQ(store_.Get(u"Panel-AutoShow"), u"v-on");
  // Joined to text, the boolean turns into "true", so "typed" becomes "typedtrue". Passed alone it
  // stays a boolean and is refused.
  EXPECT_EQ(Run(u"external.Property().SET('B', document.getElementById('field').value + this.checked)"), S_OK);
  EXPECT_EQ(store_.Get(u"B"), u"typedtrue");
  EXPECT_EQ(Run(u"external.raiseEvent('event://onload/enter'); external.raiseEvent('search/tab')"), S_OK);
  EXPECT_EQ(navigated_, (std::vector<std::u16string>{u"option://event/onload/enter", u"action://search/tab"}));
  EXPECT_EQ(Run(u"external.attribute().set('k', 'kept')"), S_OK);
  EXPECT_EQ(Run(u"external.attribute().get('k')"), S_OK);
}

TEST_F(OptionPageScriptTest, UnknownNamesMissingElementsAndNonTextArgumentsRunNothing) {
  EXPECT_EQ(Run(u"external.nosuch('a')"), DISP_E_UNKNOWNNAME);
  // The missing element fails while the arguments are worked out, so "set" is not reached and the
  // key stays empty.
  EXPECT_EQ(Run(u"external.property().set('C', document.getElementById('none').value)"), DISP_E_EXCEPTION);
  EXPECT_EQ(store_.Get(u"C"), u"");
  // this.checked alone is a boolean: "set" takes text only.
  EXPECT_EQ(Run(u"external.property().set('D', this.checked)"), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(store_.Get(u"D"), u"");
  EXPECT_EQ(Run(u"external.getFetch()"), DISP_E_BADPARAMCOUNT);
  // A number passed to "set", as a script could.
  IDispatch* property = Property();
  ASSERT_TRUE(property);
  // Automation passes arguments last first: the number 5 at index 0 is the value, and the key "E"
  // is at index 1.
  VARIANT arguments[2];
  VariantInit(&arguments[0]);
  arguments[0].vt = VT_I4;
  arguments[0].lVal = 5;
  arguments[1].vt = VT_BSTR;
  arguments[1].bstrVal = SysAllocString(reinterpret_cast<LPCOLESTR>(u"E"));
  DISPPARAMS parameters{arguments, nullptr, 2, 0};
  EXPECT_EQ(property->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr), DISP_E_TYPEMISMATCH);
  // The caller keeps ownership of the arguments, so the key's string is freed here. The next call
  // then sees an empty variant in its place, which does not matter for an id the object does not
  // have.
  VariantClear(&arguments[1]);
  EXPECT_EQ(store_.Get(u"E"), u"");
  EXPECT_EQ(property->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
}

TEST_F(OptionPageScriptTest, SubDialogKindsIgnoreCaseAndUnknownOnesAreOfferedToPlugIns) {
  world_.AddListPlugins();
  EXPECT_EQ(Run(u"external.openSubDlg('SuperDragExtension')"), S_OK);
  EXPECT_EQ(world_.actions.executed, (std::vector<std::u16string>{u"SuperDragOption"}));
  // An unknown kind is not an error: it goes out as an event, in lower case, for a plug-in to pick
  // up.
  EXPECT_EQ(Run(u"external.openSubDlg('My_Plugin')"), S_OK);
  const auto offered = world_.events.Named(u"OpenSubOption");
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].Get(u"params"), u"my_plugin");
  EXPECT_EQ(offered[0].Get(u"parent"), u"0");
  // A built-in kind in capitals is still recognised, so the number of offers stays at one.
  EXPECT_EQ(Run(u"external.openSubDlg('HEADLINEREADER')"), S_OK);
  EXPECT_EQ(world_.events.Named(u"OpenSubOption").size(), 1u);
  EXPECT_EQ(Run(u"external.openSubDlg()"), DISP_E_BADPARAMCOUNT);
}

TEST_F(OptionPageScriptTest, TheHorizontalInputGivesTheTypedTextAfterOkAndItsDefaultAfterCancel) {
  std::u16string name = u"openSubDlg";
  LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(name.data())};
  DISPID id = 0;
  ASSERT_EQ(external_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  const std::pair<WPARAM, std::u16string> cases[] = {{IDOK, u"typed"}, {IDCANCEL, u"default"}};
  for (const auto& [button, expected] : cases) {
    std::u16string shownMessage;
    // Runs once the box is up. The button press is posted rather than sent, so the box handles it
    // in its own message loop after this function has returned. The button is captured by an
    // initialiser because C++17 lambdas cannot capture a structured binding directly.
    tw::SetModalBoxScript([&, button = button](const tw::ModalBoxInfo& box) {
      char16_t text[64] = {};
      GetDlgItemTextW(box.box, InputBox::kMessageId, text, 64);
      shownMessage = text;
      SetDlgItemTextW(box.box, InputBox::kEditId, u"typed");
      PostMessageW(box.box, WM_COMMAND, button, 0);
    });
    // Arguments in DISPPARAMS order: the last first.
    VARIANT arguments[4];
    const char16_t* texts[] = {u"default", u"caption", u"message", u"horizontal_input"};
    for (int i = 0; i < 4; ++i) {
      VariantInit(&arguments[i]);
      arguments[i].vt = VT_BSTR;
      arguments[i].bstrVal = SysAllocString(reinterpret_cast<LPCOLESTR>(texts[i]));
    }
    DISPPARAMS parameters{arguments, nullptr, 4, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(external_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, &result, nullptr, nullptr), S_OK);
    for (VARIANT& argument : arguments) VariantClear(&argument);
    ASSERT_EQ(result.vt, VT_BSTR);
    // "typed" is in the edit field in both rounds; after Cancel it is discarded and the caller's
    // default comes back.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(result.bstrVal)), expected);
    EXPECT_EQ(shownMessage, u"message");
    VariantClear(&result);
  }
  // The script refers to locals of the loop, so it must not stay installed for a later box.
  tw::SetModalBoxScript(nullptr);
}

TEST_F(OptionPageScriptTest, AGivenUpObjectFailsOrDoesNothing) {
  IDispatch* property = Property();
  // Cuts the objects off from the store, the loader and the callback while references to them are
  // still held, as a page may do after its dialog has gone.
  ReleaseOptionExternal(external_.Get());
  EXPECT_EQ(Run(u"external.raiseEvent('search/x')"), S_OK);
  EXPECT_TRUE(navigated_.empty());
  std::u16string name = u"get";
  LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(name.data())};
  DISPID id = -1;
  // Names still resolve, since that needs none of the lost state; reading a value does need it and
  // fails with E_FAIL.
  ASSERT_EQ(property->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  VARIANT key;
  key.vt = VT_BSTR;
  key.bstrVal = SysAllocString(reinterpret_cast<LPCOLESTR>(u"A"));
  DISPPARAMS parameters{&key, nullptr, 1, 0};
  EXPECT_EQ(property->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr), E_FAIL);
  VariantClear(&key);
}

}  // namespace
