// The option definitions: the manifest, the structure and item files loaded into one structure
// document, and the preparation that every page build and search runs first.
#include <ctemplate/template.h>

#include <cstdio>
#include <unordered_map>

#include "OptionElements.h"
#include "OptionLoader.h"
#include "OptionValueStore.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ShellHelpers.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/WideJsonValue.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/kernel/time.h"
#include "platform/root.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace option {

namespace {

// One element, kept between calls, on which AttributeCode writes every name it has not met before.
// It is empty until the first such lookup and after ForgetScratchElement, and AttributeCode makes
// a new one when it next needs it.
ComPtr<YzIXmlElement>& ScratchElement() {
  static ComPtr<YzIXmlElement> element;
  return element;
}

}  // namespace

// The codes stay valid (the attribute table lives as long as the process); only the element
// that entered them, which belongs to one XmlService, goes.
void ForgetScratchElement() { ScratchElement().Reset(); }

namespace {

// Looked up by view, so that a read makes no copy of the name: every attribute read asks here.
struct NameHash {
  using is_transparent = void;
  // A string and a view of the same characters hash alike, so a lookup by view reaches the bucket
  // where the string key was stored. Together with is_transparent and std::equal_to<>, this lets
  // find take the view as it is.
  std::size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>()(name); }
};

std::unordered_map<std::u16string, INT, NameHash, std::equal_to<>>& Codes() {
  static std::unordered_map<std::u16string, INT, NameHash, std::equal_to<>> codes;
  return codes;
}

}  // namespace

// Gives the number under which the XML attribute table knows a name. A name seen before is
// answered from the map; a new one is first written on the scratch element and then asked for. The
// answer is -1 when there is no XmlService or no code could be had, and callers then have to go by
// name.
INT AttributeCode(std::u16string_view name) {
  auto& codes = Codes();
  if (auto it = codes.find(name); it != codes.end()) return it->second;
  std::u16string key(name);
  ComPtr<YzIXmlElement>& scratch = ScratchElement();
  if (!scratch) {
    auto xml = ServiceByName<YzIXmlService>("XmlService");
    ComPtr<YzIXmlDocument> document;
    if (xml && SUCCEEDED(xml->CreateDocument(u"<x></x>", document.Put())) && document)
      document->GetRoot(scratch.Put());
  }
  INT code = -1;
  if (scratch) {
    // Storing the name enters it into the table; its code then stays valid for the process.
    scratch->SetTextByName(key.c_str(), u"");
    scratch->GetAttributeCode(key.c_str(), &code, -1);
  }
  // A failed lookup is not remembered, so the same name is tried again next time, when the service
  // may be there. The code has been copied into the map before the key is given up by the move,
  // and is returned from the local.
  if (code != -1) codes.emplace(std::move(key), code);
  return code;
}

// Returns a copy of the attribute's text, and an empty string alike for a null element, a failed
// read, an absent attribute and an empty one. Use HasAttribute where absent and empty must be told
// apart.
std::u16string Attribute(YzIXmlElement* element, std::u16string_view name) {
  if (!element) return {};
  LPCWSTR text = nullptr;
  const INT code = AttributeCode(name);
  // Reading by name needs a terminated string, which a view does not promise, so the name is
  // copied on this slower path only.
  HRESULT hr = code == -1 ? element->GetOwnTextByName(std::u16string(name).c_str(), &text, u"")
                          : element->GetOwnText(code, &text, u"");
  if (FAILED(hr) || !text) return {};
  return text;
}

// Reads with a default that no real text is expected to equal: getting that default back means the
// attribute is absent. An attribute that is present but empty therefore counts as present.
bool HasAttribute(YzIXmlElement* element, std::u16string_view name) {
  if (!element) return false;
  LPCWSTR text = nullptr;
  static constexpr char16_t kAbsent[] = u"\x1\x2";
  const INT code = AttributeCode(name);
  HRESULT hr = code == -1 ? element->GetOwnTextByName(std::u16string(name).c_str(), &text, kAbsent)
                          : element->GetOwnText(code, &text, kAbsent);
  return SUCCEEDED(hr) && text && std::u16string_view(text) != kAbsent;
}

void SetAttribute(YzIXmlElement* element, std::u16string_view name, const std::u16string& value) {
  if (!element) return;
  const INT code = AttributeCode(name);
  if (code == -1) {
    element->SetTextByName(std::u16string(name).c_str(), value.c_str());
  } else {
    element->SetText(code, value.c_str());
  }
}

