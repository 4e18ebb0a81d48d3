// The embedded browser's general interface: each operation reaching the control (or the shown
// document's command target) with its arguments, the font zoom kept within the control's range,
// the element standing for the window, the saved-page address, favourites as Internet shortcuts
// and the control's events reaching their handlers with their arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "helper/UIWebBrowser.h"
#include "platform/com.h"
#include "platform/shell.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

// A TUIWebBrowser is driven in three ways. UseControl gives it a RecordingBrowser that writes the
// calls it gets as lines of text; document commands take another route, through a
// RecordingDocument that writes into the same list, so a line starting with Exec instead of ExecWB
// shows which way a command went. The event test needs no control and passes argument arrays
// straight to Invoked. The fixture at the end uses a real control on pages of a loopback server,
// where tests pump messages until the page has arrived.
std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }
// A null pointer, an empty variant and an empty string give three different texts, so a test can
// tell an argument left out from one passed empty. A null BSTR counts as an empty string, as is
// usual for BSTRs. A type not handled here shows as "vt" and its number, which then fails the
// comparison visibly.
std::string TextOf(const VARIANT* value) {
  if (!value) return "null";
  if (value->vt == VT_EMPTY) return "empty";
  if (value->vt == VT_I4) return std::to_string(value->lVal);
  if (value->vt == VT_BSTR) return value->bstrVal ? Narrow(std::u16string(value->bstrVal, SysStringLen(value->bstrVal))) : "";
  return "vt" + std::to_string(value->vt);
}
// A null group is how a command target is asked for the standard commands, so it gets a name of
// its own and is not treated as an error.
std::string GroupOf(const GUID* group) {
  if (!group) return "standard";
  if (*group == CGID_MSHTML) return "mshtml";
  if (*group == tw::GuidFromText("ED016940-BD5B-11CF-BA4E-00C04FD70816")) return "browser";
  return "other";
}

// The shown document's command target, recording each command.
class RecordingDocument final : public tw::ComObject<RecordingDocument, IDispatch, IOleCommandTarget> {
 public:
  // The list is borrowed from the control that made this document, so the control has to outlive
  // it.
  explicit RecordingDocument(std::vector<std::string>* calls) : calls_(calls) {}
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  STDMETHOD(QueryStatus)(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return E_NOTIMPL; }
  // Records group, command id and option, in that order: "Exec standard 6 2" is command 6 of the
  // standard group with option 2. The in and out arguments are not recorded.
  STDMETHOD(Exec)(const GUID* group, DWORD command, DWORD options, VARIANT*, VARIANT*) override {
    calls_->push_back("Exec " + GroupOf(group) + " " + std::to_string(command) + " " + std::to_string(options));
    return S_OK;
  }

 private:
  std::vector<std::string>* calls_;
};

