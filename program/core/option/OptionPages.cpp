// The option pages: addresses and history, the page files of the page folder, the client and
// category pages, the header and footer every page carries, the plug-in and skin pages and the
// restart check.
#include <ctemplate/template.h>
#include <ctemplate/template_cache.h>

#include <array>
#include <cstdio>

#include "OptionElements.h"
#include "OptionLoader.h"
#include "OptionValueStore.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIExtensionManager.h"
#include "core_library/YzITranslatorService.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/kernel/profile.h"

using namespace option;
using ctemplate::TemplateDictionary;

namespace {

// Stripped once by Navigate: history_ and currentAddress_ hold addresses without it, so Reload has
// to put it back before navigating. lastCategoryAddress_ is kept with it.
constexpr std::u16string_view kScheme = u"option://";
// Indexed by the numeric value of OptionPageKind in BuildPage, so the order here must follow the
// enum, with Skin last. The name becomes the first part of the page's file name.
constexpr const char16_t* kPageNames[] = {u"option_client", u"option_category", u"option_search", u"option_plugin",
                                          u"option_skin"};

bool StartsWith(std::u16string_view text, std::u16string_view prefix) { return text.starts_with(prefix); }

// A page link leaves the dialog's own addresses only by a fault of the definitions; it then
// goes nowhere.
std::u16string OptionLink(const std::u16string& link) { return StartsWith(link, kScheme) ? link : u"#"; }

}  // namespace

// Turns an address argument into something fit for a file name: ASCII letters and digits stay,
// every other byte becomes two uppercase hex digits, and the text ends at the first "#". So "a-b
// c#g2" gives "a2Db20c". Path separators and dots never reach the name, and all groups of one
// category share one file.
std::string EncodePageArgument(const std::u16string& argument) {
  if (argument.empty()) return {};
  const std::string bytes = WideToAnsi(argument.c_str());
  std::string encoded;
  // The byte has to be unsigned: a negative char would be widened to int and print as more than
  // two hex digits.
  for (unsigned char byte : bytes) {
    if (byte == '#') break;
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
      encoded += char(byte);
    } else {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", byte);
      encoded += hex;
    }
  }
  return encoded;
}

// Resolves an address to a page kind, has BuildPage produce the file and only then records the
// move. An unknown address or a failed build returns an error with the history and current address
// as they were. The successful address is normally the last entry of history_, which is what going
// back relies on.
HRESULT OptionLoader::Navigate(LPCWSTR address) {
  if (!address || !*address) return E_INVALIDARG;
  const std::u16string full(address);
  if (!StartsWith(full, kScheme)) return E_INVALIDARG;
  std::u16string rest = full.substr(kScheme.size());
  // All popping is done on this copy, so a failure further down loses no entries.
  std::deque<std::u16string> history = history_;
  // With history [meta/header-client, category/a] and category/a showing, the first pop drops the
  // current page and the second takes meta/header-client as the target. It is removed too because
  // the end of the method pushes it again. If nothing is left after the first pop, the address
  // stays "meta/header-goback", which builds the client page below.
  if (rest == u"meta/header-goback" && !history.empty()) {
    // A search address is never pushed, so when one is showing the last entry is already the page
    // to return to and must not be dropped.
    if (currentAddress_.find(u"search/") == std::u16string::npos) history.pop_back();
    if (!history.empty()) {
      rest = history.back();
      history.pop_back();
    }
  }
  HRESULT hr = E_FAIL;
  if (StartsWith(rest, u"category/")) {
    if (rest == u"category/siteupdates") {
      // The event fires before the page is built, and also when an existing file will be reused.
      // Only the exact address matches; one with a "#" part raises nothing.
      if (auto events = ServiceByName<YzIEventService>("EventService")) {
        auto parameters = YziStringDictionary::Create();
        if (parameters) events->FireEventNow(u"Option.SiteUpdates.Opened", parameters.Get(), nullptr);
      }
    }
    // The number cut off is the length of the prefix just tested, here 9 for "category/"; prefix
    // and number must change together in each of these branches.
    hr = BuildPage(OptionPageKind::Category, rest.substr(9).c_str());
    if (SUCCEEDED(hr)) lastCategoryAddress_ = std::u16string(kScheme) + rest;
  } else if (StartsWith(rest, u"search/")) {
    hr = BuildPage(OptionPageKind::Search, rest.substr(7).c_str());
  } else if (StartsWith(rest, u"pluginmanager/")) {
    hr = BuildPage(OptionPageKind::Plugin, rest.substr(14).c_str());
  } else if (StartsWith(rest, u"skinmanager/")) {
    hr = BuildPage(OptionPageKind::Skin, rest.substr(12).c_str());
  } else if (StartsWith(rest, u"meta/")) {
    const std::u16string name = rest.substr(5);
    if (name == u"header-goback" || name == u"header-client") {
      hr = BuildPage(OptionPageKind::Client, nullptr);
    } else if (name == u"header-pluginmanager") {
      hr = BuildPage(OptionPageKind::Plugin, nullptr);
    } else if (name == u"header-skinmanager") {
      hr = BuildPage(OptionPageKind::Skin, nullptr);
    }
  }
  if (FAILED(hr)) return hr;
  history_ = std::move(history);
  // Jumps to a group ("category/a#g2") and searches become the current address but leave no step
  // to go back to.
  if (rest.find(u'#') == std::u16string::npos && rest.find(u"search/") == std::u16string::npos)
    history_.push_back(rest);
  currentAddress_ = rest;
  return hr;
}

