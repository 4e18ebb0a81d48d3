// The option items of a group: one ctemplate include per item, chosen by the item's type, the
// choice rows, the list-valued items and the marking of search words.
#include <ctemplate/template.h>

#include <algorithm>

#include "OptionElements.h"
#include "OptionLoader.h"
#include "OptionValueStore.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/UrlHelpers.h"
#include "core_library/ValueObjects.h"
#include "core_library/WideJsonValue.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIUserAgentManager.h"
#include "platform/kernel/path.h"
#include "platform/registry.h"

using namespace option;
using ctemplate::TemplateDictionary;

namespace {

// Turns the option elements of a group into ctemplate dictionaries, adding one OPTION_TEMPLATE
// include per element. RenderItem reads the attributes, picks the template file by type, and then
// either fills the common markers or hands the include to the renderer of a list-valued type.
// Engine and URI action rows come from values_, site updates from the user layer of the settings,
// and user agents from their manager. Choice rows go in last, through RenderChoiceRow. Where our
// own markup is joined with text, the text is escaped while the string is built, because nothing
// later can tell the two apart.
ComPtr<YzIPropertyService> Properties() { return ServiceByName<YzIPropertyService>("PropertyService"); }

// Template file names by item type; "button" and "layout" depend on further attributes.
const char16_t* TemplateKeyOf(const std::u16string& type) {
  // Built at the first call and kept for the process. The values point at literals, so callers may
  // hold them. Types can share a file: fileopen, filesave and folderopen all use FileTemplate and
  // are told apart by the OPTION_METHOD marker.
  static const std::unordered_map<std::u16string, const char16_t*> kTemplates = {
      {u"text", u"TextTemplate"},         {u"checkbox", u"CheckBoxTemplate"},
      {u"enum", u"RadioTemplate"},        {u"list", u"SelectTemplate"},
      {u"action-list", u"SelectActionTemplate"}, {u"edit", u"EditTemplate"},
      {u"edit-with-item", u"EditTemplate"},      {u"line-edit", u"LineEditTemplate"},
      {u"integer", u"IntegerTemplate"},   {u"fileopen", u"FileTemplate"},
      {u"filesave", u"FileTemplate"},     {u"folderopen", u"FileTemplate"},
      {u"popup", u"PopupTemplate"},       {u"enginelist", u"EngineListTemplate"},
      {u"siteupdates-targetlist", u"SiteUpdatesTargetListTemplate"},
      {u"siteupdates-blacklist", u"SiteUpdatesBlackListTemplate"},
      {u"uriaction", u"UriActionTemplate"}, {u"useragent", u"UserAgentTemplate"}};
  auto it = kTemplates.find(type);
  // Null is an ordinary answer here. RenderItem decides the button, layout and
  // checkbox_archive_disable types itself after this lookup.
  return it == kTemplates.end() ? nullptr : it->second;
}

// The types whose rows are "item" children in the option structure. "action-list" also offers a
// choice but is left out, because ActionItems builds its rows from the registered actions.
bool HasChoices(const std::u16string& type) { return type == u"enum" || type == u"list" || type == u"edit-with-item"; }

// A JSON object's text members; empty for text that is no object.
WideJsonValue ParseObject(const std::u16string& text) {
  WideJsonValue value;
  std::u16string error;
  // Three tests must pass: the parser succeeds, it leaves no error text, and the top value is an
  // object. A text such as [1,2] can parse but fails the last test, so the caller gets a
  // default-constructed value.
  if (!ParseWideJson(value, text.data(), text.data() + text.size(), &error) || !error.empty() || !value.IsObject())
    return {};
  return value;
}

// Gives a member as marker text. Strings come back without quotes, booleans as "true" or "false".
// Null, arrays, nested objects and absent names all give an empty string, so a caller cannot tell
// a missing member from an empty one.
std::u16string Member(const WideJsonValue& object, std::u16string_view name) {
  const auto* members = object.GetPayload<WideJsonObject>();
  if (!members) return {};
  auto it = members->find(name);
  if (it == members->end()) return {};
  if (it->second.IsString()) return *it->second.GetPayload<std::u16string>();
  if (it->second.IsBool()) return it->second.BoolValue() ? u"true" : u"false";
  if (it->second.IsNumber()) return it->second.ToStr();
  return {};
}

std::u16string Decimal(long long value) { return Wide(std::to_string(value)); }

// Whether this user may change the machine's settings without elevation.
bool CanWriteMachineSettings() {
  HKEY key = nullptr;
  // Opening the key with write access is the whole test; no value is read or changed. A failure of
  // any kind counts as "no".
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Builds the rows as one HTML string, since the template takes the whole list through a single
// marker. A row's id is the item's id, a dot and the action: item "x" with action "y" gives "x.y",
// and the leading row with the empty value gives "x.none".
std::u16string ActionItems(const std::u16string& itemId) {
  const std::u16string id = EscapeHtml(itemId);
  std::u16string html = u"<option id=\"" + id + u".none\" value=\"\" >" +
                        EscapeHtml(TranslateText(u"なし", "OptionLoader", __LINE__)) + u"</option>";
  for (const auto& [action, name] : GetActionNameList()) {
    html += u"\n<option id=\"" + id + u"." + EscapeHtml(action) + u"\" value=\"" + EscapeHtml(action) + u"\" >" +
            EscapeHtml(name) + u"</option>";
  }
  return html;
}

}  // namespace

// Escapes a text and wraps each hit in a span. The search runs on the raw text and the pieces are
// escaped afterwards; escaping first would let a word like "amp" match inside an entity. Without a
// word list the text is just escaped.
std::u16string MarkSearchHits(const std::u16string& text, const OptionWords& words) {
  if (!words) return EscapeHtml(text);
  std::vector<std::u16string_view> sorted;
  // An empty word would match at every position and advance by 0, so the loop below would not end.
  // The views point into the caller's words, which must stay unchanged during the call.
  for (const std::u16string& word : *words)
    if (!word.empty()) sorted.push_back(word);
  // At a place where two words begin, the longer one is marked, so that a word inside another
  // does not cut it.
  std::stable_sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a.size() > b.size(); });
  std::u16string out;
  std::size_t plainFrom = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::u16string_view rest = std::u16string_view(text).substr(at);
    // The comparison is by exact code units, so letter case matters. As the words are sorted by
    // length, the first match is also the longest.
    auto hit = std::find_if(sorted.begin(), sorted.end(), [&](auto word) { return rest.starts_with(word); });
    if (hit == sorted.end()) {
      ++at;
      continue;
    }
    out += EscapeHtml(std::u16string_view(text).substr(plainFrom, at - plainFrom));
    out += u"<span class='search-hit'>" + EscapeHtml(*hit) + u"</span>";
    // Jumping over the whole hit keeps spans from nesting or overlapping. With "abcd" and the
    // words "b" and "bc", position 1 matches "bc": "a" goes out plain, "bc" is marked, and both at
    // and plainFrom become 3, which leaves "d" for the tail.
    at += hit->size();
    plainFrom = at;
  }
  out += EscapeHtml(std::u16string_view(text).substr(plainFrom));
  return out;
}