// A control that records what it is asked, with a font zoom range of 0 to 4, an address and a
// title that tests set, and an ExecWB that can be made to throw.
class RecordingBrowser final : public tw::ComObject<RecordingBrowser, IWebBrowser2> {
 public:
  // Shared with the documents that get_Document hands out, so calls by either route stay in one
  // sequence.
  std::vector<std::string> calls;
  std::u16string location, title;
  bool hasDocument = true;
  // Affects ExecWB alone; the document's Exec goes on answering while it is set.
  bool throwing = false;

// The text is an expression evaluated inside the method, so it can use the parameter names given
// in Params.
#define TW_RECORD(Name, Params, Text)  \
  STDMETHOD(Name) Params override {    \
    calls.push_back(Text);             \
    return S_OK;                       \
  }
// Answers without leaving a line, so an operation that wrongly ended up in one of these would show
// as a missing call.
#define TW_NOT_HERE(Name, Params) \
  STDMETHOD(Name) Params override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  TW_RECORD(GoBack, (), "GoBack")
  TW_RECORD(GoForward, (), "GoForward")
  TW_RECORD(GoHome, (), "GoHome")
  TW_RECORD(GoSearch, (), "GoSearch")
  STDMETHOD(Navigate)(BSTR url, VARIANT* flags, VARIANT* frame, VARIANT* postData, VARIANT* headers) override {
    calls.push_back("Navigate " + Narrow(url) + " " + TextOf(flags) + " " + TextOf(frame) + " " + TextOf(postData) +
                    " " + TextOf(headers));
    return S_OK;
  }
  TW_RECORD(Refresh, (), "Refresh")
  TW_RECORD(Refresh2, (VARIANT * level), "Refresh2 " + TextOf(level))
  TW_RECORD(Stop, (), "Stop")
  TW_NOT_HERE(get_Application, (IDispatch**))
  TW_NOT_HERE(get_Parent, (IDispatch**))
  TW_NOT_HERE(get_Container, (IDispatch**))
  STDMETHOD(get_Document)(IDispatch** document) override {
    *document = nullptr;
    // No document is still S_OK with a null pointer, so callers have to test the pointer and not
    // just the result. Otherwise each call makes a new document, and Detach passes its reference
    // on to the caller.
    if (!hasDocument) return S_OK;
    *document = RecordingDocument::Make(&calls).Detach();
    return S_OK;
  }
  TW_NOT_HERE(get_TopLevelContainer, (VARIANT_BOOL*))
  TW_NOT_HERE(get_Type, (BSTR*))
  TW_NOT_HERE(get_Left, (LONG*))
  TW_NOT_HERE(put_Left, (LONG))
  TW_NOT_HERE(get_Top, (LONG*))
  TW_NOT_HERE(put_Top, (LONG))
  TW_NOT_HERE(get_Width, (LONG*))
  TW_NOT_HERE(put_Width, (LONG))
  TW_NOT_HERE(get_Height, (LONG*))
  TW_NOT_HERE(put_Height, (LONG))
  STDMETHOD(get_LocationName)(BSTR* name) override {
    *name = SysAllocStringLen(title.data(), UINT(title.size()));
    return S_OK;
  }
  STDMETHOD(get_LocationURL)(BSTR* url) override {
    *url = SysAllocStringLen(location.data(), UINT(location.size()));
    return S_OK;
  }
  STDMETHOD(get_Busy)(VARIANT_BOOL* busy) override {
    *busy = VARIANT_FALSE;
    return S_OK;
  }
  TW_RECORD(Quit, (), "Quit")
  TW_RECORD(ClientToWindow, (int* width, int* height),
            "ClientToWindow " + std::to_string(*width) + " " + std::to_string(*height))
  TW_RECORD(PutProperty, (BSTR name, VARIANT value), "PutProperty " + Narrow(name) + " " + TextOf(&value))
  TW_RECORD(GetProperty, (BSTR name, VARIANT*), "GetProperty " + Narrow(name))
  TW_NOT_HERE(get_Name, (BSTR*))
  TW_NOT_HERE(get_HWND, (SHANDLE_PTR*))
  TW_NOT_HERE(get_FullName, (BSTR*))
  TW_NOT_HERE(get_Path, (BSTR*))
  TW_NOT_HERE(get_Visible, (VARIANT_BOOL*))
  TW_NOT_HERE(put_Visible, (VARIANT_BOOL))
  TW_NOT_HERE(get_StatusBar, (VARIANT_BOOL*))
  TW_NOT_HERE(put_StatusBar, (VARIANT_BOOL))
  TW_NOT_HERE(get_StatusText, (BSTR*))
  TW_NOT_HERE(put_StatusText, (BSTR))
  TW_NOT_HERE(get_ToolBar, (int*))
  TW_NOT_HERE(put_ToolBar, (int))
  TW_NOT_HERE(get_MenuBar, (VARIANT_BOOL*))
  TW_NOT_HERE(put_MenuBar, (VARIANT_BOOL))
  TW_NOT_HERE(get_FullScreen, (VARIANT_BOOL*))
  TW_NOT_HERE(put_FullScreen, (VARIANT_BOOL))
  STDMETHOD(Navigate2)(VARIANT* url, VARIANT* flags, VARIANT* frame, VARIANT* postData, VARIANT* headers) override {
    calls.push_back("Navigate2 " + TextOf(url) + " " + TextOf(flags) + " " + TextOf(frame) + " " + TextOf(postData) +
                    " " + TextOf(headers));
    return S_OK;
  }
  STDMETHOD(QueryStatusWB)(OLECMDID command, OLECMDF* status) override {
    calls.push_back("QueryStatusWB " + std::to_string(command));
    *status = OLECMDF(OLECMDF_SUPPORTED | OLECMDF_ENABLED);
    return S_OK;
  }
  STDMETHOD(ExecWB)(OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT* out) override {
    // Comes before the zoom range is answered, so while this is set even the range cannot be read.
    if (throwing) throw std::runtime_error("the control failed");
    if (command == OLECMDID_GETZOOMRANGE) {  // asked, not recorded: the zoom asks it each time
      out->vt = VT_I4;
      // The range is packed into one number, the lowest zoom in the low word and the highest in
      // the high word: 0 and 4 give 262144.
      out->lVal = 0 | (4 << 16);
      return S_OK;
    }
    calls.push_back("ExecWB " + std::to_string(command) + " " + std::to_string(option) + " " + TextOf(in));
    return S_OK;
  }
  TW_RECORD(ShowBrowserBar, (VARIANT * clsid, VARIANT*, VARIANT*), "ShowBrowserBar " + TextOf(clsid))
  TW_NOT_HERE(get_ReadyState, (READYSTATE*))
  TW_NOT_HERE(get_Offline, (VARIANT_BOOL*))
  TW_NOT_HERE(put_Offline, (VARIANT_BOOL))
  TW_NOT_HERE(get_Silent, (VARIANT_BOOL*))
  TW_NOT_HERE(put_Silent, (VARIANT_BOOL))
  TW_NOT_HERE(get_RegisterAsBrowser, (VARIANT_BOOL*))
  TW_NOT_HERE(put_RegisterAsBrowser, (VARIANT_BOOL))
  TW_NOT_HERE(get_RegisterAsDropTarget, (VARIANT_BOOL*))
  TW_NOT_HERE(put_RegisterAsDropTarget, (VARIANT_BOOL))
  TW_NOT_HERE(get_TheaterMode, (VARIANT_BOOL*))
  TW_NOT_HERE(put_TheaterMode, (VARIANT_BOOL))
  TW_NOT_HERE(get_AddressBar, (VARIANT_BOOL*))
  TW_NOT_HERE(put_AddressBar, (VARIANT_BOOL))
  TW_NOT_HERE(get_Resizable, (VARIANT_BOOL*))
  TW_NOT_HERE(put_Resizable, (VARIANT_BOOL))
#undef TW_RECORD
#undef TW_NOT_HERE
};