// Forces a rebuild of the page now showing. BuildPage reuses a file that exists, so the file has
// to go before Navigate is called with the same address.
HRESULT OptionLoader::Reload() {
  if (!currentPage_.empty() && PathFileExistsW(currentPage_.c_str())) {
    // DeleteFileW refuses a read-only file, so the attributes are cleared first.
    SetFileAttributesW(currentPage_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(currentPage_.c_str());
  }
  // Navigate will push the address again; without this pop each reload would add a duplicate, and
  // going back would land on the same page.
  if (!history_.empty() && history_.back() == currentAddress_) history_.pop_back();
  // The outcome is not passed on: the method answers S_OK whether or not the page could be
  // rebuilt.
  Navigate((std::u16string(kScheme) + currentAddress_).c_str());
  return S_OK;
}

// Deletes the current page's file if it was marked volatile, so that a later visit builds it anew.
// The mark is cleared along with it, so a second call does nothing; currentPage_ keeps the path.
HRESULT OptionLoader::DiscardVolatilePage() {
  if (volatilePage_) {
    if (!currentPage_.empty()) DeleteFileW(currentPage_.c_str());
    volatilePage_ = false;
  }
  return S_OK;
}

// Produces the file for a page and leaves its path in currentPage_. The file name doubles as the
// cache key: category "abc" becomes "option_category_abc.html", and a null argument gives
// "option_client_.html". A file already there is taken as it is, so changed values or definitions
// show only after the file has been deleted, as Reload does.
HRESULT OptionLoader::BuildPage(OptionPageKind kind, LPCWSTR argument) {
  const int number = static_cast<int>(kind);
  // The number indexes kPageNames below, so anything outside the enum's range must stop here.
  if (number < 0 || number > static_cast<int>(OptionPageKind::Skin)) return E_INVALIDARG;
  EnsureFolderExists(pageFolder_.c_str());
  if (HRESULT hr = LoadDefinitions(); FAILED(hr)) return hr;
  const std::u16string text = argument ? argument : u"";
  // The folder and the name are joined without a separator, so pageFolder_ has to end with one.
  const std::u16string path = pageFolder_ + kPageNames[number] + u"_" + Wide(EncodePageArgument(text)) + u".html";
  // Search pages are built each time, even if a file of the same name exists.
  if (kind != OptionPageKind::Search && PathFileExistsW(path.c_str())) {
    currentPage_ = path;
    return S_OK;
  }
  std::u16string page;
  HRESULT hr = E_FAIL;
  switch (kind) {
    case OptionPageKind::Client: hr = BuildClientPage(page); break;
    // Cuts off the group part, so "abc#g2" looks up category "abc". Without a "#", find gives npos
    // and substr returns the whole text.
    case OptionPageKind::Category: hr = BuildCategoryPage(text.substr(0, text.find(u'#')).c_str(), page); break;
    case OptionPageKind::Search: hr = BuildSearchPage(text.c_str(), page); break;
    case OptionPageKind::Plugin: hr = BuildExtensionPage(u"plugin", page); break;
    case OptionPageKind::Skin: hr = BuildExtensionPage(u"skin", page); break;
  }
  if (FAILED(hr)) return hr;
  // ExpandPage reports no error of its own; a template that could not be loaded shows up here as
  // empty text, and no file is written that later visits would reuse.
  if (page.empty()) return E_FAIL;
  currentPage_ = path;
  return WriteUtf8TextFile(path.c_str(), page.c_str());
}

std::u16string OptionLoader::ExpandPage(const TemplateDictionary& dictionary, const std::u16string& templateKey) const {
  std::string expanded;
  // The definitions' templates may have been replaced since they were read (a new profile
  // expansion): a changed file is read again.
  ctemplate::mutable_default_template_cache()->ReloadAllIfChanged(ctemplate::TemplateCache::LAZY_RELOAD);
  ctemplate::mutable_default_template_cache()->ExpandWithData(GetOptionManifestPath(templateKey), ctemplate::DO_NOT_STRIP,
                                                              &dictionary, nullptr, &expanded);
  return Wide(expanded);
}

// Fills one section per "block" element with its categories nested inside, and hands the root's
// other children to RenderHeaderFooter. Prepare has to succeed first, since structure_ is used
// here without a check.
HRESULT OptionLoader::BuildClientPage(std::u16string& page) {
  if (HRESULT hr = Prepare(); FAILED(hr)) return hr;
  TemplateDictionary dictionary("client_root");
  SetMarker(&dictionary, "HEADER", headerHtml_);
  SetMarker(&dictionary, "FOOTER", footerHtml_);
  ComPtr<YzIXmlElement> root;
  if (HRESULT hr = structure_->GetRoot(root.Put()); FAILED(hr) || !root) return FAILED(hr) ? hr : E_FAIL;
  const std::u16string resources = GetOptionResourceDirectory();
  bool gray = false;
  ForEachChildElement(root.Get(), [&](const std::u16string& tag, YzIXmlElement* child) {
    if (tag != u"block") {
      RenderHeaderFooter(tag, child, dictionary);
      return;
    }
    TemplateDictionary* block = dictionary.AddSectionDictionary("CATEGORY_BLOCK");
    SetMarker(block, "CATEGORY_BLOCK_TITLE", Attribute(child, u"name"));
    // The shading alternates by block: first plain, second gray, third plain. Header and footer
    // elements return earlier and do not disturb the rhythm.
    block->SetValue("CATEGORY_LINE_CLASS", gray ? "panel_menu panel_gray" : "panel_menu");
    gray = !gray;
    ForEachChildElementNamed(child, u"category", [&](YzIXmlElement* category) {
      const std::u16string id = Attribute(category, u"id");
      TemplateDictionary* item = block->AddSectionDictionary("CATEGORY_ITEM");
      SetMarker(item, "CATEGORY_ITEM_TITLE", Attribute(category, u"name"));
      SetMarker(item, "CATEGORY_ITEM_LINK", OptionLink(u"option://category/" + id));
      SetMarker(item, "CATEGORY_ITEM_IMAGE", resources + Attribute(category, u"image"));
      SetMarker(item, "CATEGORY_ITEM_CLASS", id);
    });
  });
  page = ExpandPage(dictionary, u"ClientTemplate");
  return S_OK;
}

// Expects the bare category id, without a group part. The whole structure is walked, because
// header and footer are found on the way; an id that matches no category still yields a page, with
// no groups in it.
HRESULT OptionLoader::BuildCategoryPage(LPCWSTR categoryId, std::u16string& page) {
  if (!categoryId) return E_INVALIDARG;
  // The result is not looked at here, which is why structure_ is tested before it is used.
  Prepare();
  TemplateDictionary dictionary("category_root");
  SetMarker(&dictionary, "HEADER", headerHtml_);
  SetMarker(&dictionary, "FOOTER", footerHtml_);
  ComPtr<YzIXmlElement> root;
  if (!structure_) return E_FAIL;
  if (HRESULT hr = structure_->GetRoot(root.Put()); FAILED(hr) || !root) return FAILED(hr) ? hr : E_FAIL;
  const std::u16string wanted(categoryId);
  ForEachChildElement(root.Get(), [&](const std::u16string& tag, YzIXmlElement* child) {
    if (tag != u"block") {
      RenderHeaderFooter(tag, child, dictionary);
      return;
    }
    ForEachChildElementNamed(child, u"category", [&](YzIXmlElement* category) {
      if (Attribute(category, u"id") != wanted) return;
      SetMarker(&dictionary, "CATEGORY_ID", wanted);
      SetMarker(&dictionary, "CATEGORY_TITLE", Attribute(category, u"name"));
      ForEachChildElementNamed(category, u"group", [&](YzIXmlElement* group) {
        const std::u16string groupId = Attribute(group, u"id");
        const std::u16string groupName = Attribute(group, u"name");
        TemplateDictionary* menu = dictionary.AddSectionDictionary("CATEGORY_MENU_ITEMS");
        SetMarker(menu, "CATEGORY_MENU_ITEM_ID", groupId);
        SetMarker(menu, "CATEGORY_MENU_ITEM_TEXT", groupName);
        // Navigate leads this address to the same file as the category itself, as both the file
        // name and the category lookup ignore what follows the "#".
        SetMarker(menu, "CATEGORY_MENU_ITEM_HREF", OptionLink(u"option://category/" + wanted + u"#" + groupId));
        // The id ends up inside a single-quoted script literal, hence the escaping; a bare quote
        // in it would end the literal early.
        SetMarker(menu, "CATEGORY_MENU_ITEM_ACTION", u"reload('" + EscapeScriptString(groupId) + u"')");
        // Each group appears twice on the page, as a menu entry and as a section of its own, both
        // in definition order. Its layouts and options go into the section.
        TemplateDictionary* section = dictionary.AddSectionDictionary("CATEGORY_GROUPS");
        SetMarker(section, "GROUP_ID", groupId);
        SetMarker(section, "GROUP_NAME", groupName);
        ForEachChildElement(group, [&](const std::u16string& itemTag, YzIXmlElement* item) {
          if (itemTag == u"layout") {
            RenderLayoutOptions(item, section, std::nullopt);
          } else if (itemTag == u"option") {
            RenderItem(item, section, std::nullopt);
          }
        });
      });
    });
  });
  page = ExpandPage(dictionary, u"CategoryTemplate");
  return S_OK;
}

// Shared by the client, category, plug-in and skin pages, which pass it every root child that is
// not a block. Tags other than "header" and "footer" and items with unknown ids are ignored.
// Header texts go on the page's own dictionary, while the search box and footer are included
// templates with dictionaries of their own.
void OptionLoader::RenderHeaderFooter(const std::u16string& tag, YzIXmlElement* element, TemplateDictionary& page) {
  if (tag == u"header") {
    ForEachChildElementNamed(element, u"item", [&](YzIXmlElement* item) {
      const std::u16string id = Attribute(item, u"id");
      const std::u16string name = Attribute(item, u"name");
      if (id == u"header-goback") SetMarker(&page, "HEADER_GOBACK_TEXT", name);
      else if (id == u"header-goback-client") SetMarker(&page, "HEADER_GOBACK_CLIENT_TEXT", name);
      else if (id == u"header-client") SetMarker(&page, "HEADER_CLIENT_TEXT", name);
      else if (id == u"header-pluginmanager") SetMarker(&page, "HEADER_PLUGIN_TEXT", name);
      else if (id == u"header-skinmanager") SetMarker(&page, "HEADER_SKIN_TEXT", name);
      else if (id == u"header-searchbox") {
        // ctemplate expands an include only where a dictionary was added for it, so a header
        // without this item gives a page without a search box.
        TemplateDictionary* box = page.AddIncludeDictionary("OPTION_SEARCHBOX");
        box->SetFilename(GetOptionManifestPath(u"SearchBoxTemplate"));
        SetMarker(box, "SEARCHBOX_EDIT", Attribute(item, u"edit"));
        SetMarker(box, "SEARCHBOX_HINT", Attribute(item, u"hint"));
        SetMarker(box, "SEARCHBOX_BUTTON", Attribute(item, u"button"));
      }
    });
  } else if (tag == u"footer") {
    TemplateDictionary* footer = page.AddIncludeDictionary("OPTION_FOOTER");
    footer->SetFilename(GetOptionManifestPath(u"FooterTemplate"));
    ForEachChildElementNamed(element, u"item", [&](YzIXmlElement* item) {
      const std::u16string id = Attribute(item, u"id");
      const std::u16string name = Attribute(item, u"name");
      // These go on the footer's dictionary, not the page's: an included template does not see
      // values set on the page that includes it.
      if (id == u"footer-update") SetMarker(footer, "FOOTER_UPDATE_TEXT", name);
      else if (id == u"footer-ok") SetMarker(footer, "FOOTER_OK_TEXT", name);
      else if (id == u"footer-cancel") SetMarker(footer, "FOOTER_CANCEL_TEXT", name);
      else if (id == u"footer-apply") SetMarker(footer, "FOOTER_APPLY_TEXT", name);
    });
  }
}

// Compares what is running with what is now set: first the interface language, then each value in
// restartValues_. The first difference answers true.
bool OptionLoader::IsRestartRequired() {
  std::u16string current = u"1033";
  if (auto translator = ServiceByName<YzITranslatorService>("TranslatorService")) {
    ComPtr<YzIString> language;
    // The preset value holds only when there is no translator service. If the service fails to
    // answer, the language is empty, which never equals the wanted one, and the result is true.
    current = SUCCEEDED(translator->GetCurrentLanguage(language.Put())) ? GetStdStringFromInterface(language.Get(), u"")
                                                                          : std::u16string();
  }
  std::u16string wanted = u"1033";
  const std::u16string ini =
      DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"file.prefs.ini");
  if (!ini.empty() && PathFileExistsW(ini.c_str())) {
    std::array<char16_t, 256> buffer{};
    const DWORD length = GetPrivateProfileStringW(u"General", u"Locale", u"", buffer.data(), 256, ini.c_str());
    // The length excludes the terminator, so at most 255 characters are taken. A missing or empty
    // entry leaves the default in place, so the wanted language is never empty.
    if (length) wanted.assign(buffer.data(), length);
  }
  if (current != wanted) return true;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return false;
  // The recorded keys lack the "client." prefix the settings carry: a key "x" is compared with the
  // present text of "client.x".
  for (const auto& [key, recorded] : restartValues_) {
    if (ReadSettingText(properties.Get(), (u"client." + key).c_str()) != recorded) return true;
  }
  return false;
}