// Code 0 is the element's own tag name and not one of its attributes. ParseItemFile writes the
// same code to name the category it creates.
std::u16string TagName(YzIXmlElement* element) {
  LPCWSTR text = nullptr;
  if (!element || FAILED(element->GetOwnText(0, &text, u"")) || !text) return {};
  return text;
}

std::string Utf8(std::u16string_view text) { return tw::Utf16ToUtf8(text); }

// ctemplate copies the value into the dictionary, so the temporary UTF-8 string may end with this
// call.
void SetMarker(ctemplate::TemplateDictionary* dictionary, const char* marker, std::u16string_view value) {
  dictionary->SetValue(marker, Utf8(value));
}
std::u16string Wide(std::string_view text) { return tw::Utf8ToUtf16(text); }

std::u16string LocalTimeText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  return Wide(text);
}

// Reads an optional run of spaces or tabs, one sign and then digits, and ignores whatever follows:
// "  -12px" gives -12, and "abc" or an empty text gives 0. Digits stop being taken once the value
// reaches 1000000000, so "12345678901" gives 1234567890 and no input can overflow.
long long LeadingNumber(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 1000000000; ++i)
    value = value * 10 + (text[i] - u'0');
  return negative ? -value : value;
}

}  // namespace option

using namespace option;

namespace {

// The attribute names the loader reads beside the widget table's own, entered when the first
// loader is made so that every later read goes by code.
constexpr std::u16string_view kOptionAttributeNames[] = {
    u"parent",  u"subid",   u"block",     u"category_id", u"group_id",   u"image",     u"image-width", u"image-height",
    u"prefkeys", u"onchange", u"onclick", u"onmouseup",   u"sub-type",   u"list-class", u"min",        u"max",
    u"browse",  u"initdir", u"hint",      u"value",       u"advise",     u"restart",   u"desc",        u"enabled"};

// The parsed manifest and what was derived from it. These are kept in one struct so that assigning
// a fresh Manifest drops the values, the folder and the cached paths together; a path made from an
// older folder can't outlive it.
struct Manifest {
  bool loaded = false;
  WideJsonValue values;
  // The folder the manifest was read from, and the template file names made from it: every
  // item of a page asks for one.
  std::u16string folder;
  std::unordered_map<std::u16string, std::string, NameHash, std::equal_to<>> paths;
};

Manifest& CachedManifest() {
  static Manifest manifest;
  return manifest;
}

// The manifest belongs to the installation under the platform root; a new root has its own.
const bool manifestReset = (tw::RegisterPlatformResetHandler([] {
  CachedManifest() = Manifest{};
  ForgetScratchElement();
}), true);

std::u16string WithSeparator(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

// Parses the text and hands back both the document and its root. A null return always comes with a
// failing result, even when the service reported success without giving a document, and a non-null
// return always comes with a root. Callers therefore test the document alone.
ComPtr<YzIXmlDocument> ParseDocument(const std::u16string& text, HRESULT& result, ComPtr<YzIXmlElement>& root) {
  result = E_FAIL;
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  if (!xml) return nullptr;
  ComPtr<YzIXmlDocument> document;
  result = xml->CreateDocument(text.c_str(), document.Put());
  if (FAILED(result) || !document) {
    if (SUCCEEDED(result)) result = E_FAIL;
    return nullptr;
  }
  if (FAILED(document->GetRoot(root.Put())) || !root) {
    result = E_FAIL;
    return nullptr;
  }
  result = S_OK;
  return document;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" in "ba" gives "baa" and ends. The searched text must not be
// empty, since it would be found at every position without end.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The translations of the structure's texts, each followed by the product placeholders.
void TranslateElementTexts(YzIXmlElement* element) {
  ForEachChildElement(element, [](const std::u16string&, YzIXmlElement* child) {
    for (std::u16string_view name : {u"name", u"hint", u"showall", u"button", u"desc"}) {
      if (!HasAttribute(child, name)) continue;
      const std::u16string text = Attribute(child, name);
      const CStringW expanded = ExpandAppPlaceholders(TranslateText(text.c_str(), "OptionLoader", __LINE__));
      // An empty result leaves the original text in place, so a caption is never blanked by its
      // translation.
      if (!expanded.IsEmpty()) SetAttribute(child, name, CStringToStdString(expanded));
    }
    if (HasAttribute(child, u"affix")) {
      const std::u16string affix = TranslateText(Attribute(child, u"affix").c_str(), "OptionLoader", __LINE__);
      if (!affix.empty()) {
        SetAttribute(child, u"affix", affix);
        // An affix without "{value}" is all prefix: the value then follows it.
        const std::size_t at = affix.find(u"{value}");
        SetAttribute(child, u"prefix", at == std::u16string::npos ? affix : affix.substr(0, at));
        // 7 is the length of "{value}". The affix "Up to {value} MB" gives the prefix "Up to " and
        // the suffix " MB", with the spaces around the value kept.
        SetAttribute(child, u"suffix", at == std::u16string::npos ? std::u16string() : affix.substr(at + 7));
      }
    }
    // The children come after their parent, down the whole tree. The element the first call is
    // given is not translated itself, only what lies below it.
    TranslateElementTexts(child);
  });
}

}  // namespace

// Makes text fit for element content and for attributes in either kind of quote. The text is read
// once, so the ampersands written here are not escaped again, but text that is already escaped is:
// "&lt;" becomes "&amp;lt;". Call it exactly once on each value.
std::u16string EscapeHtml(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 8);
  for (char16_t unit : text) {
    switch (unit) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&#39;"; break;
      default: out += unit;
    }
  }
  return out;
}

