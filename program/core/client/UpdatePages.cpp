/*
 * Turns the update server's XML reply and the installed versions into a ctemplate dictionary and
 * expands it over the page file in the updater's folder. BuildUpdatePage parses the reply into
 * components, clears the selected flag of those already installed, and puts what is left into the
 * template's sections. BuildStatusPage needs no reply and fills in a title and the program's
 * version. Both add the updater's parameters, then end in ExpandTemplateToFile, so the page
 * written last replaces the one before. The reply and the local manifests go through the same
 * depth check before RapidXML sees them.
 */
#include "UpdatePages.h"

#include <ctemplate/template.h>
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>

#include "ClientSettings.h"
#include "core_library/FileVersionInfo.h"
#include "core_library/ShellHelpers.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "core_library/XmlNesting.h"
#include "platform/kernel/path.h"
#include "platform/kernel/time.h"
#include "platform/utf16.h"

namespace client {

namespace {

std::string Utf8(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

// RapidXML gives an element the text of its first non-empty text run as value, so text that
// follows a child element is not included. The size is passed along rather than relying on a
// terminator.
std::u16string Field(const rapidxml::xml_node<char>* node) { return tw::Utf8ToUtf16(std::string(node->value(), node->value_size())); }

// `depth` is the element's level, the root's being 1: each <localize><lang> pair is two more,
// and a variant deeper than the reply's bound is not read.
UpdateComponent ReadComponent(const rapidxml::xml_node<char>* element, std::size_t depth) {
  UpdateComponent c;
  // Tags that are copied as plain text, each mapped to its member of c. A tag that occurs twice
  // keeps the last value, and a tag that is neither here nor handled below is ignored.
  std::map<std::string, std::u16string*> texts = {
      {"type", &c.type},           {"guid", &c.guid},
      {"id", &c.id},               {"name", &c.name},
      {"version", &c.version},     {"manifest", &c.manifest},
      {"archive-size", &c.archiveSize}, {"preview", &c.preview},
      {"preview2", &c.preview2},   {"author", &c.author},
      {"description", &c.description}, {"min-client-version", &c.minClientVersion},
      {"icon", &c.icon},           {"icon-large", &c.iconLarge},
      {"display-version", &c.displayVersion}};
  for (auto* field = element->first_node(); field; field = field->next_sibling()) {
    const std::string tag(field->name(), field->name_size());
    // Text between the elements comes as nodes without a name.
    if (tag.empty()) continue;
    if (auto it = texts.find(tag); it != texts.end()) {
      *it->second = Field(field);
    } else if (tag == "lgid") {
      const unsigned long long value = ParseUnsignedText(Field(field));
      // A number that does not fit a WORD becomes 0 instead of being cut to its low 16 bits: 65537
      // gives 0, not 1.
      c.lgid = value > 0xFFFF ? 0 : WORD(value);
    } else if (tag == "version64") {
      c.version64 = ParseUnsignedText(Field(field));
    } else if (tag == "localize" && depth + 2 <= kMaxUpdateReplyDepth) {
      for (auto* lang = field->first_node("lang"); lang; lang = lang->next_sibling("lang")) {
        // A variant has the same fields as a component, so the same function reads it. Fields it
        // leaves out stay empty; nothing is filled in from the component around it.
        UpdateComponent variant = ReadComponent(lang, depth + 2);
        // Set after the call above, so the attribute wins over an "lgid" element inside the
        // variant.
        if (auto* attribute = lang->first_attribute("lgid")) {
          const unsigned long long value = ParseUnsignedText(tw::Utf8ToUtf16(attribute->value()));
          variant.lgid = value > 0xFFFF ? 0 : WORD(value);
        }
        c.localize.push_back(std::move(variant));
      }
    }
  }
  // Only these two types can reach the notice. The flag starts true here and BuildUpdatePage only
  // ever clears it, so a component of another type stays out for good.
  c.selected = c.type == u"client" || c.type == u"info";
  return c;
}

// An absent PropertyService reads as an empty text, which callers treat like an unset property.
std::u16string Property(const char16_t* key) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  return properties ? ReadSettingText(properties.Get(), key) : std::u16string();
}

// The folder part of the path with its last two components removed, with a trailing separator.
std::u16string LocationBase(const std::u16string& path) {
  // For C:\Apps\Program\5.0\client.exe the first removal leaves C:\Apps\Program\5.0, the second
  // C:\Apps\Program, and the last call adds the separator back.
  WCHAR base[MAX_PATH] = {};
  tw::WideFormatTo(base, MAX_PATH, u"%s", path.c_str());
  PathRemoveFileSpecW(base);
  PathRemoveFileSpecW(base);
  PathAddBackslashW(base);
  return base;
}

// Each call adds one more repetition of the section named by item, so the page lists components in
// the order of the calls. The dictionary copies the values, so the temporary strings may go at
// once.
void AddComponentSection(ctemplate::TemplateDictionary& block, const char* item, const UpdateComponent& c) {
  ctemplate::TemplateDictionary* section = block.AddSectionDictionary(item);
  UINT major = 0, minor = 0, patch = 0, build = 0, revision = 0;
  SplitPackedVersion(c.version64, &major, &minor, &patch, &build, &revision);
  section->SetValue("TYPE", Utf8(c.type));
  section->SetValue("ID", Utf8(c.id));
  section->SetValue("GUID", Utf8(c.guid));
  section->SetValue("MANIFEST_URI", Utf8(c.manifest));
  section->SetValue("ARCHIVE_SIZE", Utf8(c.archiveSize));
  section->SetValue("PREVIEW_URI", Utf8(c.preview2.empty() ? c.preview : c.preview2));
  section->SetValue("NAME", Utf8(c.name));
  section->SetValue("DISPLAY_VERSION", Utf8(c.displayVersion));
  // A revision of 3 shows as "Test 3"; a revision of 0 leaves the name empty.
  section->SetValue("TEST_NAME", revision ? "Test " + std::to_string(revision) : std::string());
  section->SetValue("DISPLAY_VERSION_STYLE", patch == 0 ? "version-style-l" : "version-style-s");
}

// RapidXML reads 8-bit text only: documents are parsed as UTF-8 and their texts converted.
class ParsedXml {
 public:
  explicit ParsedXml(const std::string& text) : buffer_(text.begin(), text.end()) {
    // The parser finds the end of the text by its terminating zero.
    buffer_.push_back('\0');
    try {
      document_.parse<rapidxml::parse_trim_whitespace>(buffer_.data());
      // Reached only when the whole text parsed. After an error the document may already hold the
      // elements before the bad spot, and the flag keeps Root from handing them out.
      parsed_ = true;
    } catch (const rapidxml::parse_error&) {
    }
  }
  // Null when the text does not parse or has no root element.
  const rapidxml::xml_node<char>* Root() const { return parsed_ ? document_.first_node() : nullptr; }