TEST(UIWebBrowserOperations, EachOperationReachesTheControlWithItsArguments) {
  tw::testing::ScopedPlatformRoot root;
  auto control = RecordingBrowser::Make();
  TUIWebBrowser browser;
  // Takes the place of Create: the browser works on this control without a window of its own.
  browser.UseControl(control.Get());
  VARIANT bar;
  VariantInit(&bar);
  bar.vt = VT_BSTR;
  bar.bstrVal = SysAllocString(u"{bar}");
  // The numbers in the expected lines are the platform's command ids and options. Print and
  // PrintSetup both send 6, OLECMDID_PRINT, and differ in the option: 2 asks for no prompt and 1
  // asks for one. The zoom calls send 19, OLECMDID_ZOOM, and reading the zoom passes an empty
  // input where setting it passes a number.
  struct Case {
    const char* name;
    std::function<void()> operation;
    std::string call;
  } cases[] = {
      {"GoBack", [&] { browser.GoBack(); }, "GoBack"},
      {"GoForward", [&] { browser.GoForward(); }, "GoForward"},
      {"GoHome", [&] { browser.GoHome(); }, "GoHome"},
      {"GoSearch", [&] { browser.GoSearch(); }, "GoSearch"},
      {"Refresh", [&] { browser.Refresh(); }, "Refresh"},
      {"Refresh2", [&] { browser.Refresh2(3); }, "Refresh2 3"},
      {"Stop", [&] { browser.Stop(); }, "Stop"},
      {"Quit", [&] { browser.Quit(); }, "Quit"},
      // The short forms pass empty post data and headers.
      {"Navigate", [&] { browser.Navigate(u"http://a.example/", 4, u"side"); }, "Navigate http://a.example/ 4 side empty empty"},
      {"Navigate2", [&] { browser.Navigate2(u"http://b.example/", 2); }, "Navigate2 http://b.example/ 2  empty empty"},
      {"ClientToWindow", [&] { int w = 300, h = 200; browser.ClientToWindow(&w, &h); }, "ClientToWindow 300 200"},
      {"PutProperty", [&] { VARIANT v; VariantInit(&v); v.vt = VT_I4; v.lVal = 7; browser.PutProperty(u"key", v); },
       "PutProperty key 7"},
      {"GetProperty", [&] { VARIANT v; VariantInit(&v); browser.GetProperty(u"key", &v); }, "GetProperty key"},
      {"QueryStatusWB", [&] { EXPECT_EQ(browser.QueryStatusWB(OLECMDID_COPY), OLECMDF_SUPPORTED | OLECMDF_ENABLED); },
       "QueryStatusWB 12"},
      {"ShowBrowserBar", [&] { browser.ShowBrowserBar(&bar, nullptr, nullptr); }, "ShowBrowserBar {bar}"},
      {"CopyToClipboard", [&] { browser.CopyToClipboard(); }, "ExecWB 12 0 null"},
      {"Print", [&] { browser.Print(); }, "Exec standard 6 2"},
      {"PrintSetup", [&] { browser.PrintSetup(); }, "Exec standard 6 1"},
      {"PrintPreView", [&] { browser.PrintPreView(); }, "Exec standard 7 0"},
      {"PageSetup", [&] { browser.PageSetup(); }, "Exec standard 8 0"},
      {"SaveDialog", [&] { browser.SaveDialog(); }, "Exec standard 4 0"},
      {"Properties", [&] { browser.Properties(); }, "Exec standard 10 0"},
      {"Find", [&] { browser.Find(); }, "Exec browser 1 0"},
      {"ViewSource", [&] { browser.ViewSource(); }, "Exec browser 2 0"},
      {"Options", [&] { browser.Options(); }, "Exec browser 3 0"},
      {"EditMode", [&] { browser.EditMode(); }, "Exec mshtml 2127 0"},
      {"BrowserMode", [&] { browser.BrowserMode(); }, "Exec mshtml 2126 0"},
      // The zoom is kept within the range the control answers (0 to 4 here).
      {"SetFontZoom above", [&] { browser.SetFontZoom(9); }, "ExecWB 19 2 4"},
      {"SetFontZoom below", [&] { browser.SetFontZoom(-2); }, "ExecWB 19 2 0"},
      {"SetFontZoom inside", [&] { browser.SetFontZoom(3); }, "ExecWB 19 2 3"},
      {"GetFontZoom", [&] { browser.GetFontZoom(); }, "ExecWB 19 2 empty"},
  };
  for (const Case& c : cases) {
    // Cleared per case, so the check below also catches an operation that reaches the control
    // twice.
    control->calls.clear();
    c.operation();
    ASSERT_EQ(control->calls.size(), 1u) << c.name;
    EXPECT_EQ(control->calls[0], c.call) << c.name;
  }
  // Frees the string the ShowBrowserBar case points to, so it has to wait until the cases have
  // run.
  VariantClear(&bar);
  EXPECT_EQ(browser.FontZoomRangeLow(), 0);
  EXPECT_EQ(browser.FontZoomRangeHigh(), 4);

  // A failing control is answered, never thrown; without a document the commands do nothing.
  control->throwing = true;
  EXPECT_EQ(browser.ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DODEFAULT), E_FAIL);
  // The zoom is returned as a plain number, so a failure reads as 0, which is also the smallest
  // valid zoom.
  EXPECT_EQ(browser.GetFontZoom(), 0);
  control->hasDocument = false;
  // Drops the lines of the earlier cases, so the empty list below speaks for Print and EditMode
  // alone.
  control->calls.clear();
  EXPECT_EQ(browser.Print(), E_FAIL);
  EXPECT_EQ(browser.EditMode(), E_FAIL);
  EXPECT_TRUE(control->calls.empty());
  EXPECT_FALSE(browser.Document());
  EXPECT_FALSE(browser.MainElement());
}