// Returns pairs of action id and display name. The ids come from the listeners of
// "get_action_names", or from the action manager when the event succeeds but brings none. Without
// the event service the list is empty. Ids that are reported twice stay in twice.
std::vector<std::pair<std::u16string, std::u16string>> GetActionNameList() {
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  std::vector<std::u16string> ids;
  auto collect = [&ids](YzIStringArray* names) {
    UINT count = 0;
    // A null array leaves the count at 0, so an event that returns no array is treated like one
    // with no names.
    if (names) names->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> text;
      names->GetAt(i, text.Put());
      ids.push_back(GetStdStringFromInterface(text.Get(), u""));
    }
  };
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    auto parameters = YziStringDictionary::Create();
    ComPtr<YzIStringArray> results;
    if (parameters && SUCCEEDED(events->FireEventNow(u"get_action_names", parameters.Get(), results.Put()))) {
      collect(results.Get());
      // No listener answered: the registry's own names.
      if (ids.empty() && actions) {
        ComPtr<YzIStringArray> names;
        if (SUCCEEDED(actions->GetActionNames(names.Put()))) collect(names.Get());
      }
    }
  }
  std::vector<std::pair<std::u16string, std::u16string>> list;
  list.reserve(ids.size());
  for (std::u16string& id : ids) {
    std::u16string name;
    if (actions) {
      ComPtr<YzIString> description;
      if (SUCCEEDED(actions->GetActionDescription(id.c_str(), description.Put())))
        name = GetStdStringFromInterface(description.Get(), u"");
    }
    // An action without a description shows its id. The copy has to be made before the id is moved
    // into the list on the next line.
    if (name.empty()) name = id;
    list.emplace_back(std::move(id), std::move(name));
  }
  // Orders by display name in code unit order, not by the rules of a language. Actions with equal
  // names may come out in any order.
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return list;
}