 private:
  std::vector<char> buffer_;
  rapidxml::xml_document<char> document_;
  bool parsed_ = false;
};

// "a/b/info.xml" gives "info.xml", a text without separators is returned whole, and one that ends
// in a separator gives an empty text.
std::u16string FileNamePart(const std::u16string& address) {
  const std::size_t slash = address.find_last_of(u"/\\");
  return slash == std::u16string::npos ? address : address.substr(slash + 1);
}

}  // namespace

// Components are appended to what the vector already holds, and only after every check has passed,
// so a failure leaves it as it was. A root without child elements is a success that adds nothing.
HRESULT ParseComponentList(const std::string* responseUtf8, std::vector<UpdateComponent>& components) {
  if (!responseUtf8) return E_INVALIDARG;
  if (responseUtf8->empty()) return E_FAIL;
  if (responseUtf8->size() > kMaxUpdateReplyBytes) {
    std::fprintf(stderr, "update: the component list of %zu bytes is over %zu; no update information\n",
                 responseUtf8->size(), kMaxUpdateReplyBytes);
    return E_FAIL;
  }
  // The parse recurses once per level: a deeper reply would run the thread out of stack.
  if (FindElementDeeperThan(*responseUtf8, kMaxUpdateReplyDepth) != std::string_view::npos) {
    std::fprintf(stderr, "update: the component list nests deeper than %zu levels; no update information\n",
                 kMaxUpdateReplyDepth);
    return E_FAIL;
  }
  ParsedXml xml(*responseUtf8);
  const rapidxml::xml_node<char>* root = xml.Root();
  if (!root) return E_FAIL;
  for (auto* element = root->first_node(); element; element = element->next_sibling()) {
    // Text directly under the root is skipped. The root is level 1, so its children are read as
    // level 2.
    if (element->type() == rapidxml::node_element) components.push_back(ReadComponent(element, 2));
  }
  return S_OK;
}

// The version argument is written only on success. An element without text is still a success with
// an empty version, which the caller has to test for.
HRESULT ReadManifestVersion(const std::u16string& path, std::u16string& version, int attempts) {
  std::u16string wide;
  ReadUtf8TextFileChecked(path.c_str(), wide, attempts > 0 ? attempts : kTextFileOpenAttempts);
  const std::string text = Utf8(wide);
  // The result of the read is not looked at; a file that yields no text ends here.
  if (text.empty()) return E_FAIL;
  if (FindElementDeeperThan(text, kMaxUpdateReplyDepth) != std::string_view::npos) return E_FAIL;
  ParsedXml xml(text);
  const rapidxml::xml_node<char>* root = xml.Root();
  const rapidxml::xml_node<char>* element = root ? root->first_node("version") : nullptr;
  if (!element) return E_FAIL;
  version = Field(element);
  return S_OK;
}

std::string GetUpdateLabel(const std::string& key) {
  // Built on the first call and kept until the process ends. The texts are translated at that
  // moment, so a later change of language does not reach them. The map is never deleted, so no
  // destructor runs for it at exit.
  static const std::map<std::string, std::string>& labels = *[] {
    auto* made = new std::map<std::string, std::string>;
    (*made)["client"] = Utf8(TranslateText(u"クライアント", "UpdateDialog", __LINE__));
    (*made)["connecting_title"] = Utf8(TranslateText(u"アップデートを確認しています", "UpdateDialog", __LINE__));
    (*made)["not_found_title"] =
        Utf8(CStringToStdString(ExpandAppPlaceholders(TranslateText(u"お使いの {appdisp} は最新です", "UpdateDialog", __LINE__))));
    return made;
  }();
  auto it = labels.find(key);
  return it == labels.end() ? std::string() : it->second;
}

// Adds one PARAMETER_ITEM per entry, also when its value is empty, and creates the save folder on
// the way. Call it once per dictionary, since a second call would list every parameter again.
void AddUpdaterParameters(ctemplate::TemplateDictionary& dictionary, const UpdaterEventNames& names) {
  const std::u16string program = DirectoryPath(u"client.exec.path");
  const std::u16string saveLocation = DirectoryPath(u"user.update");
  if (!saveLocation.empty()) CreateFolderForPath(saveLocation.c_str());
  const std::pair<const char*, std::u16string> parameters[] = {
      {"appCompany", Property(u"app.product.companyname")},
      {"appName", Property(u"app.product.name")},
      {"appVersion", Property(u"app.product.version")},
      {"readyEventName", names.ready},
      {"closeEventName", names.close},
      {"appHWND", tw::WideFormat(u"%Id", INT_PTR(GetWidgetHwnd(u"MainWindow")))},
      {"appPath", program},
      {"appLocationBase", program.empty() ? std::u16string() : LocationBase(program)},
      {"appRestartCommand", u"event:Client.Action.Restart"},
      {"fileSaveLocation", saveLocation},
      {"extensionLocation", DirectoryPath(u"user.setting.extensions")},
  };
  for (const auto& [key, value] : parameters) {
    ctemplate::TemplateDictionary* item = dictionary.AddSectionDictionary("PARAMETER_ITEM");
    item->SetValue("KEY", key);
    item->SetValue("VALUE", Utf8(value));
  }
}

// One pass does not look again at what it has written, hence the repeats. Six CR LF pairs become
// four, then three, then two, which is one blank line; nine become six, four and three, so very
// long runs are shortened but not fully closed. Line ends of a bare LF are left alone.
std::string ShortenBlankLines(std::string text) {
  for (int pass = 0; pass < 3; ++pass) {
    std::string shortened;
    shortened.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
      // Near the end fewer than six characters remain; compare then takes what is there and finds
      // it unequal, so nothing is read past the end.
      if (text.compare(i, 6, "\r\n\r\n\r\n") == 0) {
        shortened += "\r\n\r\n";
        i += 6;
      } else {
        shortened += text[i++];
      }
    }
    text = std::move(shortened);
  }
  return text;
}

