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

template <class Interface>
ComPtr<Interface> Companion(YIBrowser* browser) {
  ComPtr<Interface> part;
  if (browser) browser->QueryInterface(__uuidof(Interface), part.PutVoid());
  return part;
}

// A view operation: E_NOTIMPL when the old browser has no view table.
HRESULT WithView(YIBrowser* browser, const std::function<void(YIBrowser*)>& call) {
  ComPtr<YIBrowser> view = BrowserAtId(browser, kYIBrowserViewId);
  if (!view) return E_NOTIMPL;
  call(view.Get());
  return S_OK;
}

// Dispatch members by name, as a script host reaches them.
HRESULT DispatchInvoke(IDispatch* object, const char16_t* name, WORD flags, VARIANT* arguments, UINT count,
                       VARIANT* result) {
  if (!object) return E_POINTER;
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) return hr;
  DISPPARAMS params{arguments, nullptr, count, 0};
  return object->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

ComPtr<IDispatch> DispatchProperty(IDispatch* object, const char16_t* name) {
  VARIANT value;
  VariantInit(&value);
  ComPtr<IDispatch> property;
  if (SUCCEEDED(DispatchInvoke(object, name, DISPATCH_PROPERTYGET, nullptr, 0, &value)) && value.vt == VT_DISPATCH &&
      value.pdispVal)
    property = ComPtr<IDispatch>(value.pdispVal);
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
  ComPtr<IDispatch> window = DispatchProperty(document.Get(), u"parentWindow");
  if (!window) return {};
  // Arguments go in reverse order.
  VARIANT arguments[2];
  arguments[0].vt = VT_BSTR;
  arguments[0].bstrVal = SysAllocString(u"JScript");
  arguments[1].vt = VT_BSTR;
  arguments[1].bstrVal = SysAllocString(script.c_str());
  VARIANT result;
  VariantInit(&result);
  std::u16string text;
  if (SUCCEEDED(DispatchInvoke(window.Get(), u"execScript", DISPATCH_METHOD, arguments, 2, &result)) &&
      result.vt == VT_BSTR && result.bstrVal)
    text = result.bstrVal;
  VariantClear(&result);
  VariantClear(&arguments[0]);
  VariantClear(&arguments[1]);
  return text;
}

void RunTaskOnce(void* context) {
  auto* task = static_cast<YzITask*>(context);
  task->Execute();
  task->Release();
}

}  // namespace