TEST(UIWebBrowserOperations, ASavedPageShowsItsRealAddressOnlyWhenItIsAnMhtFile) {
  tw::testing::ScopedPlatformRoot root;
  auto control = RecordingBrowser::Make();
  TUIWebBrowser browser;
  browser.UseControl(control.Get());
  // The ending has to be exactly ".mht", in any letter case and with a "#part" ignored. A longer
  // ".mhtml" or a path that merely ends in "mht" keeps the shown address, and so does a saved page
  // whose real address is unknown.
  struct Case {
    std::u16string shown, trueLocation, expected;
  } cases[] = {
      {u"file:///saved/page.mht", u"http://real.example/", u"http://real.example/"},
      {u"file:///saved/PAGE.MHT", u"http://real.example/", u"http://real.example/"},
      {u"file:///saved/page.mht#part", u"http://real.example/", u"http://real.example/"},
      {u"file:///saved/page.mht", u"", u"file:///saved/page.mht"},
      {u"file:///saved/page.mhtml", u"http://real.example/", u"file:///saved/page.mhtml"},
      {u"http://other.example/mht", u"http://real.example/", u"http://other.example/mht"},
  };
  for (const Case& c : cases) {
    control->location = c.shown;
    // LocationURL2 combines this with the control's address when it is asked, so setting both is
    // enough and no navigation is needed.
    browser.TrueLocationURL = c.trueLocation;
    EXPECT_EQ(Narrow(browser.LocationURL2()), Narrow(c.expected)) << Narrow(c.shown);
  }
}

// Asks the platform directly and not the browser, so the checks do not depend on the code under
// test. The callers make their ScopedPlatformRoot first, because the folder is looked up at each
// call.
std::filesystem::path FavoritesFolder() { return tw::Utf16ToUtf8(tw::SpecialFolderPath(CSIDL_FAVORITES)); }

TEST(UIWebBrowserOperations, AFavouriteIsAShortcutInsideTheFavoritesFolderWhateverItsTitle) {
  tw::testing::ScopedPlatformRoot root;
  const std::u16string folder = TUIWebBrowser::getFavfolder();
  ASSERT_FALSE(folder.empty());
  // Asking for the folder has also created it, since nothing else in this test has made one yet.
  EXPECT_TRUE(std::filesystem::is_directory(tw::Utf16ToUtf8(folder)));
  // Characters that a file name cannot hold are dropped, not replaced, so "a<b>c" becomes "abc".
  // Leading dots go as well, which turns the climbing path into plain "escapehere". A dot inside a
  // name stays, as the one in "httpe.examplex" shows.
  struct Case {
    std::u16string title, url, fileName;
  } cases[] = {
      {u"ニュース: 今日の話題", u"http://a.example/", u"ニュース 今日の話題.url"},
      {u"../../../escape\\here", u"http://b.example/", u"escapehere.url"},
      {u"/etc/passwd", u"http://c.example/", u"etcpasswd.url"},
      {u"a<b>c|d?e*f\"g", u"http://d.example/", u"abcdefg.url"},
      // A title with nothing left names the shortcut after its address.
      {u"..", u"http://e.example/x", u"httpe.examplex.url"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(TUIWebBrowser::addURLFavorites(c.url, c.title), S_OK) << Narrow(c.title);
    const std::u16string path = folder + u"/" + c.fileName;
    std::u16string url;
    // Reading the shortcut back from the expected path proves both the file name and the address
    // stored in it.
    EXPECT_EQ(tw::ReadInternetShortcut(reinterpret_cast<LPCWSTR>(path.c_str()), url), S_OK) << Narrow(c.fileName);
    EXPECT_EQ(Narrow(url), Narrow(c.url));
  }
  // Nothing was written outside the folder.
  std::size_t inside = 0;
  // The walk is recursive, so a folder made from a slash in a title would show up too, both as an
  // extra entry and through the parent of the file inside it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(FavoritesFolder())) {
    EXPECT_EQ(entry.path().parent_path(), FavoritesFolder()) << entry.path();
    ++inside;
  }
  // One file per title, which also shows that no shortcut overwrote another.
  EXPECT_EQ(inside, std::size(cases));
}