// Returns the definitions' folder with a trailing slash, so that callers can append a file name
// directly, and creates the folder if need be. It is empty when the directory service gives no
// path.
std::u16string GetOptionDirectory() {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  std::u16string folder = DirectoryPath(directories.Get(), u"client.option");
  if (folder.empty()) return {};
  folder = WithSeparator(std::move(folder));
  EnsureFolderExists(folder.c_str());
  return folder;
}

// Loads Option.json at the first lookup and answers from memory afterwards, so a changed file is
// not seen until the cache is dropped. Strings come back as they are, booleans as "true" or
// "false" and numbers as text; a missing key, an object, an array or null gives an empty string.
std::u16string GetOptionManifestValue(const std::u16string& key) {
  Manifest& manifest = CachedManifest();
  if (!manifest.loaded) {
    const std::u16string folder = GetOptionDirectory();
    if (folder.empty()) return {};
    const std::u16string text = ReadUtf8TextFile((folder + u"Option.json").c_str());
    WideJsonValue parsed;
    std::u16string error;
    const char16_t* end = ParseWideJson(parsed, text.data(), text.data() + text.size(), &error);
    // An unreadable manifest is tried again at the next lookup.
    if (!end || !error.empty() || !parsed.IsObject()) return {};
    manifest.values = std::move(parsed);
    manifest.folder = folder;
    // Set last, once the values and the folder are in place, because GetOptionManifestPath relies
    // on both as soon as it sees the flag.
    manifest.loaded = true;
  }
  const auto* members = manifest.values.GetPayload<WideJsonObject>();
  if (!members) return {};
  auto it = members->find(key);
  if (it == members->end()) return {};
  const WideJsonValue& value = it->second;
  if (value.IsString()) return *value.GetPayload<std::u16string>();
  if (value.IsBool()) return value.BoolValue() ? u"true" : u"false";
  if (value.IsNumber()) return value.ToStr();
  return {};
}

// The path is the folder followed by the key's value, in the ANSI encoding. Only a loaded manifest
// caches paths: the first call of all loads it through GetOptionManifestValue and returns an
// uncached path, and the next call for that key fills the map. For a key without a value the
// result is the folder itself.
std::string GetOptionManifestPath(const std::u16string& key) {
  Manifest& manifest = CachedManifest();
  if (manifest.loaded) {
    if (auto it = manifest.paths.find(key); it != manifest.paths.end()) return it->second;
    std::string path = WideToAnsi((manifest.folder + GetOptionManifestValue(key)).c_str());
    manifest.paths.emplace(key, path);
    return path;
  }
  return WideToAnsi((GetOptionDirectory() + GetOptionManifestValue(key)).c_str());
}

std::u16string GetOptionResourceDirectory() { return GetOptionDirectory() + GetOptionManifestValue(u"ResourceDir"); }

void ForgetOptionManifestForTesting() { CachedManifest() = Manifest{}; }

// The visitor's element is held only for the length of the call; a visitor that wants to keep it
// must take a reference of its own, as Register does. The count is read once before the loop, so a
// visitor may change attributes but should not add or remove children of the element being walked.
void ForEachChildElement(YzIXmlElement* element, const ChildVisitor& visit) {
  if (!element) return;
  INT count = 0;
  if (FAILED(element->GetChildCount(&count))) return;
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> child;
    if (SUCCEEDED(element->GetChild(UINT(i), child.Put())) && child) visit(TagName(child.Get()), child.Get());
  }
}