// The include is added before the type is known to have a template, and it stays in the dictionary
// even when a list renderer then fails. The result is that renderer's code for the list-valued
// types and S_OK for the rest.
HRESULT OptionLoader::RenderItem(YzIXmlElement* element, TemplateDictionary* dictionary, const OptionWords& words) {
  if (!dictionary) return E_INVALIDARG;
  const std::u16string id = Attribute(element, u"id");
  const std::u16string type = Attribute(element, u"type");
  const std::u16string name = Attribute(element, u"name");
  const std::u16string prefkeys = Attribute(element, u"prefkeys");
  const std::u16string onchange = Attribute(element, u"onchange");
  const std::u16string onclick = Attribute(element, u"onclick");
  const std::u16string icon = Attribute(element, u"icon");
  const std::u16string subType = Attribute(element, u"sub-type");
  TemplateDictionary* item = dictionary->AddIncludeDictionary("OPTION_TEMPLATE");
  bool markWords = words.has_value();
  auto properties = Properties();

  // Keeps the value an option that needs a restart had when it was first rendered. The count test
  // matters: rendering the page again must not replace the remembered value with a newer one.
  if (Attribute(element, u"restart") == u"true" && properties && !restartValues_.count(id)) {
    restartValues_[id] = ReadSettingText(properties.Get(), (u"client." + id).c_str());
    volatilePage_ = true;
  }

  const char16_t* templateKey = TemplateKeyOf(type);
  if (type == u"checkbox_archive_disable")
    templateKey = ReadSettingText(properties.Get(), u"app.product.type") == u"installer" ? u"CheckBoxTemplate"
                                                                                        : u"DisableCheckBoxTemplate";
  if (type == u"button") templateKey = icon.empty() ? u"PopupTemplate" : u"IconButtonTemplate";
  if (type == u"layout") {
    templateKey = subType == u"caption"     ? u"LayoutTextTemplate"
                  : subType == u"separator" ? u"LayoutSeparatorTemplate"
                                            : nullptr;
  }
  // Without a template the include expands to nothing.
  if (templateKey) item->SetFilename(GetOptionManifestPath(templateKey));
  // Popup and button labels get no hit spans. MarkSearchHits still receives their name, with no
  // words, so it is escaped like the others.
  if (type == u"popup" || type == u"button") markWords = false;

  // Both strings stay empty for types without a file or folder chooser. The second serves two
  // uses: the filter for the file types, the title for the folder type.
  std::u16string method, filterOrTitle;
  if (type == u"fileopen" || type == u"filesave") {
    method = type == u"fileopen" ? u"showFileOpen" : u"showFileSave";
    filterOrTitle = Attribute(element, u"filter");
  } else if (type == u"folderopen") {
    method = u"showFolderDlg";
    filterOrTitle = Attribute(element, u"title");
  }
  // Unlike the types below, "action-list" goes on to the common markers, since its template file
  // is filled with an id and a text as well as the rows.
  if (type == u"action-list") item->SetValue("OPTION_ACTION_ITEMS", Utf8(ActionItems(id)));
  // These five types leave here, so OPTION_ID, OPTION_TEXT and the other common markers are not
  // set for them. A marker added further down does not reach their templates.
  if (type == u"enginelist") return RenderEngineList(item);
  if (type == u"siteupdates-targetlist") return RenderSiteUpdatesTargetList(item);
  if (type == u"siteupdates-blacklist") return RenderSiteUpdatesBlackList(item);
  if (type == u"uriaction") return RenderUriActions(item);
  if (type == u"useragent") return RenderUserAgents(item, subType);

  SetMarker(item, "OPTION_ID", id);
  // Carries the hit marking, so it is escaped here and emitted as it is.
  SetMarker(item, "OPTION_TEXT", MarkSearchHits(name, markWords ? words : std::nullopt));
  SetMarker(item, "OPTION_PREFKEYS", prefkeys);
  SetMarker(item, "OPTION_ACCESSKEY", prefkeys);
  // One marker serves both handlers and onchange wins. With neither attribute OPTION_ACTION is
  // left unset rather than set to an empty text.
  if (!onchange.empty()) {
    SetMarker(item, "OPTION_ACTION", onchange);
  } else if (!onclick.empty()) {
    SetMarker(item, "OPTION_ACTION", onclick);
  }
  SetMarker(item, "OPTION_MIN", Attribute(element, u"min"));
  SetMarker(item, "OPTION_MAX", Attribute(element, u"max"));
  SetMarker(item, "OPTION_SIZE", Attribute(element, u"size"));
  SetMarker(item, "OPTION_BROWSE", Attribute(element, u"browse"));
  SetMarker(item, "OPTION_METHOD", method);
  SetMarker(item, "OPTION_FILTER_OR_TITLE", filterOrTitle);
  SetMarker(item, "OPTION_INITDIR", Attribute(element, u"initdir"));
  SetMarker(item, "OPTION_HINT", Attribute(element, u"hint"));
  SetMarker(item, "OPTION_ADVISE", Attribute(element, u"advise"));
  // The attribute holds the name of a setting, not a flag. The item is disabled when that setting
  // reads exactly "false"; an absent setting or another text leaves it enabled.
  const std::u16string enabled = Attribute(element, u"enabled");
  if (!enabled.empty() && ReadSettingText(properties.Get(), enabled.c_str()) == u"false")
    item->SetValue("OPTION_DISABLED", "disabled");
  if (type == u"button" && !icon.empty()) {
    // "shield" is not a file name but a request for the elevation mark. It is hidden when the user
    // can write machine settings anyway; any other value is passed on as the icon itself.
    if (icon != u"shield") {
      SetMarker(item, "OPTION_ICON", icon);
    } else if (CanWriteMachineSettings()) {
      item->SetValue("OPTION_ICON_STYLE", "display:none");
    } else {
      item->SetValue("OPTION_ICON", "shield16.png");
    }
  }
  if (HasChoices(type)) {
    ForEachChildElementNamed(element, u"item", [&](YzIXmlElement* choice) { RenderChoiceRow(type, item, choice); });
  }
  return S_OK;
}