TEST(UIWebBrowserOperations, AddingThePageTellsTheUserWhyItCouldNot) {
  tw::testing::ScopedPlatformRoot root;
  auto control = RecordingBrowser::Make();
  TUIWebBrowser browser;
  browser.UseControl(control.Get());
  tw::testing::ScriptedBoxes boxes;
  // Each box's texts, read while it is up, then closed as the user does.
  std::vector<std::u16string> said;
  // Three answers for the three calls that fail. The successful AddFavorites in between must not
  // open a box, or it would use up an answer and shift the texts that follow.
  for (int box = 0; box < 3; ++box)
    boxes.Do([&](const tw::ModalBoxInfo& info) {
      std::u16string texts;
      // Collects the texts of all the box's children, buttons included, with "|" between them; the
      // checks therefore search for the message and do not compare the whole. The callback has to
      // be a plain function, so it cannot capture, and the string travels through the LPARAM.
      EnumChildWindows(
          info.box,
          [](HWND child, LPARAM into) {
            // Texts of 256 characters or more would be cut, which is ample for these messages.
            WCHAR text[256] = {};
            GetWindowTextW(child, text, 256);
            *reinterpret_cast<std::u16string*>(into) += std::u16string(reinterpret_cast<const char16_t*>(text)) + u"|";
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&texts));
      said.push_back(texts);
      // Posting returns at once; the box closes when its own message loop gets to the command.
      PostMessageW(info.box, WM_COMMAND, IDOK, 0);
    });

  control->title = u"Page";
  EXPECT_FALSE(browser.AddFavorites());  // no page yet
  control->location = u"http://page.example/";
  EXPECT_TRUE(browser.AddFavorites());
  // The title alone makes the file name, with ".url" added.
  EXPECT_TRUE(std::filesystem::exists(FavoritesFolder() / "Page.url"));
  // A folder that cannot be made: a file stands in its place.
  std::filesystem::remove_all(FavoritesFolder());
  std::ofstream(FavoritesFolder()) << "not a folder";
  EXPECT_FALSE(browser.AddFavorites());
  // No Organize Favorites dialog here.
  EXPECT_FALSE(browser.OrganizeFav());

  // Three boxes came up. A page without an address and the missing Organize dialog both say that
  // the favourites could not be accessed, while the folder that cannot be made says that the page
  // cannot be added.
  ASSERT_EQ(said.size(), 3u);
  const auto says = [](const std::u16string& texts, const char16_t* message) {
    return texts.find(message) != std::u16string::npos;
  };
  EXPECT_TRUE(says(said[0], u"お気に入りにアクセスできませんでした。")) << Narrow(said[0]);
  EXPECT_TRUE(says(said[1], u"このページはお気に入りに登録できません。")) << Narrow(said[1]);
  EXPECT_TRUE(says(said[2], u"お気に入りにアクセスできませんでした。")) << Narrow(said[2]);
}

// Arguments of an event in their declared order, sent last first as the control sends them.
struct EventCall {
  // Copies of the variants only: strings and the targets of references still belong to the test.
  std::vector<VARIANTARG> args;
  // Reversing here lets the tests list arguments in the order of the event's declaration: progress
  // 30 of 100 is stored as 100, 30.
  explicit EventCall(std::vector<VARIANTARG> declared) : args(declared.rbegin(), declared.rend()) {}
  // Calls the browser's event entry directly, so no control or connection is needed. There are no
  // named arguments, and an event without arguments passes a null array and a count of 0.
  void To(TUIWebBrowser& browser, DISPID id) {
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, UINT(args.size()), 0};
    browser.Invoked(id, &params);
  }
};
VARIANTARG Long(LONG value) {
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_I4;
  arg.lVal = value;
  return arg;
}
// An automation true is -1 and not 1, so the value has to be converted.
VARIANTARG Bool(bool value) {
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_BOOL;
  arg.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return arg;
}
// The variant borrows the string. The caller frees it once, and clearing the variant as well would
// free it twice.
VARIANTARG Text(BSTR text) {
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = text;
  return arg;
}
// The variant points at the caller's variable, which is how a handler's answer gets back to the
// sender. That variable has to outlive the call, and its real type has to match the one named
// here.
VARIANTARG ByRef(VARTYPE type, void* value) {
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VARTYPE(type | VT_BYREF);
  arg.byref = value;
  return arg;
}

