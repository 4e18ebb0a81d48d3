#include <algorithm>

#include "BrowserSupport.h"
#include "CabinetMenus.h"
#include "SiteUpdatesManager.h"
#include "SiteUpdatesPageData.h"
#include "TabModelSupport.h"
#include "core_library/CorePages.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

constexpr char16_t kSiteMenuId[] = u"site-updates-menu";
constexpr char16_t kSiteMenuAddress[] = u"menu://SiteUpdates/SiteMenu.xml";

std::u16string Parameter(YzIStringDictionary* parameters, LPCWSTR key) {
  return chromium_browser::DictText(parameters, key);
}

std::u16string Decimal(long long value) { return tw::Utf8ToUtf16(std::to_string(value)); }

std::u16string Trimmed(const std::u16string& text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string ListKey(const char16_t* list, std::size_t index, const char16_t* field) {
  return std::u16string(u"client.SiteUpdates.") + list + u".Items[" + Decimal(static_cast<long long>(index)) + u"]." + field;
}

constexpr const char16_t* kListFields[] = {u"SiteTitle", u"SiteURL", u"RssURL"};

// The user layer's count of the list, nothing when the option page never wrote it.
std::optional<long long> ListCount(YzIPropertyService* properties, const char16_t* list, const char16_t* what) {
  const std::u16string key = std::u16string(u"client.SiteUpdates.") + list + u"." + what;
  if (!FindSettingText(properties, key.c_str(), SettingLayer::User)) return std::nullopt;
  return ReadSettingNumber(properties, key.c_str(), 0, SettingLayer::User);
}

void RemoveList(YzIPropertyService* properties, const char16_t* list) {
  const long long max = ListCount(properties, list, u"MaxCount").value_or(0);
  for (const char16_t* what : {u"Count", u"MaxCount"})
    properties->RemoveValue((std::u16string(u"client.SiteUpdates.") + list + u"." + what).c_str());
  for (long long i = 0; i < max; ++i)
    for (const char16_t* field : kListFields) properties->RemoveValue(ListKey(list, std::size_t(i), field).c_str());
}

void WriteList(YzIPropertyService* properties, const char16_t* list, const std::vector<BlackListRecord>& records) {
  const std::u16string count = Decimal(static_cast<long long>(records.size()));
  for (const char16_t* what : {u"Count", u"MaxCount"})
    properties->SetValue((std::u16string(u"client.SiteUpdates.") + list + u"." + what).c_str(), count.c_str());
  for (std::size_t i = 0; i < records.size(); ++i) {
    properties->SetValue(ListKey(list, i, u"SiteTitle").c_str(), records[i].siteTitle.c_str());
    properties->SetValue(ListKey(list, i, u"SiteURL").c_str(), records[i].siteUrl.c_str());
    properties->SetValue(ListKey(list, i, u"RssURL").c_str(), records[i].rssUrl.c_str());
  }
}

}  // namespace

HRESULT SiteUpdatesManager::OnPrivateApi(YzIEvent* event) {
  ComPtr<YzIStringDictionary> p;
  if (!Active() || !ServiceByName<YzIGraphicResourceService>("GraphicResourceService") ||
      !ServiceByName<YzIEventService>("EventService") || !event || FAILED(event->GetParameters(p.Put())) || !p)
    return E_FAIL;
  const std::u16string name = Parameter(p.Get(), u"funcname");
  if (name.rfind(u"SiteUpdate.", 0) != 0) return S_OK;
  // A page's call names the page that made it; only the site-updates page may read the model or
  // change it. Calls made inside the process name no page.
  StringPtr uri;
  if (SUCCEEDED(p->GetValue(u"uri", uri.Put())) && uri && !IsSiteUpdatesPage(tab::TextOf(uri.Get()))) return S_OK;
  const auto arg = [&](LPCWSTR key) { return Parameter(p.Get(), key); };
  if (name == u"SiteUpdate.getData") {
    event->AddResult(PageData().c_str());
  } else if (name == u"SiteUpdate.read") {
    MarkRead(arg(u"p1"));
    SaveStore();
    AnalyzeNextEntries();
  } else if (name == u"SiteUpdate.setSocialState") {
    if (arg(u"p2") != u"skip") return S_OK;
    (arg(u"p1") == u"twitter" ? model_.twitter : model_.facebook).skip = true;
    ReloadActiveTab(true);
  } else if (name == u"SiteUpdate.authSocial") {
    AuthSocial(arg(u"p1"));
  } else if (name == u"SiteUpdate.notifyRibbonDidShow") {
    const auto site = FindSiteBySiteUrl(model_.sites, arg(u"p1"));
    if (site != model_.sites.end() && site->ribbon > 0) --site->ribbon;
  } else if (name == u"SiteUpdate.showMenu") {
    ShowSiteMenu(p.Get());
  }
  return S_OK;
}

