#include "BrowserExternalAPI.h"

#include <array>
#include <new>

#include "CompatSwitches.h"
#include "core_library/CorePages.h"
#include "core_library/FunctionTask.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "modules/resourcemanager/ResourceManagerModule.h"
#include "ombrixlib/YCustomDialog.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxLoadString.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/net/wininet.h"
#include "platform/shell.h"

namespace {

// What scripts of this control get for a member id that the object does not have.
constexpr HRESULT kUnknownExternalMember = HRESULT(0x80020001L);  // DISP_E_UNKNOWNINTERFACE

constexpr tw::DispatchMember kExternalMembers[] = {
    {u"AddFavorite", BrowserExternalAPI::kAddFavorite},
    {u"addFavorite", BrowserExternalAPI::kAddFavorite},
    {u"setHomePage", BrowserExternalAPI::kSetHomePage},
    {u"AddSearchProvider", BrowserExternalAPI::kAddSearchProvider},
    {u"appName", BrowserExternalAPI::kAppName},
    {u"appMajorVersion", BrowserExternalAPI::kAppMajorVersion},
    {u"appMinorVersion", BrowserExternalAPI::kAppMinorVersion},
    {u"appReleaseNumber", BrowserExternalAPI::kAppReleaseNumber},
    {u"appBuildNumber", BrowserExternalAPI::kAppBuildNumber},
    {u"appSite", BrowserExternalAPI::kAppSite},
    {u"appUnicode", BrowserExternalAPI::kAppUnicode},
    {u"ieVersionString", BrowserExternalAPI::kIeVersionString},
    {u"ieMajorVersion", BrowserExternalAPI::kIeMajorVersion},
    {u"ieMinorVersion", BrowserExternalAPI::kIeMinorVersion},
    {u"osVersionString", BrowserExternalAPI::kOsVersionString},
    {u"osMajorVersion", BrowserExternalAPI::kOsMajorVersion},
    {u"osMinorVersion", BrowserExternalAPI::kOsMinorVersion},
    {u"appOemString", BrowserExternalAPI::kAppOemString},
    {u"appClientInformation", BrowserExternalAPI::kAppClientInformation},
    {u"msIsSiteMode", BrowserExternalAPI::kMsIsSiteMode},
    {u"appLocaleString", BrowserExternalAPI::kAppLocaleString},
    {u"appLocaleId", BrowserExternalAPI::kAppLocaleId},
    {u"osLocaleString", BrowserExternalAPI::kOsLocaleString},
    {u"osLocaleId", BrowserExternalAPI::kOsLocaleId},
    {u"ombrixPrivateAPI", BrowserExternalAPI::kOmbrixPrivateApi},
};

std::u16string ExternalSetting(const char16_t* key) {
  return ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), key);
}

LONG ExternalSettingNumber(const char16_t* key) {
  return LONG(ReadSettingNumber(ServiceByName<YzIPropertyService>("PropertyService").Get(), key, 0));
}

std::u16string IeBrowserText(const char16_t* key) { return std::u16string(YyxLoadString(u"IEBrowser.ini", key).c_str()); }

// The scheme as InternetCrackUrlW splits it; empty for an address it cannot split.
std::u16string SchemeOfAddress(const std::u16string& address) {
  WCHAR scheme[32] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = DWORD(std::size(scheme));
  if (!InternetCrackUrlW(address.c_str(), 0, 0, &parts)) return {};
  return std::u16string(scheme, parts.dwSchemeLength);
}

// Case-sensitive, as pages of this control get it: "HTTP:" is not a web address here.
bool IsBookmarkableScheme(const std::u16string& scheme) {
  return scheme == u"http" || scheme == u"https" || scheme == u"ftp";
}

// The address resolved against the page's own; empty when neither form parses.
std::u16string ResolveAgainstPage(const std::u16string& address, const std::u16string& base) {
  if (!SchemeOfAddress(address).empty()) return address;
  DWORD size = 1;
  WCHAR probe[1] = {};
  UrlCombineW(base.c_str(), address.c_str(), probe, &size, 0);
  std::u16string combined(size + 1, u'\0');
  DWORD length = DWORD(combined.size());
  if (FAILED(UrlCombineW(base.c_str(), address.c_str(), combined.data(), &length, 0))) return {};
  combined.resize(length);
  return SchemeOfAddress(combined).empty() ? std::u16string() : combined;
}

// Argument `index` when it is a text; the empty text when it is missing or of another type.
std::u16string OptionalTextArgument(const tw::DispatchCall& call, UINT index) {
  std::u16string text;
  return SUCCEEDED(call.TextArgument(index, &text)) ? text : std::u16string();
}

HWND ExternalOwnerWindow() {
  YIClient* client = YyxGetClient();
  return client ? client->GetMainWindow() : nullptr;
}