void ExpandTemplateToFile(const ctemplate::TemplateDictionary& dictionary, const std::u16string& templatePath,
                          const std::u16string& outputPath) {
  std::string expanded;
  // Read afresh each time: the templates are the updater's and change with it.
  ctemplate::mutable_default_template_cache()->ClearCache();
  // Without stripping, the lines that held only template markers stay behind as blank lines, which
  // is why the result is shortened before it is written.
  ctemplate::mutable_default_template_cache()->ExpandWithData(Utf8(templatePath), ctemplate::DO_NOT_STRIP, &dictionary,
                                                              nullptr, &expanded);
  WriteUtf8TextFile(outputPath.c_str(), tw::Utf8ToUtf16(ShortenBlankLines(expanded)).c_str());
}

HRESULT BuildStatusPage(bool connecting, const std::u16string& folder, const UpdaterEventNames& names) {
  if (!ServiceByName<YzIPropertyService>("PropertyService")) return E_FAIL;
  ctemplate::TemplateDictionary dictionary("catalog");
  std::u16string page;
  if (connecting) {
    dictionary.SetValue("TITLE", GetUpdateLabel("connecting_title"));
    page = folder + u"OmbrixUpdateServer.tpl";
  } else {
    dictionary.SetValue("TITLE", GetUpdateLabel("not_found_title"));
    const std::u16string full = Property(u"app.product.version");
    std::u16string shown = full;
    unsigned long long n = 0;
    // For "5.0.2.1003" the page shows "5.0.2", n is 1003 and the test name is "Test 3". A last
    // part of 2000 gives no test name, and a version without a dot is shown whole with n at 0.
    if (const std::size_t dot = full.rfind(u'.'); dot != std::u16string::npos) {
      n = ParseUnsignedText(full.substr(dot + 1));
      shown = full.substr(0, dot);
    }
    dictionary.SetValue("DISPLAY_VERSION", Utf8(shown));
    dictionary.SetValue("APP_VERSION", Utf8(full));
    if (n % 1000 >= 1) dictionary.SetValue("TEST_NAME", "Test " + std::to_string(n % 1000));
    page = folder + u"OmbrixUpdateNotFound.tpl";
  }
  AddUpdaterParameters(dictionary, names);
  ExpandTemplateToFile(dictionary, page, folder + u"OmbrixUpdate.html");
  return S_OK;
}