// Nests the includes two deep: the layout's own include gets one OPTION_ITEMS section per "option"
// child, and RenderItem adds that child's include inside the section. Choice rows use the same
// section name, but in the dictionary of a single item.
void OptionLoader::RenderLayoutOptions(YzIXmlElement* element, TemplateDictionary* dictionary,
                                       const OptionWords& words) {
  if (!dictionary) return;
  TemplateDictionary* layout = dictionary->AddIncludeDictionary("OPTION_TEMPLATE");
  layout->SetFilename(GetOptionManifestPath(u"LayoutTemplate"));
  ForEachChildElementNamed(element, u"option", [&](YzIXmlElement* option) {
    RenderItem(option, layout->AddSectionDictionary("OPTION_ITEMS"), words);
  });
}

HRESULT OptionLoader::RenderChoiceRow(const std::u16string& type, TemplateDictionary* dictionary,
                                      YzIXmlElement* choice) {
  if (!dictionary) return E_INVALIDARG;
  std::u16string id = Attribute(choice, u"id");
  const std::u16string prefkeys = Attribute(choice, u"prefkeys");
  const std::u16string desc = Attribute(choice, u"desc");
  std::u16string action;
  if (type == u"enum" || type == u"edit-with-item") action = Attribute(choice, u"onclick");
  // A choice may be identified by its class instead of an id, and an id wins when both are
  // present.
  if (id.empty() && HasChoices(type)) id = Attribute(choice, u"class");
  TemplateDictionary* row = dictionary->AddSectionDictionary("OPTION_ITEMS");
  SetMarker(row, "OPTION_PREFKEYS", prefkeys);
  SetMarker(row, "OPTION_ITEM_ID", id);
  SetMarker(row, "OPTION_ITEM_VALUE", Attribute(choice, u"value"));
  SetMarker(row, "OPTION_ITEM_NAME", Attribute(choice, u"name"));
  SetMarker(row, "OPTION_ITEM_ACCESSKEY", prefkeys);
  SetMarker(row, "OPTION_ITEM_ADVISE", Attribute(choice, u"advise"));
  // The description is written only together with an action. As the action is read for "enum" and
  // "edit-with-item" alone, a "list" row gets neither marker.
  if (!action.empty()) {
    SetMarker(row, "OPTION_ITEM_ACTION", action);
    // The line break is ours; the description is text.
    if (!desc.empty()) SetMarker(row, "OPTION_ITEM_DESC", u"</br>" + EscapeHtml(desc));
  }
  return S_OK;
}

