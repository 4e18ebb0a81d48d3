// The commands of a legacy browser: each name, in the core's and the older spelling, turned into
// operations of the old browser or of the companions it answers.
#include <functional>
#include <unordered_map>

#include "browser/LegacyBrowser.h"
#include "browser/LegacySnapshot.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace {

// Asks the old browser for one of its optional interfaces. A null browser or a refused
// QueryInterface leaves the pointer empty, so callers test it first; the commands built on it then
// do nothing and still answer S_OK.
template <class Interface>
ComPtr<Interface> Companion(YIBrowser* browser) {
  ComPtr<Interface> part;
  if (browser) browser->QueryInterface(__uuidof(Interface), part.PutVoid());
  return part;
}

// A view operation: E_NOTIMPL when the old browser has no view table.
HRESULT WithView(YIBrowser* browser, const std::function<void(YIBrowser*)>& call) {
  // The steps receive the wrapper's own old browser, while these operations sit behind the view
  // id, so the view is looked up for each call and held just while it runs.
  ComPtr<YIBrowser> view = BrowserAtId(browser, kYIBrowserViewId);
  if (!view) return E_NOTIMPL;
  call(view.Get());
  return S_OK;
}

// Dispatch members by name, as a script host reaches them.
HRESULT DispatchInvoke(IDispatch* object, const char16_t* name, WORD flags, VARIANT* arguments, UINT count,
                       VARIANT* result) {
  // Answering E_POINTER for a null object lets a chain of lookups pass on an empty pointer from a
  // failed step without a test at each one.
  if (!object) return E_POINTER;
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  // Dispatch ids belong to the object that gave them, so the name is resolved anew on each call;
  // an unknown name ends here with the object's own error.
  if (HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) return hr;
  DISPPARAMS params{arguments, nullptr, count, 0};
  return object->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

// Reads an object-valued property. A failed call, a value of another type and a null object all
// come back as an empty pointer, which the next DispatchInvoke turns into E_POINTER.
ComPtr<IDispatch> DispatchProperty(IDispatch* object, const char16_t* name) {
  VARIANT value;
  VariantInit(&value);
  ComPtr<IDispatch> property;
  if (SUCCEEDED(DispatchInvoke(object, name, DISPATCH_PROPERTYGET, nullptr, 0, &value)) && value.vt == VT_DISPATCH &&
      value.pdispVal)
    property = ComPtr<IDispatch>(value.pdispVal);
  // Clearing drops the variant's reference, so it must come after the smart pointer has taken the
  // object; the other way round the pointer could be left with a destroyed object.
  VariantClear(&value);
  return property;
}

// Runs the script in the page's window; the script's text result, empty for any other result.
std::u16string RunScript(YIBrowser* browser, const std::u16string& script) {
  ComPtr<YIBrowser> view = BrowserAtId(browser, kYIBrowserViewId);
  if (!view) return {};
  ComPtr<IDispatch> control;
  view->GetWebBrowser(control.Put());
  ComPtr<IDispatch> document = DispatchProperty(control.Get(), u"Document");
  // The test on the window covers the whole path: a missing control or document arrives here as an
  // empty pointer.
  ComPtr<IDispatch> window = DispatchProperty(document.Get(), u"parentWindow");
  if (!window) return {};
  // Arguments go in reverse order.
  VARIANT arguments[2];
  arguments[0].vt = VT_BSTR;
  arguments[0].bstrVal = SysAllocString(u"JScript");
  arguments[1].vt = VT_BSTR;
  arguments[1].bstrVal = SysAllocString(script.c_str());
  VARIANT result;
  // The result is cleared below even when the call fails, so it has to start as a valid empty
  // variant.
  VariantInit(&result);
  std::u16string text;
  if (SUCCEEDED(DispatchInvoke(window.Get(), u"execScript", DISPATCH_METHOD, arguments, 2, &result)) &&
      result.vt == VT_BSTR && result.bstrVal)
    text = result.bstrVal;
  VariantClear(&result);
  // Invoke leaves its arguments with the caller, so both strings are freed here whether or not the
  // script ran.
  VariantClear(&arguments[0]);
  VariantClear(&arguments[1]);
  return text;
}

// The far end of ExecuteInBrowserThread below. The context is a task carrying one reference of its
// own, given up here after the run, so an accepted task must be run exactly once.
void RunTaskOnce(void* context) {
  auto* task = static_cast<YzITask*>(context);
  task->Execute();
  task->Release();
}

using CommandStep = HRESULT (*)(YIBrowser*, const CommandParams&);

// The member is a template argument, so each instance is a plain function that fits CommandStep.
// It takes void members without parameters; operations that need an argument have their own
// functions. S_OK says that the operation was called, not that it had an effect.
template <void (YIBrowser::*Operation)()>
HRESULT Simple(YIBrowser* b, const CommandParams&) {
  (b->*Operation)();
  return S_OK;
}

// The same for members reached through the view. The lambda captures nothing because Operation is
// a compile-time constant, and E_NOTIMPL from WithView goes on to the caller.
template <void (YIBrowser::*Operation)()>
HRESULT OnView(YIBrowser* b, const CommandParams&) {
  return WithView(b, [](YIBrowser* v) { (v->*Operation)(); });
}

HRESULT Refresh(YIBrowser* b, const CommandParams&) { return b->Refresh(false), S_OK; }
HRESULT SuperRefresh(YIBrowser* b, const CommandParams&) { return b->Refresh(true), S_OK; }
HRESULT KillFocus(YIBrowser* b, const CommandParams&) { return b->KillFocus(), S_OK; }

// The page's own styles come back when the user style is switched off; an empty user style
// leaves the page without styles.
HRESULT DefaultStyleSheet(YIBrowser* b, const CommandParams&) {
  return WithView(b, [](YIBrowser* v) { v->SetUserStyleSheet(false, u""); });
}
HRESULT DisableStyleSheet(YIBrowser* b, const CommandParams&) {
  return WithView(b, [](YIBrowser* v) { v->SetUserStyleSheet(true, u""); });
}

// The page interface has no operation for comments; the command is accepted.
HRESULT ShowComment(YIBrowser*, const CommandParams&) { return S_OK; }

HRESULT NavigateTo(YIBrowser* b, const CommandParams& params) {
  return b->Navigate(GetCommandTextParam(params, u"uri").c_str()), S_OK;
}

HRESULT ScrollBy(YIBrowser* b, const CommandParams& params) {
  if (auto scroll = Companion<YIBrowserScroll>(b))
    scroll->ScrollBy(tw::WideToInt(GetCommandTextParam(params, u"x").c_str()),
                     tw::WideToInt(GetCommandTextParam(params, u"y").c_str()));
  return S_OK;
}

HRESULT ScrollTo(YIBrowser* b, const CommandParams& params) {
  if (auto scroll = Companion<YIBrowserScroll>(b))
    scroll->ScrollTo(tw::WideToInt(GetCommandTextParam(params, u"x").c_str()),
                     tw::WideToInt(GetCommandTextParam(params, u"y").c_str()));
  return S_OK;
}

HRESULT ScrollInDirection(YIBrowser* b, const CommandParams& params) {
  auto scroll = Companion<YIBrowserScroll>(b);
  // Lowered before the comparison, so "Up" works like "up". A word outside the six below scrolls
  // nothing and is still S_OK.
  const std::u16string direction = tw::WideLower(GetCommandTextParam(params, u"direction"));
  if (!scroll) return S_OK;
  if (direction == u"up") scroll->PageUp();
  else if (direction == u"down") scroll->PageDown();
  else if (direction == u"left") scroll->ScrollLeft();
  else if (direction == u"right") scroll->ScrollRight();
  else if (direction == u"top") scroll->ScrollTop();
  else if (direction == u"bottom") scroll->ScrollBottom();
  return S_OK;
}

// Without a direction the browser's own find window opens and the text is not looked at. With
// "next" and the text "abc" the step calls FindNextBool("abc"); an unknown direction does nothing.
HRESULT Find(YIBrowser* b, const CommandParams& params) {
  const std::u16string direction = GetCommandParamText(params, u"direction");
  if (direction.empty()) {
    b->ShowFind();
    return S_OK;
  }
  auto find = Companion<YIBrowserFind>(b);
  const std::u16string text = GetCommandParamText(params, u"find-text");
  if (find && direction == u"next") find->FindNextBool(text.c_str());
  else if (find && direction == u"previous") find->FindPreviousBool(text.c_str());
  return S_OK;
}

HRESULT Highlight(YIBrowser* b, const CommandParams& params) {
  if (auto highlight = Companion<YIBrowserHighlight>(b)) {
    const std::u16string keywords = GetCommandParamText(params, u"keywords");
    bool done = false;
    // An empty keyword text is passed as a null pointer, not as an empty string. The flag is a
    // required out argument and is not reported to the caller.
    highlight->Highlight(keywords.empty() ? nullptr : keywords.c_str(), &done);
  }
  return S_OK;
}

HRESULT AllowNextPopup(YIBrowser* b, const CommandParams&) {
  // Adopt takes over the reference GetFactory hands out, without counting it again. The permission
  // is set on the factory's settings, not on the page.
  ComPtr<YIBrowserFactory> factory = ComPtr<YIBrowserFactory>::Adopt(b->GetFactory());
  if (auto settings = factory.As<YIBrowserEngineSettings>()) settings->AllowNextPopup();
  return S_OK;
}

HRESULT ExecScript(YIBrowser* b, const CommandParams& params) {
  const std::u16string script = GetCommandParamText(params, u"script");
  if (script.empty()) return S_OK;
  const std::u16string text = RunScript(b, script);
  // The answer goes into the caller's argument dictionary. A script without a text result leaves
  // the "result" key as it was, so a value from before stays there.
  if (!text.empty() && params.arguments) {
    StringPtr value = StringPtr::Adopt(YziString::FromStdString(text));
    params.arguments->SetValue(u"result", value.Get());
  }
  return S_OK;
}

HRESULT Post(YIBrowser* b, const CommandParams& params) {
  const std::u16string uri = GetCommandParamText(params, u"uri");
  if (uri.empty()) return S_OK;
  std::u16string form = GetCommandParamText(params, u"post");
  if (form.empty()) {
    // A ready-made "post" text wins over a dictionary of fields. With neither, the request still
    // goes out, with a body of 0 bytes.
    auto fields = ComPtr<YzIStringDictionary>::FromHolder(GetCommandParamObject(params));
    if (fields) form = CStringToStdString(StringDictionaryToQueryString(fields.Get()));
  }
  // The length passed below counts the converted bytes, not the characters of the form, and the
  // string has to live until the call returns.
  const std::string body = tw::WideToAnsi(form);
  b->NavigateWithPost(uri.c_str(), u"Content-Type: application/x-www-form-urlencoded\n", body.data(),
                      DWORD(body.size()));
  return S_OK;
}

// The raw picture as a bitmap handle, kept by the handle object.
HRESULT RawSnapshot(YIBrowser* b, const CommandParams& params, int width, int height) {
  HBITMAP bitmap =
      TakeRawLegacySnapshot(b, width, height, GetCommandParamTextOr(params, u"bitblt", u"false") == u"true");
  if (!bitmap) return E_FAIL;
  ComPtr<YzIHandle> handle = ComPtr<YzIHandle>::Adopt(static_cast<YzIHandle*>(YziHandle::CreateBitmap(bitmap, true)));
  if (!handle) {
    // Without a handle object the bitmap has no other owner, so it is deleted here; once the
    // handle exists, it is the one that keeps it.
    DeleteObject(bitmap);
    return E_FAIL;
  }
  params.arguments->SetValue(u"result", handle.Get());
  return S_OK;
}

HRESULT Snapshot(YIBrowser* b, const CommandParams& params) {
  // Tested ahead of everything else because RawSnapshot and the last line write into the
  // dictionary without a test of their own.
  if (!params.arguments) return E_INVALIDARG;
  const auto number = [&params](LPCWSTR key) { return tw::WideToInt(GetCommandParamText(params, key).c_str()); };
  const int width = number(u"width"), height = number(u"height");
  // Both sizes must be at least 1: a width of 0 or -5 stops here before a picture is made.
  if (width < 1 || height < 1) return E_INVALIDARG;
  if (GetCommandParamTextOr(params, u"raw", u"false") == u"true") return RawSnapshot(b, params, width, height);
  DibImage picture;
  picture.Create(width, height);
  if (!DrawLegacySnapshot(b, picture, number(u"browser-cx"), number(u"browser-cy"))) return E_FAIL;
  const std::u16string mime = GetCommandParamTextOr(params, u"mime", u"image/png");
  ComPtr<YzIMemory> encoded;
  if (FAILED(picture.SaveStream(encoded.Put(), mime.c_str(), 0, 0, false, 0)) || !encoded) return E_FAIL;
  return params.arguments->SetValue(u"result", encoded.Get());
}

HRESULT ExecuteInBrowserThread(YIBrowser* b, const CommandParams& params) {
  if (!params.arguments) return S_OK;
  UnknownPtr value;
  params.arguments->GetValue(u"task", value.Put());
  ComPtr<YzITask> task = value.As<YzITask>();
  if (!task) return S_OK;
  if (auto executor = Companion<YIBrowserThreadExecutor>(b)) {
    // The reference travels with the task. If the executor accepts it, RunTaskOnce releases it; if
    // it refuses, the callback will not run and the release falls to this line.
    YzITask* handed = task.Detach();
    if (!executor->ExecuteInBrowserThread(&RunTaskOnce, handed)) handed->Release();
  }
  return S_OK;
}

// Every command by its lower-case name, the older spellings beside the core's.
const std::unordered_map<std::u16string, CommandStep>& Commands() {
  // Built once, on the first command. Keys must be lower case, because ExecuteCommand lowers the
  // name before the lookup and a key with a capital would never match.
  static const std::unordered_map<std::u16string, CommandStep> table = {
      {u"refresh", &Refresh},
      {u"superrefresh", &SuperRefresh},
      {u"stop", &Simple<&YIBrowser::Stop>},
      {u"focus", &Simple<&YIBrowser::SetFocus>},
      {u"killfocus", &KillFocus},
      {u"back", &Simple<&YIBrowser::GoBack>},
      {u"goback", &Simple<&YIBrowser::GoBack>},
      {u"forward", &Simple<&YIBrowser::GoForward>},
      {u"goforward", &Simple<&YIBrowser::GoForward>},
      {u"print", &Simple<&YIBrowser::Print>},
      {u"copy", &Simple<&YIBrowser::Copy>},
      {u"cut", &Simple<&YIBrowser::Cut>},
      {u"paste", &Simple<&YIBrowser::Paste>},
      {u"undo", &Simple<&YIBrowser::Undo>},
      {u"selectall", &Simple<&YIBrowser::SelectAll>},
      {u"printsetup", &Simple<&YIBrowser::PrintSetup>},
      {u"printpreview", &Simple<&YIBrowser::PrintPreview>},
      {u"property", &Simple<&YIBrowser::ShowProperties>},
      {u"save", &Simple<&YIBrowser::Save>},
      {u"saveas", &Simple<&YIBrowser::SaveAs>},
      {u"internetoption", &OnView<&YIBrowser::ShowInternetOptions>},
      {u"privacyreport", &OnView<&YIBrowser::ShowPrivacyReport>},
      {u"viewsource", &OnView<&YIBrowser::ViewSource>},
      {u"defaultstylesheet", &DefaultStyleSheet},
      {u"disablestylesheet", &DisableStyleSheet},
      {u"showcomment", &ShowComment},
      {u"navigate", &NavigateTo},
      {u"scrollby", &ScrollBy},
      {u"scrollto", &ScrollTo},
      {u"scroll", &ScrollInDirection},
      {u"find", &Find},
      {u"hilight", &Highlight},
      {u"allow-nextpopup", &AllowNextPopup},
      {u"execscript", &ExecScript},
      {u"executejavascript", &ExecScript},
      {u"post", &Post},
      {u"postandnavigate", &Post},
      {u"snapshot", &Snapshot},
      {u"execute-in-browser-thread", &ExecuteInBrowserThread},
  };
  return table;
}

}  // namespace

STDMETHODIMP LegacyBrowser::ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown** result) {
  if (!command) return E_INVALIDARG;
  // A core browser standing behind the current page is asked first. Any success is final; a
  // failure falls through, so a command it refuses is still tried on the old browser.
  if (ComPtr<YzIBrowser> target = ForwardTarget(false)) {
    const HRESULT hr = target->ExecuteCommand(command, parameters, result);
    if (SUCCEEDED(hr)) return hr;
  }
  if (!old_) return E_INVALIDARG;
  ComPtr<YzIDictionary> arguments;
  // *result is read as input here, so it must be null or a valid object. Steps write answers into
  // this dictionary and leave *result itself unchanged.
  if (result && *result) (*result)->QueryInterface(__uuidof(YzIDictionary), arguments.PutVoid());
  const CommandParams params{parameters, arguments.Get()};
  const auto& commands = Commands();
  // "GoBack" becomes "goback" and finds the same step as "back".
  const auto row = commands.find(tw::WideLower(command));
  if (row == commands.end()) return E_INVALIDARG;
  return row->second(old_, params);
}