TEST(UIWebBrowserOperations, EventsReachTheirHandlersWithTheirArgumentsAndAnswers) {
  tw::testing::ScopedPlatformRoot root;
  TUIWebBrowser browser;
  std::vector<std::string> heard;
  browser.OnStatusTextChange = [&](const std::u16string& text) { heard.push_back("status " + Narrow(text)); };
  browser.OnProgressChange = [&](LONG progress, LONG max) {
    heard.push_back("progress " + std::to_string(progress) + "/" + std::to_string(max));
  };
  browser.OnCommandStateChange = [&](LONG command, bool enable) {
    heard.push_back("command " + std::to_string(command) + (enable ? " on" : " off"));
  };
  browser.OnDownloadBegin = [&] { heard.push_back("begin"); };
  // Handlers receive plain strings and a bool although the event carries variants by reference.
  // What this one leaves in cancel has to come back out through the sender's VARIANT_BOOL.
  browser.OnBeforeNavigate2 = [&](IDispatch*, const std::u16string& url, const VARIANT* flags,
                                  const std::u16string& frame, const VARIANT*, const std::u16string& headers,
                                  bool& cancel) {
    heard.push_back("before " + Narrow(url) + " " + TextOf(flags) + " " + Narrow(frame) + " " + Narrow(headers));
    cancel = true;
  };
  browser.OnNavigateError = [&](IDispatch*, const std::u16string& url, const std::u16string&, LONG status, bool&) {
    heard.push_back("error " + Narrow(url) + " " + std::to_string(status));
  };
  // Takes references, so the change has to reach the sender's own variables: 300 by 200 becomes
  // 310 by 220.
  browser.OnClientToHostWindow = [&](LONG& width, LONG& height) {
    heard.push_back("client " + std::to_string(width) + "x" + std::to_string(height));
    width += 10;
    height += 20;
  };
  browser.OnWindowSetWidth = [&](LONG width) { heard.push_back("width " + std::to_string(width)); };
  browser.OnWindowStateChanged = [&](DWORD flags, DWORD mask) {
    heard.push_back("state " + std::to_string(flags) + "&" + std::to_string(mask));
  };
  browser.OnNewProcess = [&](LONG cause, IDispatch*, bool& cancel) {
    heard.push_back("process " + std::to_string(cause));
    cancel = true;
  };
  browser.OnRedirectXDomainBlocked = [&](IDispatch*, const std::u16string& from, const std::u16string& to,
                                         const std::u16string&, LONG status) {
    heard.push_back("redirect " + Narrow(from) + ">" + Narrow(to) + " " + std::to_string(status));
  };

  // Owned by the test until the end. The variants below borrow these strings, and several events
  // use the same ones again.
  BSTR status = SysAllocString(u"Loading"), url = SysAllocString(u"http://x.example/"),
       frame = SysAllocString(u"main"), headers = SysAllocString(u"H: 1"), to = SysAllocString(u"http://y.example/");
  // Kept in named variables because the events pass them by reference. The empty one serves as the
  // post data of a navigation that posts nothing.
  VARIANT urlValue = Text(url), flagsValue = Long(4), frameValue = Text(frame), headersValue = Text(headers),
          empty = VARIANT{}, code = Long(404), toValue = Text(to);
  VARIANT_BOOL cancel = VARIANT_FALSE, processCancel = VARIANT_FALSE;
  LONG width = 300, height = 200;
  EventCall({Text(status)}).To(browser, DISPID_STATUSTEXTCHANGE);
  EventCall({Long(30), Long(100)}).To(browser, DISPID_PROGRESSCHANGE);
  EventCall({Long(CSC_NAVIGATEBACK), Bool(true)}).To(browser, DISPID_COMMANDSTATECHANGE);
  EventCall({}).To(browser, DISPID_DOWNLOADBEGIN);
  // The blank first argument fills the place of the sending object, which the handlers here
  // ignore. It still has to be sent, because arguments are found by position.
  EventCall({VARIANTARG{}, ByRef(VT_VARIANT, &urlValue), ByRef(VT_VARIANT, &flagsValue), ByRef(VT_VARIANT, &frameValue),
             ByRef(VT_VARIANT, &empty), ByRef(VT_VARIANT, &headersValue), ByRef(VT_BOOL, &cancel)})
      .To(browser, DISPID_BEFORENAVIGATE2);
  EventCall({VARIANTARG{}, ByRef(VT_VARIANT, &urlValue), ByRef(VT_VARIANT, &frameValue), ByRef(VT_VARIANT, &code),
             ByRef(VT_BOOL, &cancel)})
      .To(browser, DISPID_NAVIGATEERROR);
  // Ids given as bare numbers here and below; the expected list shows which handler each one
  // reaches, 268 being the client to host window conversion.
  EventCall({ByRef(VT_I4, &width), ByRef(VT_I4, &height)}).To(browser, 268);
  EventCall({Long(640)}).To(browser, 266);
  EventCall({Long(3), Long(7)}).To(browser, 283);
  EventCall({Long(1), VARIANTARG{}, ByRef(VT_BOOL, &processCancel)}).To(browser, 284);
  EventCall({VARIANTARG{}, ByRef(VT_VARIANT, &urlValue), ByRef(VT_VARIANT, &toValue), ByRef(VT_VARIANT, &frameValue),
             ByRef(VT_VARIANT, &code)})
      .To(browser, 286);
  // An event without a handler, and one sent short of its arguments, reach nobody.
  EventCall({Long(5)}).To(browser, 264);
  EventCall({Long(5)}).To(browser, DISPID_PROGRESSCHANGE);

  // Eleven lines for thirteen events, as the last two must leave nothing. The 2 in the third line
  // is the value of CSC_NAVIGATEBACK.
  const std::vector<std::string> expected = {"status Loading",
                                             "progress 30/100",
                                             "command 2 on",
                                             "begin",
                                             "before http://x.example/ 4 main H: 1",
                                             "error http://x.example/ 404",
                                             "client 300x200",
                                             "width 640",
                                             "state 3&7",
                                             "process 1",
                                             "redirect http://x.example/>http://y.example/ 404"};
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(cancel, VARIANT_TRUE);  // BeforeNavigate2's answer, kept by a NavigateError that left it
  EXPECT_EQ(processCancel, VARIANT_TRUE);
  EXPECT_EQ(width, 310);
  EXPECT_EQ(height, 220);
  // The variants that borrowed these strings are not cleared, so this is the one place they are
  // freed.
  for (BSTR text : {status, url, frame, headers, to}) SysFreeString(text);
}