void ForEachChildElementNamed(YzIXmlElement* element, std::u16string_view tag,
                              const std::function<void(YzIXmlElement*)>& visit) {
  ForEachChildElement(element, [&](const std::u16string& name, YzIXmlElement* child) {
    if (name == tag) visit(child);
  });
}

OptionLoader::OptionLoader(OptionValueStore* values) : values_(values) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  // WithSeparator leaves an empty path empty, which is how the constructor and the destructor
  // recognise that there is no page folder to work in.
  pageFolder_ = WithSeparator(DirectoryPath(directories.Get(), u"user.option"));
  if (!pageFolder_.empty()) {
    if (PathFileExistsW((pageFolder_ + u"__DELETE__").c_str())) ShellDeleteFiles(pageFolder_.c_str());
    for (const char16_t* page :
         {u"option_category_search.html", u"option_category_engine.html", u"option_category_mouse.html"})
      DeleteFileW((pageFolder_ + page).c_str());
  }
  for (std::u16string_view name : kOptionAttributeNames) AttributeCode(name);
}

// Search result pages last no longer than the loader. The constructor clears the three fixed
// category pages, whose names this pattern does not match.
OptionLoader::~OptionLoader() {
  if (pageFolder_.empty()) return;
  ForEachFileInFolder(
      pageFolder_.c_str(), [](const CStringW& path, const CStringW&) { DeleteFileW(path.GetString()); },
      u"option_search_*.html", FILE_ATTRIBUTE_DIRECTORY);
}

// Parses the structure first and then each file that matches the manifest's "Items" pattern, since
// item files are merged into the blocks and categories of the structure. Work is done once per
// loader: later calls return S_FALSE. Prepare must come after this, as it needs structure_.
HRESULT OptionLoader::LoadDefinitions() {
  if (definitionsLoaded_) return S_FALSE;
  const std::u16string folder = GetOptionDirectory();
  if (folder.empty()) return E_FAIL;
  HRESULT result =
      ParseStructure(ReadUtf8TextFile((folder + GetOptionManifestValue(u"Structure")).c_str()));
  const std::u16string items = GetOptionManifestValue(u"Items");
  if (!items.empty()) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + items).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        // A wildcard search also returns folders whose names match.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // The search reports bare file names, so the folder is put in front again; the "Items"
        // pattern therefore has to name files directly in the option folder.
        result = ParseItemFile(ReadUtf8TextFile((folder + found.cFileName).c_str()));
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  definitionsLoaded_ = true;
  return result;
}

HRESULT OptionLoader::ParseStructure(const std::u16string& text) {
  // The old document and the index go together, because the index holds elements of that document.
  // Only categories are registered here, which is all that ParseItemFile needs to place its
  // groups; Prepare registers the rest.
  structure_.Reset();
  index_.clear();
  HRESULT result;
  ComPtr<YzIXmlElement> root;
  ComPtr<YzIXmlDocument> document = ParseDocument(text, result, root);
  if (!document) return result;
  structure_ = document;
  SetAttribute(root.Get(), u"modified", LocalTimeText());
  ForEachChildElementNamed(root.Get(), u"block", [this](YzIXmlElement* block) {
    const std::u16string blockId = Attribute(block, u"id");
    ForEachChildElementNamed(block, u"category", [&](YzIXmlElement* category) {
      SetAttribute(category, u"parent", blockId);
      Register(Attribute(category, u"id"), u"category", category);
    });
  });
  return S_OK;
}