// Works in two steps: first clear the selected flag of what is installed, then write only what is
// left. Both failures and S_FALSE return before the page file is touched.
HRESULT BuildUpdatePage(const std::string* responseUtf8, const std::u16string& folder, const UpdaterEventNames& names) {
  std::vector<UpdateComponent> components;
  if (const HRESULT parsed = ParseComponentList(responseUtf8, components); FAILED(parsed)) return parsed;
  const std::u16string extensions = DirectoryPath(u"user.setting.extensions");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  // Taken once before the loop, so the time limit covers all manifests together and not each one.
  const ULONGLONG started = GetTickCount64();
  bool overBound = false;
  for (UpdateComponent& c : components) {
    if (!c.selected) continue;
    if (c.type == u"client") {
      const bool haveCode = properties && FindSettingText(properties.Get(), u"app.ver.code64").has_value();
      const std::uint64_t current =
          haveCode ? ParseUnsignedText(ReadSettingText(properties.Get(), u"app.ver.code64")) : 0;
      // The client is dropped only when both the version code and the product version are known
      // and the offer is not newer; an equal version counts as installed. If either is missing,
      // the client is offered.
      if (haveCode && !Property(u"app.product.version").empty() && c.version64 <= current) c.selected = false;
    } else {
      // Without a file name there is no manifest to look at: the extensions folder itself is none.
      const std::u16string manifest = FileNamePart(c.manifest);
      if (manifest.empty() || overBound) continue;
      const ULONGLONG spent = GetTickCount64() - started;
      // Also keeps the unsigned subtraction below from wrapping around.
      if (spent >= kMaxUpdateReplyHoldMillis) {
        std::fprintf(stderr, "update: the manifests took over %lu ms; the rest count as not installed\n",
                     static_cast<unsigned long>(kMaxUpdateReplyHoldMillis));
        overBound = true;
        continue;
      }
      // The attempts left within the bound, for a manifest another writer holds.
      const int attempts =
          int(std::min<ULONGLONG>(kTextFileOpenAttempts, (kMaxUpdateReplyHoldMillis - spent) / kTextFileRetryMillis + 1));
      std::u16string installedText;
      // A manifest that is missing or has no version text leaves the component selected, so it is
      // offered as new.
      if (SUCCEEDED(ReadManifestVersion(extensions + manifest, installedText, attempts)) && !installedText.empty()) {
        UINT a = 0, b = 0, d = 0, e = 0, f = 0;
        std::uint64_t installed = 0;
        // A version text that cannot be parsed counts as 0, so any offer with a version64 above 0
        // is newer.
        if (!ParsePackedVersion(installedText, &a, &b, &d, &e, &f, &installed)) installed = 0;
        if (c.version64 <= installed) c.selected = false;
      }
    }
  }
  bool any = false;
  for (const UpdateComponent& c : components) any = any || c.selected;
  if (!any) return S_FALSE;

  ctemplate::TemplateDictionary dictionary("catalog");
  // A marker for an included template expands only if its dictionary is added and given a file
  // name.
  ctemplate::TemplateDictionary* client = dictionary.AddIncludeDictionary("INCLUDE_CLIENT");
  if (!client) return E_FAIL;
  client->SetFilename(Utf8(folder + u"OmbrixUpdate_client.tpl"));
  ctemplate::TemplateDictionary* root = client->AddSectionDictionary("CLIENT_ROOT_BLOCK");
  root->SetValue("CLIENT_TITLE", GetUpdateLabel("client"));
  // Both blocks are added even when one kind has no components; that block then simply has no
  // items.
  ctemplate::TemplateDictionary* info = root->AddSectionDictionary("INFO_BLOCK");
  ctemplate::TemplateDictionary* clients = root->AddSectionDictionary("CLIENT_BLOCK");
  if (ctemplate::TemplateDictionary* ipc = dictionary.AddIncludeDictionary("INCLUDE_IPC")) {
    ipc->SetFilename(Utf8(folder + u"OmbrixUpdate_ipc.tpl"));
    // The parameters go into the included dictionary itself, because ctemplate does not let an
    // included template see values or sections set on the one that includes it. BuildStatusPage
    // has no include and adds them at the top.
    AddUpdaterParameters(*ipc, names);
  }
  for (const UpdateComponent& c : components) {
    if (!c.selected) continue;
    if (c.type == u"info") AddComponentSection(*info, "INFO_ITEM", c);
    if (c.type == u"client") AddComponentSection(*clients, "CLIENT_ITEM", c);
  }
  ExpandTemplateToFile(dictionary, folder + u"OmbrixUpdate.tpl", folder + u"OmbrixUpdate.html");
  return S_OK;
}

}  // namespace client