// The real control showing pages of the loopback server.
class UIWebBrowserOnPages : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can take a running
  // server and a created control for granted.
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(browser_.Create(window_, RECT{0, 0, 400, 300}));
  }
  // The page is registered before the navigation asks for it. Both parts of the wait matter: the
  // address rules out the previous page, which is idle too, and Busy rules out a page still
  // loading. A failed assertion ends Show alone, and the calling test goes on.
  void Show(const std::string& path, const std::string& markup) {
    server_.AddPage(path, markup);
    const std::u16string url = tw::Utf8ToUtf16(server_.Url(path));
    ASSERT_EQ(browser_.Navigate(url), S_OK);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return browser_.LocationURL() == url && !browser_.Busy(); }));
  }
  // Turns an element into text that can be compared, "none" standing for a null pointer or an
  // object that is no HTML element. The tag string belongs to the caller of get_tagName and is
  // freed here.
  static std::string TagOf(IDispatch* element) {
    ComPtr<IHTMLElement> html;
    if (!element || FAILED(element->QueryInterface(__uuidof(IHTMLElement), html.PutVoid()))) return "none";
    BSTR tag = nullptr;
    html->get_tagName(&tag);
    std::string text = tag ? Narrow(std::u16string(tag, SysStringLen(tag))) : "";
    SysFreeString(tag);
    return text;
  }

  // Members are destroyed in reverse order, so the browser goes before its parent window and the
  // server, and the platform root goes last. Keep new members that use the platform below it.
  tw::testing::ScopedPlatformRoot root_;
  tw::standins::LoopbackHttpServer server_;
  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 420, 340}};
  TUIWebBrowser browser_;
};

TEST_F(UIWebBrowserOnPages, TheMainElementIsTheRootInStandardsModeAndElseTheBody) {
  EXPECT_FALSE(browser_.MainElement());  // nothing shown yet
  // The document type puts the page in standards mode; the second page lacks one and shows in
  // quirks mode, where the body stands for the window.
  Show("/standards.html", "<!DOCTYPE html><html><body>standards</body></html>");
  EXPECT_EQ(TagOf(browser_.MainElement().Get()), "HTML");
  Show("/quirks.html", "<html><body>quirks</body></html>");
  EXPECT_EQ(TagOf(browser_.MainElement().Get()), "BODY");
}

TEST_F(UIWebBrowserOnPages, TheFontZoomStaysWithinTheControlsRange) {
  Show("/zoom.html", "<html><body>text</body></html>");
  EXPECT_EQ(browser_.FontZoomRangeLow(), 0);
  EXPECT_EQ(browser_.FontZoomRangeHigh(), 4);
  // A new control starts in the middle of its range, so the cases below can move it both ways.
  EXPECT_EQ(browser_.GetFontZoom(), 2);
  struct Case {
    int asked, kept;
  } cases[] = {{3, 3}, {9, 4}, {-1, 0}, {0, 0}, {4, 4}};
  for (const Case& c : cases) {
    // A value outside the range is no error: asking for 9 succeeds and leaves the zoom at 4, and
    // -1 leaves it at 0.
    EXPECT_EQ(browser_.SetFontZoom(c.asked), S_OK) << c.asked;
    EXPECT_EQ(browser_.GetFontZoom(), c.kept) << c.asked;
  }
  // The commands the control does not carry answer its own error.
  EXPECT_EQ(browser_.Print(), OLECMDERR_E_UNKNOWNGROUP);
  // There is a document here and it answered, so its own code is passed on, unlike the E_FAIL
  // given when there is no document to ask.
  EXPECT_EQ(browser_.EditMode(), OLECMDERR_E_NOTSUPPORTED);
}

TEST_F(UIWebBrowserOnPages, TheDocumentSourceIsReadAndReplacedAsText) {
  EXPECT_EQ(browser_.DocumentSource(), u"");  // nothing shown yet
  // With no document there is nothing to write into, so the text is refused and not kept for
  // later.
  EXPECT_EQ(browser_.SetDocumentSource(u"<p>nowhere</p>"), E_FAIL);
  Show("/source.html", "<!DOCTYPE html><html><body><p id=\"greeting\">Hello &amp; welcome</p></body></html>");
  const std::u16string url = browser_.LocationURL();
  const std::string source = Narrow(browser_.DocumentSource());
  // The entity is still written as "&amp;", so what comes back is markup and not the text a reader
  // sees.
  EXPECT_NE(source.find("<p id=\"greeting\">Hello &amp; welcome</p>"), std::string::npos) << source;
  // A search backwards from position 0 can match at the very start only, so this tests for a
  // prefix.
  EXPECT_EQ(source.rfind("<!DOCTYPE html>", 0), 0u) << source;  // read back, it keeps its mode

  // The text shows in place of the page, at the same address, and the page's own text is now it.
  ASSERT_EQ(browser_.SetDocumentSource(u"<html><body><b>日本語の本文</b></body></html>"), S_OK);
  // The text was written into the shown document without a navigation, so the address stays.
  EXPECT_EQ(browser_.LocationURL(), url);
  EXPECT_NE(browser_.DocumentSource().find(u"<b>日本語の本文</b>"), std::u16string::npos);
  EXPECT_EQ(TagOf(browser_.MainElement().Get()), "BODY");  // no document type: quirks mode

  // A file's bytes in the charset the page names.
  WCHAR temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);  // the test's own platform root
  const std::filesystem::path file =
      std::filesystem::path(Narrow(reinterpret_cast<const char16_t*>(temp))) / "source.html";
  // Binary mode keeps the bytes as they are. The four escaped ones are the Shift_JIS form of the
  // two characters looked for below, so they come out right only if the charset in the page is
  // obeyed.
  std::ofstream(file, std::ios::binary) << "<html><head><meta charset=\"shift_jis\"></head><body>\x93\xfa\x96\x7b</body></html>";
  ASSERT_EQ(browser_.LoadDocumentSource(tw::Utf8ToUtf16(file.string())), S_OK);
  EXPECT_NE(browser_.DocumentSource().find(u"日本"), std::u16string::npos) << Narrow(browser_.DocumentSource());
  std::filesystem::remove(file);
  // With the file gone, the load has to report an error and not quietly show an empty page.
  EXPECT_NE(browser_.LoadDocumentSource(tw::Utf8ToUtf16(file.string())), S_OK);
}