// The default row and the custom row are both added with an empty id and body, so besides the name
// it is the flag that tells the template which one accepts the user's own text.
void OptionLoader::RenderUserAgentRow(TemplateDictionary* dictionary, const std::u16string& name,
                                      const std::u16string& id, const std::u16string& userAgent, bool customable) {
  TemplateDictionary* row = dictionary->AddSectionDictionary("USER_AGENTS");
  SetMarker(row, "USER_AGENT_NAME", name);
  SetMarker(row, "USER_AGENT_ID", id);
  SetMarker(row, "USER_AGENT_BODY", userAgent);
  row->SetValue("USER_AGENT_CUSTOMABLE", customable ? "true" : "false");
}

// Adds a row per search engine and finds an image for each. The services and values_ are checked
// before the first row, so a failure leaves no partial list. Each engine is a JSON text under its
// own numbered key: a count of 2 reads SearchBarSetting-Item0 and SearchBarSetting-Item1.
HRESULT OptionLoader::RenderEngineList(TemplateDictionary* dictionary) {
  if (!dictionary) return E_INVALIDARG;
  auto properties = Properties();
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  if (!properties || !directories || !favicons || !values_) return E_FAIL;
  std::u16string skins = DirectoryPath(directories.Get(), u"rc.skins.default");
  // The folder is joined to relative paths by plain concatenation below, so it needs exactly one
  // slash at its end. An empty folder is left empty, which keeps the paths from starting at the
  // root.
  if (!skins.empty() && skins.back() != u'/') skins += u'/';
  const std::u16string resources = ReadSettingText(properties.Get(), u"option.SearchEngineResPath");
  const long long count = LeadingNumber(values_->Get(u"SearchBarSetting-Count"));
  for (long long i = 0; i < count; ++i) {
    const WideJsonValue engine = ParseObject(values_->Get((u"SearchBarSetting-Item" + Decimal(i)).c_str()));
    TemplateDictionary* row = dictionary->AddSectionDictionary("ENGINE_ITEMS");
    static constexpr std::pair<const char*, std::u16string_view> kMembers[] = {
        {"ENGINE_ITEM_TITLE", u"Name"},          {"ENGINE_ITEM_SHORTCUT", u"Shortcut"},
        {"ENGINE_ITEM_INDEX", u"Order"},         {"ENGINE_ITEM_ACTIONNAME", u"ActionName"},
        {"ENGINE_ITEM_REQUEST", u"Request"},     {"ENGINE_ITEM_ICON", u"Icon"},
        {"ENGINE_ITEM_GUID", u"Guid"},           {"ENGINE_ITEM_ENCODE", u"Encode"},
        {"ENGINE_ITEM_METHOD", u"Method"},       {"ENGINE_ITEM_EMBED", u"Embed"},
        {"ENGINE_ITEM_LISTBOX", u"ListBox"}};
    for (const auto& [marker, member] : kMembers) SetMarker(row, marker, Member(engine, member));
    const std::u16string smart = Member(engine, u"SmartSearch");
    // An absent SmartSearch member counts as on; only a present value other than "true" clears the
    // box.
    row->SetValue("ENGINE_ITEM_SMARTSEARCH", smart.empty() || smart == u"true" ? "checked" : "");

    const std::u16string icon = Member(engine, u"Icon");
    std::u16string image;
    // The image is looked for in a fixed order: the skin's file, the favicon stored for the icon,
    // the favicon of the request address's host, then the stock picture. The first file that
    // exists wins.
    if (!icon.empty() && PathFileExistsW((skins + u"widget/module/SearchEngine/" + icon).c_str())) {
      image = skins + u"widget/module/SearchEngine/" + icon;
    } else {
      ComPtr<YzIString> path;
      HRESULT hr = favicons->GetFaviconPath(icon.c_str(), path.Put());
      // S_FALSE is a success code, so FAILED alone would accept it as a found icon. It has to be
      // named here to reach the second lookup.
      if (hr == S_FALSE || FAILED(hr)) {
        std::u16string scheme, host, rest, address;
        if (SUCCEEDED(SplitUrlIgnoringPort(Member(engine, u"Request"), scheme, host, rest)))
          address = scheme + u"://" + host + u"/favicon.ico";
        // Cleared so that a path left by the first lookup cannot be taken for the answer of the
        // second.
        path.Reset();
        hr = favicons->GetPageFaviconPath(address.c_str(), path.Put());
      }
      const std::u16string file = GetStdStringFromInterface(path.Get(), u"");
      if (hr == S_OK && !file.empty() && PathFileExistsW(file.c_str())) image = file;
    }
    if (image.empty()) image = skins + u"module/SearchEngine/Search.png";
    // Markup of ours around a path, which is escaped for its attribute.
    SetMarker(row, "ENGINE_ITEM_IMAGE", u"<img src=\"" + EscapeHtml(image) + u"\" width=16 height=16 />");
    row->SetValue("SELECT_CLASS", "clearfix");
    SetMarker(row, "SELECTED_IMAGE", resources + u"blank.gif");
  }
  volatilePage_ = true;
  return S_OK;
}