std::u16string SiteUpdatesManager::PageData() {
  if (pageItems_.empty()) Recompose();
  PageDataSources sources;
  sources.fileExists = [](const std::u16string& path) { return PathFileExistsW(path.c_str()) != FALSE; };
  sources.iconOf = [resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService")](const std::u16string& url) {
    StringPtr path;
    if (!resources || FAILED(resources->GetResourcePath((u"favicon://" + url).c_str(), path.Put(), 0)) || !path)
      return std::u16string();
    return tab::TextOf(path.Get());
  };
  sources.translate = [](const char16_t* text, int line) {
    return std::u16string(TranslateText(text, "SiteUpdatesManager", line));
  };
  const SocialStates states{SocialState(model_.twitter, IsSocialLoggedIn(kTwitterService)),
                            SocialState(model_.facebook, IsSocialLoggedIn(kFacebookService))};
  return BuildPageData(model_, pageItems_, states, sources);
}

void SiteUpdatesManager::MarkRead(const std::u16string& url) {
  const auto mark = [&](std::vector<EntryRecord>& entries) {
    for (EntryRecord& e : entries) {
      if (e.read || e.url != url) continue;
      e.read = true;
      DeleteImage(e.foundImagePath);
    }
  };
  for (SiteRecord& site : model_.sites) mark(site.items);
  mark(model_.twitter.items);
  mark(model_.facebook.items);
}

void SiteUpdatesManager::ShowSiteMenu(YzIStringDictionary* p) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (!events || !resources || !xml || !popup) return;
  StringPtr path;
  std::u16string text;
  if (SUCCEEDED(resources->GetResourcePath(kSiteMenuAddress, path.Put(), 0)) && path)
    text = ReadUtf8TextFile(tab::TextOf(path.Get()).c_str());
  ComPtr<YzIXmlDocument> menu;
  if (text.empty() || FAILED(xml->CreateDocument(text.c_str(), menu.Put())) || !menu) return;
  popup->RemoveMenuSource(kSiteMenuId);
  popup->SetMenuSource(kSiteMenuId, menu.Get());
  const auto coordinate = [&](LPCWSTR key) { return int(tab::ParseDecimal(Parameter(p, key))); };
  const POINT screen = cabinet::PagePointOnScreen(coordinate(u"p3"), coordinate(u"p4"));
  auto open = tab::MakeParameters({{u"id", u""},
                                   {u"page-url", Parameter(p, u"p1")},
                                   {u"site-url", Parameter(p, u"p2")},
                                   {u"menu-id", kSiteMenuId},
                                   {u"window-id", u"MainWindow"},
                                   {u"menu-owner-id", u""},
                                   {u"menu-hold-id", u""},
                                   {u"screen-x", Decimal(screen.x)},
                                   {u"screen-y", Decimal(screen.y)}});
  events->FireEvent(u"XmlWidget.MenuOpen", u"", open.Get(), false, false, nullptr);
}