TEST_F(UIWebBrowserOnPages, ANewWindowShowsTheAddressTheLastOneShowed) {
  Show("/kept.html", "<html><body>kept</body></html>");
  const std::u16string shown = browser_.LocationURL();
  // The window is destroyed from outside, as happens when a parent window goes, and the browser
  // object has to notice it and drop its handle.
  DestroyWindow(browser_.Window());
  EXPECT_EQ(browser_.Window(), nullptr);
  // Nothing navigates after this, so the address has to come from what the same browser object
  // remembered.
  ASSERT_TRUE(browser_.Create(window_, RECT{0, 0, 400, 300}));
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return browser_.LocationURL() == shown && !browser_.Busy(); }));
  // The control's commands keep answering the new window's page.
  EXPECT_EQ(TagOf(browser_.MainElement().Get()), "BODY");
}

// What the user's mouse does over the page: the actions told, and whether the page's own menu
// (which a right release opens) still came.
TEST_F(UIWebBrowserOnPages, MouseActionsAreToldAndTheReleasesTheyTakeReachNoPage) {
  Show("/mouse.html", "<html><body>mouse</body></html>");
  // Given in the browser's own coordinates, well inside its 400 by 300, and then converted to
  // screen coordinates for the injected mouse.
  POINT at{200, 150};
  ClientToScreen(browser_.Window(), &at);
  // Far enough to the right for the drag to be told as a move.
  const POINT moved{at.x + 20, at.y};
  std::vector<TMouseAction> told;
  // The handler is installed once and asks this, so each case can change what is taken without
  // setting the handler again.
  std::function<bool(TMouseAction)> takes;
  // The answer says whether the action was taken, and that decides whether the page still gets the
  // release. The list keeps the refused actions too.
  browser_.OnMouseAction = [&](TUIWebBrowser& sender, TMouseAction action, int, int) {
    EXPECT_EQ(&sender, &browser_);
    told.push_back(action);
    return takes(action);
  };
  int menus = 0;
  browser_.IeNoContext = true;  // the page's own menu is told, not shown
  browser_.OnUIShowContextMenu = [&](DWORD, POINT) { ++menus; };
  // Pumps after each injected message, so one step of a gesture is handled before the next begins.
  const auto input = [&](UINT message, POINT point, WPARAM keys, short wheel = 0) {
    tw::InjectMouse(message, point, keys, wheel);
    tw::testing::PumpMessages();
  };
  // Both lists count: the actions show what the gesture was read as, and the number of menus shows
  // whether the right release still reached the page.
  struct Case {
    const char* name;
    std::function<bool(TMouseAction)> takes;
    std::function<void()> gesture;
    std::vector<TMouseAction> told;
    int menus;
  } cases[] = {
      {"a right drag", [](TMouseAction) { return true; },
       [&] {
         // Each action is taken, the release included, so maUp is told after the move and no menu
         // follows.
         input(WM_RBUTTONDOWN, at, MK_RBUTTON);
         input(WM_MOUSEMOVE, moved, MK_RBUTTON);
         input(WM_RBUTTONUP, moved, 0);
       },
       {maDown, maMove, maUp}, 0},
      {"a rocker, right then left", [](TMouseAction action) { return action == maRL; },
       [&] {
         // The left press while the right button is held is the rocker. Once it has been taken,
         // neither release is told as an action, and the right one is kept from the page although
         // maDown was refused.
         input(WM_RBUTTONDOWN, at, MK_RBUTTON);
         input(WM_LBUTTONDOWN, at, MK_RBUTTON | MK_LBUTTON);
         input(WM_LBUTTONUP, at, MK_RBUTTON);
         input(WM_RBUTTONUP, at, 0);
       },
       {maDown, maRL}, 0},
      {"the wheel with the right button held", [](TMouseAction action) { return action == maRScrollDown; },
       [&] {
         input(WM_RBUTTONDOWN, at, MK_RBUTTON);
         // One notch of the wheel is 120, and a negative value turns it towards the user, hence
         // maRScrollDown.
         input(WM_MOUSEWHEEL, at, MK_RBUTTON, -120);
         input(WM_RBUTTONUP, at, 0);
       },
       {maDown, maRScrollDown}, 0},
      {"a right click nobody takes", [](TMouseAction) { return false; },
       [&] {
         // Without a move no maUp is told, and since nothing was taken the release goes through to
         // the page and opens its menu once.
         input(WM_RBUTTONDOWN, at, MK_RBUTTON);
         input(WM_RBUTTONUP, at, 0);
       },
       {maDown}, 1},
  };
  for (const Case& c : cases) {
    told.clear();
    menus = 0;
    // Has to be set before the gesture, because the handler calls it during the injected input.
    takes = c.takes;
    c.gesture();
    EXPECT_EQ(told, c.told) << c.name;
    EXPECT_EQ(menus, c.menus) << c.name;
    // A button still marked as held would change how the next gesture is read, so each one has to
    // end with no button recorded.
    EXPECT_EQ(browser_.MouseDownFlag, 0u) << c.name;
  }
}

}  // namespace