// The question before the page's address becomes the home page: true when the user took it.
bool AskToSetHomePage(const std::u16string& address) {
  YCustomDialogEx dialog(ExternalOwnerWindow(), u"Tarnwick 6", 0x90);
  dialog.AddText(YPoint(67, 16), IeBrowserText(u"SetHomePageTo").c_str());
  dialog.AddText(YPoint(67, 39), (u"URL: " + address).c_str());
  dialog.AddButtonInfo(160, IeBrowserText(u"SetHomePageButton").c_str(), 0);
  dialog.AddButtonInfo(96, IeBrowserText(u"SetHomePageCancel").c_str(), 1);
  // The dialog keeps its own reference of the picture.
  if (ComPtr<YIImage> picture = LoadDefaultSkinPicture(u"widget/module/Browser/home.png")) dialog.AddImageInfo(YPoint(16, 16), picture.Get());
  dialog.SetButtonFocus(1);
  dialog.SetWidth(455);
  dialog.SetButtonsRightAlign();
  return dialog.DoModal() == 0;
}

}  // namespace

BrowserExternalAPI::BrowserExternalAPI(YIBrowser* page)
    : DispatchObject(kExternalMembers, std::size(kExternalMembers)), page_(page), homePagePending_(std::make_shared<bool>(false)) {}

ComPtr<IDispatch> BrowserExternalAPI::Create(YIBrowser* page) {
  return ComPtr<IDispatch>::Adopt(new (std::nothrow) BrowserExternalAPI(page));
}

void BrowserExternalAPI::DetachPage(IDispatch* external) {
  if (external) static_cast<BrowserExternalAPI*>(external)->page_ = nullptr;
}

std::u16string BrowserExternalAPI::PageAddress() const { return GetPageAddress(page_); }

STDMETHODIMP BrowserExternalAPI::Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                                        VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  try {
    const HRESULT answer = DispatchObject::Invoke(id, riid, locale, flags, params, result, exception, argumentError);
    return answer == DISP_E_MEMBERNOTFOUND ? kUnknownExternalMember : answer;
  } catch (...) {
    // A script's call never takes the UI thread down with it.
    return E_FAIL;
  }
}

HRESULT BrowserExternalAPI::InvokeMember(DISPID id, tw::DispatchCall& call) {
  switch (id) {
    case kAddFavorite:
      return AddFavorite(call);
    case kSetHomePage:
      return SetHomePage(call);
    case kAddSearchProvider:
      return AddSearchProvider(call);
    case kAppClientInformation:
      return ClientInformation(call);
    case kOmbrixPrivateApi:
      return PrivateApi(call);
    default:
      return Fact(id, call);
  }
}

HRESULT BrowserExternalAPI::Fact(DISPID id, tw::DispatchCall& call) {
  switch (id) {
    case kAppName: return call.ReturnText(ExternalSetting(u"app.product.name"));
    case kAppMajorVersion: return call.ReturnInt(ExternalSettingNumber(u"app.ver.major"));
    case kAppMinorVersion: return call.ReturnInt(ExternalSettingNumber(u"app.ver.minor"));
    case kAppReleaseNumber: return call.ReturnInt(ExternalSettingNumber(u"app.ver.revision"));
    case kAppBuildNumber: return call.ReturnInt(ExternalSettingNumber(u"app.ver.number"));
    case kAppSite: return call.ReturnText(static_cast<const char16_t*>(GetUrlFromUrlsIni(u"AboutDialog")));
    case kAppUnicode: return call.ReturnBool(true);
    case kIeVersionString: return call.ReturnText(ExternalSetting(u"ie.ver.string"));
    case kIeMajorVersion: return call.ReturnInt(ExternalSettingNumber(u"ie.ver.major"));
    case kIeMinorVersion: return call.ReturnInt(ExternalSettingNumber(u"ie.ver.minor"));
    case kOsVersionString: return call.ReturnText(static_cast<const char16_t*>(GetOsDisplayName()));
    case kOsMajorVersion: return call.ReturnInt(ExternalSettingNumber(u"os.ver.major"));
    case kOsMinorVersion: return call.ReturnInt(ExternalSettingNumber(u"os.ver.minor"));
    case kAppOemString: return call.ReturnText(u"");
    case kMsIsSiteMode: return call.ReturnBool(false);
    case kAppLocaleString: return call.ReturnText(ExternalSetting(u"app.locale.string"));
    case kAppLocaleId: return call.ReturnInt(ExternalSettingNumber(u"app.locale"));
    case kOsLocaleString: return call.ReturnText(static_cast<const char16_t*>(GetSystemLocaleName()));
    case kOsLocaleId: return call.ReturnInt(LONG(GetSystemDefaultLCID()));
    default: return kUnknownExternalMember;
  }
}

HRESULT BrowserExternalAPI::AddFavorite(tw::DispatchCall& call) {
  std::u16string address;
  if (HRESULT read = call.TextArgument(0, &address); FAILED(read)) return read;
  if (address.empty()) return DISP_E_BADPARAMCOUNT;
  std::u16string title = OptionalTextArgument(call, 1);
  const std::u16string comment = OptionalTextArgument(call, 2);
  if (!IsBookmarkableScheme(SchemeOfAddress(address))) return E_ACCESSDENIED;
  if (title.empty()) title = address;
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!PluginByName<IUnknown>("TabManager") || !events || !parameters) return S_OK;
  parameters->SetValue(u"uri", address.c_str());
  parameters->SetValue(u"title", title.c_str());
  parameters->SetValue(u"comment", comment.c_str());
  events->FireEvent(u"BookmarkStatusItem.OpenBookmarkDialog", u"", parameters.Get(), false, false, nullptr);
  return S_OK;
}