// Merges one item file into the structure. If the root names a block, a new category is created
// there first, so that the file's own groups can find it. Every group is then given its ids and
// type and copied under its category; a group whose category is not registered yet is left out.
HRESULT OptionLoader::ParseItemFile(const std::u16string& text) {
  HRESULT result;
  ComPtr<YzIXmlElement> root;
  ComPtr<YzIXmlDocument> items = ParseDocument(text, result, root);
  if (!items) return result;
  std::u16string type = Attribute(root.Get(), u"type");
  // Only a missing type becomes "client"; a type that is present but empty stays empty.
  if (!HasAttribute(root.Get(), u"type")) type = u"client";
  const std::u16string categoryId = Attribute(root.Get(), u"category_id");
  const std::u16string block = Attribute(root.Get(), u"block");
  if (!block.empty() && structure_) {
    ComPtr<YzIXmlElement> blockElement, marker, category;
    // The block is looked up in the document and not through FindRegistered, because blocks enter
    // the index only in Prepare.
    if (SUCCEEDED(structure_->FindElementById(block.c_str(), blockElement.Put())) && blockElement &&
        SUCCEEDED(structure_->GetEndMarker(marker.Put())) &&
        SUCCEEDED(structure_->CreateElement(blockElement.Get(), marker.Get(), category.Put())) && category) {
      category->SetText(0, u"category");
      SetAttribute(category.Get(), u"type", type);
      SetAttribute(category.Get(), u"id", categoryId);
      SetAttribute(category.Get(), u"name", Attribute(root.Get(), u"name"));
      SetAttribute(category.Get(), u"image", Attribute(root.Get(), u"image"));
      SetAttribute(category.Get(), u"parent", block);
      Register(categoryId, u"category", category.Get());
    }
  }
  ForEachChildElementNamed(root.Get(), u"group", [&](YzIXmlElement* group) {
    // The file's category_id goes before a group's own parent, so one file can either fill a
    // single category or, without a category_id, spread its groups over several.
    const std::u16string parent = categoryId.empty() ? Attribute(group, u"parent") : categoryId;
    std::u16string id = Attribute(group, u"id");
    // Ids are built from the parent's id and the subid. In category "net", a group with subid
    // "proxy" becomes "net-proxy", its option with subid "host" becomes "net-proxy-host", and
    // RegisterOptionChildren continues in the same way with the option's children. An id given in
    // the file is kept.
    if (id.empty()) id = parent + u"-" + Attribute(group, u"subid");
    SetAttribute(group, u"id", id);
    SetAttribute(group, u"type", type);
    ForEachChildElementNamed(group, u"option", [&](YzIXmlElement* option) {
      if (Attribute(option, u"id").empty()) SetAttribute(option, u"id", id + u"-" + Attribute(option, u"subid"));
    });
    YzIXmlElement* target = FindRegistered(parent);
    ComPtr<YzIXmlElement> marker, copy;
    if (target && structure_ && SUCCEEDED(structure_->GetEndMarker(marker.Put())))
      structure_->CopyElement(target, marker.Get(), group, copy.Put());
  });
  return S_OK;
}

// The first element registered under an id keeps it, and later ones are ignored. Prepare can
// therefore register categories again that parsing has already entered, and can itself run again,
// without replacing anything.
void OptionLoader::Register(const std::u16string& id, const std::u16string& tag, YzIXmlElement* element) {
  index_.try_emplace(id, Registered{tag, ComPtr<YzIXmlElement>(element)});
}

// The pointer is borrowed from the index, which holds the reference; it stays good until
// ParseStructure clears the index or the loader goes. The tag is written only when the id is
// found.
YzIXmlElement* OptionLoader::FindRegistered(const std::u16string& id, std::u16string* tag) const {
  auto it = index_.find(id);
  if (it == index_.end()) return nullptr;
  if (tag) *tag = it->second.tag;
  return it->second.element.Get();
}

// Gives an option's children their ids and registers them under their own tags. Only "item"
// children also receive the parent option and the group.
void OptionLoader::RegisterOptionChildren(YzIXmlElement* option, const std::u16string& optionId,
                                          const std::u16string& groupId) {
  ForEachChildElement(option, [&](const std::u16string& tag, YzIXmlElement* child) {
    std::u16string id = Attribute(child, u"id");
    if (id.empty()) {
      const std::u16string subid = Attribute(child, u"subid");
      if (!subid.empty()) {
        id = optionId + u"-" + subid;
        SetAttribute(child, u"id", id);
      }
    }
    Register(id, tag, child);
    if (tag == u"item") {
      SetAttribute(child, u"parent", optionId);
      SetAttribute(child, u"group_id", groupId);
    }
  });
}