void SiteUpdatesManager::OnAddToBlackList(YzIEvent* event) {
  if (!Active()) return;
  const std::u16string address = tab::EventParameter(event, u"site-url");
  if (model_.blackList.Contains(address)) return;
  // An address no site has is still kept off the page, with no title or feed of its own.
  const auto site = FindSiteBySiteUrl(model_.sites, address);
  const bool found = site != model_.sites.end();
  model_.blackList.items.push_back({found ? site->siteTitle : u"", address, found ? site->rssUrl : u""});
  RemoveSitesBySiteUrl(model_.sites, address);
  ReloadActiveTab(false);
}

void SiteUpdatesManager::ClearOptionLists() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  RemoveList(properties.Get(), u"BlackList");
  RemoveList(properties.Get(), u"TargetList");
}

void SiteUpdatesManager::WriteOptionLists() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  ClearOptionLists();
  WriteList(properties.Get(), u"BlackList", model_.blackList.items);
  std::vector<BlackListRecord> targets;
  for (const SiteRecord& site : model_.sites) targets.push_back({site.siteTitle, site.siteUrl, site.rssUrl});
  WriteList(properties.Get(), u"TargetList", targets);
  if (!PluginByName<YzINewsScoutHelper>("NewsScoutHelperPlugin")) return;
  properties->SetValue(u"ui.SiteUpdates.IsAuthorizedTwitter", IsSocialLoggedIn(kTwitterService) ? u"true" : u"false");
  properties->SetValue(u"ui.SiteUpdates.IsAuthorizedFacebook", IsSocialLoggedIn(kFacebookService) ? u"true" : u"false");
}

void SiteUpdatesManager::ApplyOptionLists() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  if (!IsSiteUpdatesEnabled() && ReadSettingText(properties.Get(), u"client.ClientSetting-NewTab") == u"newtab_siteupdates")
    properties->SetValue(u"client.ClientSetting-NewTab", u"newtab_homepage");
  if (!IsSiteUpdatesEnabled()) ReplaceSiteUpdatesTabs();
  // The lists are there only when the site-updates page of the options was opened: an OK of any
  // other page leaves the sites and the black list as they are.
  if (const auto count = ListCount(properties.Get(), u"TargetList", u"Count")) {
    std::set<std::u16string> kept;
    for (long long i = 0; i < *count; ++i)
      kept.insert(ReadSettingText(properties.Get(), ListKey(u"TargetList", std::size_t(i), u"SiteURL").c_str(), {},
                                  SettingLayer::User));
    std::erase_if(model_.sites, [&](const SiteRecord& site) { return !kept.count(site.siteUrl); });
  }
  if (const auto count = ListCount(properties.Get(), u"BlackList", u"Count")) {
    model_.blackList.items.clear();
    for (long long i = 0; i < *count; ++i) {
      const auto field = [&](const char16_t* name) {
        return Trimmed(ReadSettingText(properties.Get(), ListKey(u"BlackList", std::size_t(i), name).c_str(), {},
                                       SettingLayer::User));
      };
      BlackListRecord record{field(u"SiteTitle"), field(u"SiteURL"), field(u"RssURL")};
      RemoveSitesBySiteUrl(model_.sites, record.siteUrl);
      model_.blackList.items.push_back(std::move(record));
    }
  }
}

void SiteUpdatesManager::OnShowMenu(YzIEvent* event) {
  if (tab::EventParameter(event, u"id") != u"newtab-popup-menu" || tab::EventParameter(event, u"timing") != u"before")
    return;
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  ComPtr<IUnknown> source;
  if (!popup || FAILED(popup->GetMenuSource(u"newtab-popup-menu", source.Put())) || !source) return;
  ComPtr<YzIXmlDocument> document = source.As<YzIXmlDocument>();
  ComPtr<YzIXmlElement> item;
  if (document && SUCCEEDED(document->FindElementById(u"Siteupdates", item.Put())) && item)
    item->SetBoolByName(u"enabled", IsSiteUpdatesEnabled());
}

}  // namespace site_updates