// Serves both site lists, which differ in the key part and the section name. Count and fields are
// read from the user layer. For the list "TargetList" the first title is under
// client.SiteUpdates.TargetList.Items[0].SiteTitle.
HRESULT OptionLoader::RenderSiteUpdatesList(TemplateDictionary* dictionary, const std::u16string& list,
                                            const char* section) {
  if (!dictionary) return E_INVALIDARG;
  auto properties = Properties();
  if (!properties) return E_FAIL;
  const std::u16string prefix = u"client.SiteUpdates." + list;
  const long long count =
      LeadingNumber(ReadSettingText(properties.Get(), (prefix + u".Count").c_str(), {}, SettingLayer::User));
  for (long long i = 0; i < count; ++i) {
    const std::u16string item = prefix + u".Items[" + Decimal(i) + u"].";
    auto read = [&](const char16_t* field) {
      return ReadSettingText(properties.Get(), (item + field).c_str(), {}, SettingLayer::User);
    };
    TemplateDictionary* row = dictionary->AddSectionDictionary(section);
    SetMarker(row, "SITE_TITLE", read(u"SiteTitle"));
    SetMarker(row, "SITE_URL", read(u"SiteURL"));
    SetMarker(row, "RSS_URL", read(u"RssURL"));
    SetMarker(row, "INDEX", Decimal(i));
  }
  volatilePage_ = true;
  return S_OK;
}

HRESULT OptionLoader::RenderSiteUpdatesTargetList(TemplateDictionary* dictionary) {
  return RenderSiteUpdatesList(dictionary, u"TargetList", "SITEUPDATES_TARGET_LIST_ITEMS");
}

HRESULT OptionLoader::RenderSiteUpdatesBlackList(TemplateDictionary* dictionary) {
  return RenderSiteUpdatesList(dictionary, u"BlackList", "SITEUPDATES_BLACK_LIST_ITEMS");
}