// Walks blocks, categories, groups and options from the top down, entering each in the index and
// writing on it the ids of what contains it. It then translates the texts, takes the title and
// builds the header and footer. It fails when no structure has been loaded.
HRESULT OptionLoader::Prepare() {
  ComPtr<YzIXmlElement> root;
  if (!structure_ || FAILED(structure_->GetRoot(root.Put())) || !root) return E_FAIL;
  ForEachChildElementNamed(root.Get(), u"block", [&](YzIXmlElement* block) {
    Register(Attribute(block, u"id"), u"block", block);
    ForEachChildElementNamed(block, u"category", [&](YzIXmlElement* category) {
      const std::u16string categoryId = Attribute(category, u"id");
      Register(categoryId, u"category", category);
      ForEachChildElementNamed(category, u"group", [&](YzIXmlElement* group) {
        const std::u16string groupId = Attribute(group, u"id");
        Register(groupId, u"group", group);
        SetAttribute(group, u"parent", categoryId);
        auto option = [&](YzIXmlElement* item) {
          const std::u16string optionId = Attribute(item, u"id");
          Register(optionId, u"option", item);
          SetAttribute(item, u"parent", groupId);
          SetAttribute(item, u"group_id", groupId);
          RegisterOptionChildren(item, optionId, groupId);
        };
        ForEachChildElement(group, [&](const std::u16string& tag, YzIXmlElement* child) {
          if (tag == u"option") {
            option(child);
          } else if (tag == u"layout") {
            SetAttribute(child, u"parent", groupId);
            SetAttribute(child, u"group_id", groupId);
            // Options inside a layout go through the same lambda as the others, so their parent is
            // the group and not the layout.
            ForEachChildElementNamed(child, u"option", option);
          }
        });
      });
    });
  });
  // Translation has to come before the title is read, as the title is taken from a translated
  // "name", and the header built at the end contains that title.
  TranslateElementTexts(root.Get());
  if (YzIXmlElement* caption = FindRegistered(u"header-caption")) {
    title_ = Attribute(caption, u"name");
  } else {
    ComPtr<YzIXmlElement> found;
    if (SUCCEEDED(structure_->FindElementById(u"header-caption", found.Put())) && found)
      title_ = Attribute(found.Get(), u"name");
  }
  return BuildHeaderFooterHtml();
}

// Fills the markers of the header and footer files from the manifest. An empty or unreadable file
// ends it with E_FAIL; if that is the footer, headerHtml_ has already been replaced.
HRESULT OptionLoader::BuildHeaderFooterHtml() {
  const std::u16string resources = GetOptionResourceDirectory();
  std::u16string scripts;
  ForEachFileInFolder(
      resources.c_str(),
      [&](const CStringW& path, const CStringW&) {
        scripts += u"\t<script type=\"text/javascript\" src=\"" + EscapeHtml(ToPageUrl(CStringToStdString(path))) +
                   u"\"></script>\n";
      },
      u"*.js", FILE_ATTRIBUTE_DIRECTORY);
  const std::u16string folder = GetOptionDirectory();
  const std::u16string modified = LocalTimeText();
  const std::u16string source = EscapeHtml(ToPageUrl(resources));
  for (const char16_t* key : {u"Header", u"Footer"}) {
    std::u16string text = ReadUtf8TextFile((folder + GetOptionManifestValue(key)).c_str());
    if (text.empty()) return E_FAIL;
    // The title comes from the definitions and their translations: it is text, not markup.
    ReplaceAll(text, u"$JS_FILES$", scripts);
    ReplaceAll(text, u"$TITLE$", EscapeHtml(title_));
    ReplaceAll(text, u"$GENERATOR$", u"TarnwickV3");
    ReplaceAll(text, u"$MODIFIED$", modified);
    ReplaceAll(text, u"$SRC$", source);
    (std::u16string_view(key) == u"Header" ? headerHtml_ : footerHtml_) = std::move(text);
  }
  return S_OK;
}

// Makes a path relative to the page folder, so the result works only in pages stored there. From
// "/data/user/option/" the file "/data/client/option/a.js" becomes "../../client/option/a.js". The
// result is empty when no relative path can be made, and it is not escaped: callers pass it
// through EscapeHtml.
std::u16string OptionLoader::ToPageUrl(const std::u16string& path) const {
  char16_t relative[260] = {};
  if (!PathRelativePathToW(relative, pageFolder_.c_str(), FILE_ATTRIBUTE_DIRECTORY, path.c_str(),
                           FILE_ATTRIBUTE_DIRECTORY))
    return {};
  std::u16string url(relative);
  for (char16_t& unit : url)
    if (unit == u'\\') unit = u'/';
  return url;
}

// Returns a fixed caption in the current translation and stores it over the title Prepare took
// from the definitions. A header that has already been built keeps the title it was built with.
std::u16string OptionLoader::GetTitle() {
  title_ = TranslateText(u"カスタマイズ", "OptionLoader", __LINE__);
  return title_;
}