// Serves both the plug-in and the skin page: "skin" selects skins, any other kind plug-ins.
// Extensions are gathered first, then laid out as tiles. Without an extension manager, or with an
// empty list, the page is still built, just without tiles.
HRESULT OptionLoader::BuildExtensionPage(LPCWSTR kind, std::u16string& page) {
  if (!kind) return E_INVALIDARG;
  const bool skin = std::u16string_view(kind) == u"skin";
  std::vector<ComPtr<YzIExtensionModuleInfo>> kept;
  if (auto extensions = PluginByName<YzIExtensionManager>("ExtensionManager")) {
    ComPtr<YzIArray> list;
    UINT count = 0;
    if (SUCCEEDED(extensions->GetExtensions(skin ? 1 : 0, list.Put())) && list) list->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<IUnknown> value;
      list->GetAt(i, value.Put());
      auto entry = value.As<YzIExtensionModuleInfo>();
      if (!entry) continue;
      ComPtr<YzIString> builtIn;
      entry->GetValue(u"builtin", builtIn.Put());
      // Only the exact text "true" leaves an extension out.
      if (GetStdStringFromInterface(builtIn.Get(), u"") != u"true") kept.push_back(entry);
    }
  }
  if (HRESULT hr = Prepare(); FAILED(hr)) return hr;
  TemplateDictionary dictionary("ExtensionRoot");
  SetMarker(&dictionary, "HEADER", headerHtml_);
  SetMarker(&dictionary, "FOOTER", footerHtml_);
  TemplateDictionary* line = nullptr;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Six tiles to a line. With 8 extensions, 0 to 5 fill the first line, plain and in
    // "heightLine-group1"; 6 and 7 open a second, gray and in "heightLine-group2".
    const bool evenRow = (i / 6) % 2 == 0;
    // True for the first tile as well, so line is set before any tile is added to it.
    if (i % 6 == 0) {
      line = dictionary.AddSectionDictionary("EXTENSION_LINES");
      line->SetValue("EXTENSION_LINE_CLASS", evenRow ? "" : "panel_gray");
    }
    auto value = [&](LPCWSTR key) {
      ComPtr<YzIString> text;
      kept[i]->GetValue(key, text.Put());
      return GetStdStringFromInterface(text.Get(), u"");
    };
    TemplateDictionary* tile = line->AddSectionDictionary("EXTENSION_ITEMS");
    tile->SetValue("EXTENSION_ITEM_CLASS", evenRow ? "heightLine-group1" : "heightLine-group2");
    SetMarker(tile, "EXTENSION_ITEM_BUILTIN", value(u"builtin"));
    SetMarker(tile, "EXTENSION_ITEM_ID", value(u"id"));
    SetMarker(tile, "EXTENSION_ITEM_NAME", value(u"name"));
    SetMarker(tile, "EXTENSION_ITEM_VERSION", value(u"version"));
    SetMarker(tile, "EXTENSION_ITEM_AUTHOR", value(u"author"));
    SetMarker(tile, "EXTENSION_IMAGE_PATH", ToPageUrl(value(u"icon-path")));
    SetMarker(tile, "EXTENSION_ITEM_LARGE_ICON_PATH", ToPageUrl(value(u"icon-large-path")));
    SetMarker(tile, "EXTENSION_ITEM_DESCRIPTION", value(u"description"));
    SetMarker(tile, "EXTENSION_ITEM_CONFIG", value(u"config"));
  }
  ComPtr<YzIXmlElement> root;
  if (FAILED(structure_->GetRoot(root.Put())) || !root) return E_FAIL;
  ForEachChildElement(root.Get(), [&](const std::u16string& tag, YzIXmlElement* child) {
    if (tag != u"block") RenderHeaderFooter(tag, child, dictionary);
  });
  page = ExpandPage(dictionary, skin ? u"SkinTemplate" : u"PluginTemplate");
  return S_OK;
}