STDMETHODIMP LegacyBrowser::ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown** result) {
  if (!command) return E_INVALIDARG;
  if (ComPtr<YzIBrowser> target = ForwardTarget(false)) {
    const HRESULT hr = target->ExecuteCommand(command, parameters, result);
    if (SUCCEEDED(hr)) return hr;
  }
  if (!old_) return E_INVALIDARG;
  ComPtr<YzIDictionary> arguments;
  if (result && *result) (*result)->QueryInterface(__uuidof(YzIDictionary), arguments.PutVoid());
  const CommandParams params{parameters, arguments.Get()};
  YIBrowser* b = old_;

  using Command = std::function<HRESULT()>;
  auto simple = [b](void (YIBrowser::*operation)()) -> Command {
    return [b, operation] {
      (b->*operation)();
      return S_OK;
    };
  };
  const std::unordered_map<std::u16string, Command> table = {
      {u"refresh", [b] { return b->Refresh(false), S_OK; }},
      {u"superrefresh", [b] { return b->Refresh(true), S_OK; }},
      {u"stop", simple(&YIBrowser::Stop)},
      {u"focus", simple(&YIBrowser::SetFocus)},
      {u"killfocus", [b] { return b->KillFocus(), S_OK; }},
      {u"back", simple(&YIBrowser::GoBack)},
      {u"goback", simple(&YIBrowser::GoBack)},
      {u"forward", simple(&YIBrowser::GoForward)},
      {u"goforward", simple(&YIBrowser::GoForward)},
      {u"print", simple(&YIBrowser::Print)},
      {u"copy", simple(&YIBrowser::Copy)},
      {u"cut", simple(&YIBrowser::Cut)},
      {u"paste", simple(&YIBrowser::Paste)},
      {u"undo", simple(&YIBrowser::Undo)},
      {u"selectall", simple(&YIBrowser::SelectAll)},
      {u"printsetup", simple(&YIBrowser::PrintSetup)},
      {u"printpreview", simple(&YIBrowser::PrintPreview)},
      {u"property", simple(&YIBrowser::ShowProperties)},
      {u"save", simple(&YIBrowser::Save)},
      {u"saveas", simple(&YIBrowser::SaveAs)},
      {u"internetoption", [b] { return WithView(b, [](YIBrowser* v) { v->ShowInternetOptions(); }); }},
      {u"privacyreport", [b] { return WithView(b, [](YIBrowser* v) { v->ShowPrivacyReport(); }); }},
      {u"viewsource", [b] { return WithView(b, [](YIBrowser* v) { v->ViewSource(); }); }},
      // The page's own styles come back when the user style is switched off; an empty user
      // style leaves the page without styles.
      {u"defaultstylesheet", [b] { return WithView(b, [](YIBrowser* v) { v->SetUserStyleSheet(false, u""); }); }},
      {u"disablestylesheet", [b] { return WithView(b, [](YIBrowser* v) { v->SetUserStyleSheet(true, u""); }); }},
      // The page interface has no operation for comments; the command is accepted.
      {u"showcomment", [] { return S_OK; }},
      {u"navigate", [b, &params] { return b->Navigate(GetCommandTextParam(params, u"uri").c_str()), S_OK; }},
      {u"scrollby",
       [b, &params] {
         if (auto scroll = Companion<YIBrowserScroll>(b))
           scroll->ScrollBy(tw::WideToInt(GetCommandTextParam(params, u"x").c_str()),
                            tw::WideToInt(GetCommandTextParam(params, u"y").c_str()));
         return S_OK;
       }},
      {u"scrollto",
       [b, &params] {
         if (auto scroll = Companion<YIBrowserScroll>(b))
           scroll->ScrollTo(tw::WideToInt(GetCommandTextParam(params, u"x").c_str()),
                            tw::WideToInt(GetCommandTextParam(params, u"y").c_str()));
         return S_OK;
       }},
      {u"scroll",
       [b, &params] {
         auto scroll = Companion<YIBrowserScroll>(b);
         const std::u16string direction = tw::WideLower(GetCommandTextParam(params, u"direction"));
         if (!scroll) return S_OK;
         if (direction == u"up") scroll->PageUp();
         else if (direction == u"down") scroll->PageDown();
         else if (direction == u"left") scroll->ScrollLeft();
         else if (direction == u"right") scroll->ScrollRight();
         else if (direction == u"top") scroll->ScrollTop();
         else if (direction == u"bottom") scroll->ScrollBottom();
         return S_OK;
       }},
      {u"find",
       [b, &params] {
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
       }},
      {u"hilight",
       [b, &params] {
         if (auto highlight = Companion<YIBrowserHighlight>(b)) {
           const std::u16string keywords = GetCommandParamText(params, u"keywords");
           bool done = false;
           highlight->Highlight(keywords.empty() ? nullptr : keywords.c_str(), &done);
         }
         return S_OK;
       }},
      {u"allow-nextpopup",
       [b] {
         ComPtr<YIBrowserFactory> factory = ComPtr<YIBrowserFactory>::Adopt(b->GetFactory());
         if (auto settings = factory.As<YIBrowserEngineSettings>()) settings->AllowNextPopup();
         return S_OK;
       }},
      {u"execscript",
       [b, &params] {
         const std::u16string script = GetCommandParamText(params, u"script");
         if (script.empty()) return S_OK;
         const std::u16string text = RunScript(b, script);
         if (!text.empty() && params.arguments) {
           StringPtr value = StringPtr::Adopt(YziString::FromStdString(text));
           params.arguments->SetValue(u"result", value.Get());
         }
         return S_OK;
       }},
      {u"post",
       [b, &params] {
         const std::u16string uri = GetCommandParamText(params, u"uri");
         if (uri.empty()) return S_OK;
         std::u16string form = GetCommandParamText(params, u"post");
         if (form.empty()) {
           auto fields = ComPtr<YzIStringDictionary>::FromHolder(GetCommandParamObject(params));
           if (fields) form = CStringToStdString(StringDictionaryToQueryString(fields.Get()));
         }
         const std::string body = tw::WideToAnsi(form);
         b->NavigateWithPost(uri.c_str(), u"Content-Type: application/x-www-form-urlencoded\n", body.data(),
                             DWORD(body.size()));
         return S_OK;
       }},
      {u"snapshot",
       [b, &params] {
         if (!params.arguments) return E_INVALIDARG;
         const auto number = [&params](LPCWSTR key) { return tw::WideToInt(GetCommandParamText(params, key).c_str()); };
         const int width = number(u"width"), height = number(u"height");
         if (width < 1 || height < 1) return E_INVALIDARG;
         if (GetCommandParamTextOr(params, u"raw", u"false") == u"true") {
           HBITMAP bitmap =
               TakeRawLegacySnapshot(b, width, height, GetCommandParamTextOr(params, u"bitblt", u"false") == u"true");
           if (!bitmap) return E_FAIL;
           ComPtr<YzIHandle> handle = ComPtr<YzIHandle>::Adopt(static_cast<YzIHandle*>(YziHandle::CreateBitmap(bitmap, true)));
           if (!handle) {
             DeleteObject(bitmap);
             return E_FAIL;
           }
           params.arguments->SetValue(u"result", handle.Get());
           return S_OK;
         }
         DibImage picture;
         picture.Create(width, height);
         if (!DrawLegacySnapshot(b, picture, number(u"browser-cx"), number(u"browser-cy"))) return E_FAIL;
         const std::u16string mime = GetCommandParamTextOr(params, u"mime", u"image/png");
         ComPtr<YzIMemory> encoded;
         if (FAILED(picture.SaveStream(encoded.Put(), mime.c_str(), 0, 0, false, 0)) || !encoded) return E_FAIL;
         return params.arguments->SetValue(u"result", encoded.Get());
       }},
      {u"execute-in-browser-thread",
       [b, &params] {
         if (!params.arguments) return S_OK;
         UnknownPtr value;
         params.arguments->GetValue(u"task", value.Put());
         ComPtr<YzITask> task = value.As<YzITask>();
         if (!task) return S_OK;
         if (auto executor = Companion<YIBrowserThreadExecutor>(b)) {
           YzITask* handed = task.Detach();
           if (!executor->ExecuteInBrowserThread(&RunTaskOnce, handed)) handed->Release();
         }
         return S_OK;
       }},
  };
  auto row = table.find(tw::WideLower(command));
  if (row == table.end()) {
    const std::u16string name = tw::WideLower(command);
    if (name == u"executejavascript") return table.at(u"execscript")();
    if (name == u"postandnavigate") return table.at(u"post")();
    return E_INVALIDARG;
  }
  return row->second();
}