// Adds two independent sections: the stored URI actions and the choice of rendering engines.
// Without values_ there are no action rows, but the engine rows are still added.
HRESULT OptionLoader::RenderUriActions(TemplateDictionary* dictionary) {
  if (!dictionary) return E_INVALIDARG;
  const long long count = values_ ? LeadingNumber(values_->Get(u"UriAction-Count")) : 0;
  for (long long i = 0; i < count; ++i) {
    const WideJsonValue action = ParseObject(values_->Get((u"UriAction-Item" + Decimal(i)).c_str()));
    TemplateDictionary* row = dictionary->AddSectionDictionary("URI_ACTION_ITEMS");
    SetMarker(row, "URI_ACTION_ITEM_INDEX", Member(action, u"order"));
    SetMarker(row, "URI_ACTION_URI", Member(action, u"uri"));
    SetMarker(row, "URI_ACTION_ENGINE_NAME", Member(action, u"browser-name"));
    SetMarker(row, "URI_ACTION_ENGINE_MODE", Member(action, u"browser-mode"));
  }
  const bool trident =
      values_ && values_->Get(u"ClientSetting-DefaultBrowserGuid") == u"{7522A327-26B5-4034-B065-B941EC37B171}";
  const char* engines[] = {"Trident", "Blink"};
  for (int i = 0; i < 2; ++i) {
    TemplateDictionary* row = dictionary->AddSectionDictionary("RENDERING_ENGINE_ITEMS");
    row->SetValue("RENDERING_ENGINE_INDEX", std::to_string(i));
    row->SetValue("RENDERING_ENGINE_IDENTIFIER", engines[i]);
    row->SetValue("RENDERING_ENGINE_NAME", engines[i]);
    // Exactly one engine is selected. When trident is true, i = 0 gives true == true and picks the
    // first; when it is false, i = 1 gives false == false and picks the second. An unset or
    // different id therefore selects Blink.
    if ((i == 0) == trident) row->SetValue("RENDERING_ENGINE_SELECTED", "selected");
  }
  volatilePage_ = true;
  return S_OK;
}

// Adds the rows in display order: the default, the manager's entries, then the custom one. The
// renderer name comes from the item's "sub-type" attribute. Both services are required before a
// row is added.
HRESULT OptionLoader::RenderUserAgents(TemplateDictionary* dictionary, const std::u16string& renderer) {
  if (!dictionary) return E_INVALIDARG;
  auto agents = PluginByName<YzIUserAgentManager>("UserAgentManager");
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!agents || !events) return E_FAIL;
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return E_FAIL;
  parameters->SetValue(u"engine-id", u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}");
  ComPtr<YzIStringArray> results;
  std::u16string defaultAgent;
  // Several listeners may answer; the first result is taken. If none does, the default agent stays
  // empty and the page is still built.
  if (SUCCEEDED(events->FireEventNow(u"BrowserEngine.GetUserAgentBase", parameters.Get(), results.Put())) && results) {
    UINT count = 0;
    results->GetCount(&count);
    ComPtr<YzIString> first;
    if (count && SUCCEEDED(results->GetAt(0, first.Put()))) defaultAgent = GetStdStringFromInterface(first.Get(), u"");
  }
  RenderUserAgentRow(dictionary, TranslateText(u"既定", "OptionLoader", __LINE__), {}, {}, false);
  ComPtr<YzIArray> entries;
  UINT count = 0;
  if (SUCCEEDED(agents->GetUserAgents(entries.Put())) && entries) entries->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    ComPtr<IUnknown> value;
    entries->GetAt(i, value.Put());
    // The array holds plain IUnknown objects, so each is asked for the dictionary interface, and
    // an entry without it is skipped.
    auto entry = value.As<YzIStringDictionary>();
    if (!entry) continue;
    auto field = [&](LPCWSTR key) {
      ComPtr<YzIString> text;
      entry->GetValue(key, text.Put());
      return GetStdStringFromInterface(text.Get(), u"");
    };
    const std::u16string id = field(u"id");
    const std::u16string name = field(u"name");
    // An entry named "-" without an id is a separator in the manager's list and gets no row here.
    if (id.empty() && name == u"-") continue;
    RenderUserAgentRow(dictionary, name, id, field(u"user-agent"), false);
  }
  RenderUserAgentRow(dictionary, TranslateText(u"カスタム", "OptionLoader", __LINE__), {}, {}, true);
  // These two go on the include's own dictionary, not on a row, because they hold for the whole
  // list.
  SetMarker(dictionary, "RENDERER_NAME_IN_PROPERTY_KEY", renderer);
  SetMarker(dictionary, "DEFAULT_USER_AGENT", defaultAgent);
  return S_OK;
}
