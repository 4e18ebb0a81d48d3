// What the host of a Trident page answers its control: the dialog policies by setting, the
// ambient download control, the UI handler's answers, the old-API page control and the texts of
// navigation errors.
#include <gtest/gtest.h>

#include "TridentControlHost.h"
#include "TridentHostPolicies.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/com.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include <thread>

namespace {

using core_library::testing::FakePropertyService;

constexpr DWORD kCommand7050 = 7050;

// Builds an empty variant whose one piece of information is the marker in wReserved2. The message
// policy tells messages apart by it: with the default settings 53 is swallowed and 52 is refused.
VARIANT MarkedInput(WORD marker) {
  VARIANT in;
  VariantInit(&in);
  in.wReserved2 = marker;
  return in;
}

// The policies read their settings through the property service, so each test puts a fake one into
// the test's service core. properties_ is declared before core_ and so outlives the core that
// points to it.
class TridentHostPolicies : public ::testing::Test {
 protected:
  void SetUp() override { core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_)); }

  void Set(const char16_t* key, const char16_t* value) { properties_.values[key] = value; }

  tw::testing::ScopedPlatformRoot root_;
  FakePropertyService properties_;
  TestServiceCore core_;
};

// Either setting is enough to swallow a dialog. With nothing set, script errors are blocked by
// default and dialogs in general are not, yet message 53 and command 7050 are swallowed as well,
// because the script error setting covers them too.
TEST_F(TridentHostPolicies, DialogsAreSwallowedWhileEitherSettingIsOn) {
  struct Case {
    const char16_t* blockScriptError;  // null: not set (default true)
    const char16_t* blockAllDialog;    // null: not set (default false)
    DWORD command;
    WORD marker;
    HRESULT answer;
  };
  // The print row shows that commands other than these dialogs are refused even while blocking is
  // on. The refusal, OLECMDERR_E_NOTSUPPORTED, leaves the command to the control's own handling.
  const Case cases[] = {
      {nullptr, nullptr, OLECMDID_SHOWSCRIPTERROR, 0, S_OK},
      {nullptr, nullptr, OLECMDID_SHOWMESSAGE, 53, S_OK},
      {nullptr, nullptr, OLECMDID_SHOWMESSAGE, 52, OLECMDERR_E_NOTSUPPORTED},
      {nullptr, nullptr, kCommand7050, 0, S_OK},
      {nullptr, nullptr, OLECMDID_PRINT, 0, OLECMDERR_E_NOTSUPPORTED},
      {u"false", nullptr, OLECMDID_SHOWSCRIPTERROR, 0, OLECMDERR_E_NOTSUPPORTED},
      {u"false", u"false", kCommand7050, 0, OLECMDERR_E_NOTSUPPORTED},
      {u"false", u"true", OLECMDID_SHOWSCRIPTERROR, 0, S_OK},
      {u"false", u"true", OLECMDID_SHOWMESSAGE, 53, S_OK},
  };
  for (const Case& c : cases) {
    // Cleared for each row, since a null in the row means the key is absent and the default
    // applies, which a value left from the row before would hide.
    properties_.values.clear();
    if (c.blockScriptError) Set(u"client.IEBrowser-BlockScriptError", c.blockScriptError);
    if (c.blockAllDialog) Set(u"client.IEBrowser-BlockAllDialog", c.blockAllDialog);
    VARIANT in = MarkedInput(c.marker);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(HostCommandExec(&CGID_DocHostCommandHandler, c.command, 0, &in, &out), c.answer)
        << "command " << c.command << " marker " << c.marker;
    if (c.command == OLECMDID_SHOWSCRIPTERROR && c.answer == S_OK) {
      // Scripts go on running.
      EXPECT_EQ(out.vt, VT_BOOL);
      EXPECT_EQ(out.boolVal, VARIANT_TRUE);
    }
  }
  // The command group is checked before the command: a null or foreign group gets
  // OLECMDERR_E_UNKNOWNGROUP even for a script error that would be swallowed in the right group.
  const GUID other = tw::GuidFromText("00000000-0000-0000-0000-000000000001");
  EXPECT_EQ(HostCommandExec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(HostCommandExec(&other, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
}

TEST_F(TridentHostPolicies, AmbientPropertiesAnswerOnlyTheDownloadControl) {
  DWORD flags = DLCTL_DLIMAGES | DLCTL_SILENT;
  // Takes the address of the flags and not their value, so the variable must outlive the object.
  // That is what lets a later change show without telling the object.
  HostAmbientProperties ambient(&flags);
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(ambient.Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                           nullptr),
            S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(DWORD(result.lVal), flags);
  flags = 0;  // read afresh at every question
  ambient.Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
  EXPECT_EQ(result.lVal, 0);
  // A missing result pointer is answered with E_POINTER, while an ambient property the host does
  // not know, as in the next check, gets S_FALSE and not an error.
  EXPECT_EQ(ambient.Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr,
                           nullptr),
            E_POINTER);
  EXPECT_EQ(ambient.Invoke(-5501, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_FALSE);
  // Starts out non-null so that the check after the refusal proves QueryInterface cleared it, as
  // COM asks.
  void* out = &flags;
  EXPECT_EQ(ambient.QueryInterface(IID_IWebBrowser2, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ambient.QueryInterface(IID_IDispatch, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDispatch*>(&ambient));
}

// Ctrl+N is taken when it comes as a key press with Control held and neither Shift nor Alt, and
// only after SetTakesKeys(true). S_OK tells the control that the host has dealt with the key;
// S_FALSE lets the control handle it.
TEST_F(TridentHostPolicies, UIHandlerSwallowsCtrlNOnly) {
  auto handler = BrowserUIHandler::Make();
  {
    // A handler the page's options did not ask for takes no key.
    BYTE state[256] = {};
    // The high bit of a key's byte means the key is down. The handler learns of Control, Shift and
    // Alt from this keyboard state, as the message itself carries just the one key.
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    HRESULT result = E_FAIL;
    EXPECT_EQ(handler->TranslateAccelerator(0, WM_KEYDOWN, 'N', 0, nullptr, 0, &result), S_FALSE);
  }
  handler->SetTakesKeys(true);
  struct Case {
    bool ctrl, shift, alt;
    UINT message;
    WPARAM key;
    HRESULT answer;
  };
  const Case cases[] = {
      {true, false, false, WM_KEYDOWN, 'N', S_OK},      {true, true, false, WM_KEYDOWN, 'N', S_FALSE},
      {true, false, true, WM_KEYDOWN, 'N', S_FALSE},    {false, false, false, WM_KEYDOWN, 'N', S_FALSE},
      {true, false, false, WM_KEYUP, 'N', S_FALSE},     {true, false, false, WM_KEYDOWN, 'T', S_FALSE},
  };
  for (const Case& c : cases) {
    BYTE state[256] = {};
    if (c.ctrl) state[VK_CONTROL] = 0x80;
    if (c.shift) state[VK_SHIFT] = 0x80;
    if (c.alt) state[VK_MENU] = 0x80;
    SetKeyboardState(state);
    HRESULT result = E_FAIL;
    EXPECT_EQ(handler->TranslateAccelerator(0, c.message, c.key, 0, nullptr, 0, &result), c.answer)
        << c.ctrl << c.shift << c.alt << " " << c.message << " " << char(c.key);
  }
  // The keyboard state belongs to the thread and outlasts the loop, so all keys are released
  // before the rest of the test and the tests after it run.
  BYTE clear[256] = {};
  SetKeyboardState(clear);
  for (HRESULT answer : {handler->ShowUI(0, nullptr, nullptr, nullptr, nullptr, nullptr), handler->HideUI(),
                         handler->UpdateUI(), handler->EnableModeless(VARIANT_TRUE),
                         handler->OnDocWindowActivate(VARIANT_TRUE), handler->OnFrameWindowActivate(VARIANT_TRUE),
                         handler->ResizeBorder(0, 0, 1, 1, nullptr, VARIANT_TRUE)}) {
    EXPECT_EQ(answer, S_OK);
  }
  EXPECT_EQ(handler->QueryStatus(nullptr, 0, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(handler->FilterDataObject(nullptr, nullptr), E_NOTIMPL);
  IDispatch* external = nullptr;
  EXPECT_EQ(handler->GetExternal(&external), E_NOINTERFACE);
  BSTR address = SysAllocString(u"http://example.test/");
  // Starts as a copy of the address pointer so that the null check proves the handler wrote to it.
  // S_FALSE with a null result means the address is used unchanged, and the handler keeps a copy
  // for LastAddress, which is read before the BSTR is freed.
  BSTR translated = address;
  EXPECT_EQ(handler->TranslateUrl(0, address, &translated), S_FALSE);
  EXPECT_EQ(translated, nullptr);
  EXPECT_EQ(handler->LastAddress(), u"http://example.test/");
  SysFreeString(address);
  IOleCommandTarget* target = nullptr;
  // The control reaches the dialog policy through this interface of the handler. With no settings
  // stored, command 7050 is swallowed here as in HostCommandExec, and null arguments are accepted.
  // The reference from QueryInterface is given back below.
  ASSERT_EQ(handler->QueryInterface(__uuidof(IOleCommandTarget), reinterpret_cast<void**>(&target)), S_OK);
  EXPECT_EQ(target->Exec(&CGID_DocHostCommandHandler, kCommand7050, 0, nullptr, nullptr), S_OK);
  target->Release();
}

TEST_F(TridentHostPolicies, PageControlAnswersItsOwnIdAndFreesTheBrowserAtTheLastRelease) {
  IWebBrowser2* browser = nullptr;
  // S_OK, and not S_FALSE, is asked for: COM must not be running on this thread yet, so that the
  // CoUninitialize at the end really closes it.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                             reinterpret_cast<void**>(&browser)),
            S_OK);
  // The control takes a reference of its own on the browser, while the test keeps the one from
  // CoCreateInstance. The release counts at the end rest on this.
  LegacyPageControl* control = LegacyPageControl::Create(browser);
  EXPECT_EQ(control->GetWebBrowser(), browser);
  void* out = nullptr;
  // IDispatch is refused although the control has the dispatch methods: callers reach them through
  // the control's own interface, where they answer that there are no types, names or members.
  EXPECT_EQ(control->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(control->QueryInterface(__uuidof(YILegacyPageControl), &out), S_OK);
  EXPECT_EQ(out, static_cast<YILegacyPageControl*>(control));
  UINT count = 7;
  EXPECT_EQ(control->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(control->GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(control->Invoke(0, IID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(control->Reserved15(), 0);
  // The address is allocated for the caller, who frees it with YyxFree. Before any navigation it
  // is an empty string, not null.
  WCHAR* address = nullptr;
  control->GetLocationURL(&address);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(std::u16string(address), u"");
  YyxFree(address);
  // Two references are open, one from Create and one from the successful QueryInterface, so the
  // counts go 1 and then 0. The browser's own count reaches 0 afterwards only if the control gave
  // its reference back.
  EXPECT_EQ(control->Release(), 1u);
  EXPECT_EQ(control->Release(), 0u);  // the browser's reference goes with it
  EXPECT_EQ(browser->Release(), 0u);
  CoUninitialize();
}

TEST_F(TridentHostPolicies, NavigationErrorTextsAreTakenOnceByCode) {
  // The table is indexed by the code's distance from 0x80040200: 0x80040201 is index 1, "second".
  NavigationErrorTexts::ReplaceForTesting({u"first", u"second"});
  // Copies the text and frees it, and turns a null pointer into "(null)". The checks for an empty
  // string thus also prove that TakeText hands out a string when there is nothing to tell.
  auto take = [](HRESULT code) {
    WCHAR* text = nullptr;
    NavigationErrorTexts::TakeText(code, &text);
    std::u16string taken = text ? text : u"(null)";
    YyxFree(text);
    return taken;
  };
  EXPECT_EQ(take(HRESULT(0x80040201)), u"second");
  EXPECT_EQ(take(HRESULT(0x80040201)), u"");  // once only
  // The low word is 0x200 as for the first text, but the facility is 7 instead of 4, so the whole
  // code has to match and not just its low part.
  EXPECT_EQ(take(HRESULT(0x80070200)), u"");  // another facility
  EXPECT_EQ(take(HRESULT(0x80040202)), u"");  // past the end
  EXPECT_EQ(take(HRESULT(0x800401FF)), u"");  // before the start
  // Taking the second text and asking for codes outside the table left the first one in place.
  EXPECT_EQ(take(HRESULT(0x80040200)), u"first");
  // The table is shared by the whole process, so it is emptied for the tests that follow, and an
  // empty table answers with an empty text.
  NavigationErrorTexts::ReplaceForTesting({});
  EXPECT_EQ(take(HRESULT(0x80040200)), u"");
}

TEST_F(TridentHostPolicies, CriticalSectionGuardLeavesOnceUnlessLeftFirst) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  {
    // The guard takes over a section that is already entered and does not enter it itself.
    // Entering has to come first, or its leave would have no match.
    EnterCriticalSection(&section);
    CriticalSectionGuard guard(&section);
  }
  // Enters the section again on purpose: this is the entry that the guard in the next block takes
  // over.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  {
    CriticalSectionGuard guard(&section);
    // After the first Leave the guard holds nothing, so the second one and the destructor must do
    // nothing. Leaving a section more often than it was entered would corrupt its state.
    guard.Leave();
    guard.Leave();
  }
  // Left exactly once: another thread can take it.
  bool taken = false;
  // A critical section lets its owning thread enter again, so a test on this thread would succeed
  // even with an entry left over. Another thread gets in only when the count is back to zero.
  std::thread other([&] {
    taken = TryEnterCriticalSection(&section);
    if (taken) LeaveCriticalSection(&section);
  });
  // Joined before taken is read, and before the section is deleted.
  other.join();
  EXPECT_TRUE(taken);
  DeleteCriticalSection(&section);
}

}  // namespace