HRESULT BrowserExternalAPI::SetHomePage(tw::DispatchCall& call) {
  std::u16string address;
  if (HRESULT read = call.TextArgument(0, &address); FAILED(read)) return read;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks || *homePagePending_) return E_ACCESSDENIED;
  *homePagePending_ = true;
  const std::u16string current = ExternalSetting(u"client.ClientSetting-HomePage");
  std::shared_ptr<bool> pending = homePagePending_;
  ComPtr<YzITask> task;
  const char16_t* name = nullptr;
  if (address == current) {
    name = u"window.external.setHomePage.msgbox";
    const std::u16string text = IeBrowserText(u"AlreadySetHomePage") + u"\n\nURL: " + address;
    task = ComPtr<YzITask>::Adopt(MakeTask([pending, text] {
      ShowMessageBox(text.c_str(), MB_ICONINFORMATION, 0, nullptr, 0, nullptr);
      *pending = false;
    }));
  } else {
    name = u"window.external.setHomePage.dialog";
    task = ComPtr<YzITask>::Adopt(MakeTask([pending, address] {
      if (AskToSetHomePage(address)) {
        if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
          properties->SetValue(u"client.ClientSetting-HomePage", address.c_str());
      }
      *pending = false;
    }));
  }
  if (task) tasks->PostTask(task.Get(), name, kYzTaskUiThread);
  return S_OK;
}

HRESULT BrowserExternalAPI::AddSearchProvider(tw::DispatchCall& call) {
  std::u16string address;
  if (HRESULT read = call.TextArgument(0, &address); FAILED(read)) return read;
  if (address.empty()) return DISP_E_BADPARAMCOUNT;
  const std::u16string absolute = ResolveAgainstPage(address, PageAddress());
  if (absolute.empty()) return E_INVALIDARG;
  if (!IsBookmarkableScheme(SchemeOfAddress(absolute))) return E_ACCESSDENIED;
  // The address goes as the action's value itself, never pasted into a command text that is
  // parsed again, so that no quote or comma in it can add or replace an argument.
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  auto parameters = YziStringDictionary::Create();
  if (!actions || !parameters) return S_OK;
  parameters->SetValue(u"params", absolute.c_str());
  actions->ExecuteAction(u"AddSearchProvider", parameters.Get());
  return S_OK;
}

HRESULT BrowserExternalAPI::ClientInformation(tw::DispatchCall& call) {
  if (!page_) return E_FAIL;
  if (!MayCallPrivatePageApi(PageAddress())) return E_ACCESSDENIED;
  auto about = PluginByName<YzIRunnablePlugin>("AboutDialog");
  auto arguments = YziStringDictionary::Create();
  if (!about || !arguments) return E_FAIL;
  arguments->SetValue(u"event", u"Client.Action.GetClientInformation");
  UnknownPtr result;
  if (FAILED(about->Run(arguments.Get(), result.Put())) || !result) return E_FAIL;
  ComPtr<YzIStringDictionary> answer = result.As<YzIStringDictionary>();
  StringPtr info;
  if (!answer || FAILED(answer->GetValue(u"info", info.Put())) || !info) return E_FAIL;
  return call.ReturnText(GetStdStringFromInterface(info.Get(), u""));
}

HRESULT BrowserExternalAPI::PrivateApi(tw::DispatchCall& call) {
  if (!(call.flags() & DISPATCH_METHOD)) return call.ReturnText(u"");
  const std::u16string address = PageAddress();
  if (!MayCallPrivatePageApi(address)) return E_ACCESSDENIED;
  std::u16string function;
  if (HRESULT read = call.TextArgument(0, &function); FAILED(read)) return read;
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return E_FAIL;
  parameters->SetValue(u"funcname", function.c_str());
  static constexpr std::array<const char16_t*, 5> kArguments = {u"p1", u"p2", u"p3", u"p4", u"p5"};
  for (UINT i = 0; i < kArguments.size(); ++i) parameters->SetValue(kArguments[i], OptionalTextArgument(call, i + 1).c_str());
  // The calling page, so that a listener answers only the pages its calls are meant for.
  parameters->SetValue(u"uri", address.c_str());
  ComPtr<YzIStringArray> results;
  if (HRESULT fired = events->FireEventNow(u"BrowserExternalAPI.ombrixPrivateAPI", parameters.Get(), results.Put());
      FAILED(fired))
    return fired;
  UINT count = 0;
  StringPtr first;
  if (!results || FAILED(results->GetCount(&count)) || count == 0 || FAILED(results->GetAt(0, first.Put())))
    return S_OK;
  return call.ReturnText(GetStdStringFromInterface(first.Get(), u""));
}
