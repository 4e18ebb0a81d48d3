/*
 * Moves search engines between three forms: live engine objects, an XML engine file, and JSON
 * texts in the property store, one per engine. Reading builds new engine objects and returns them
 * in stored order; writing goes through the engine's getters. The XML form spells the encoding and
 * method as words, whereas the store keeps them as decimal numbers, so the two paths do not share
 * their parsing. The comparison functions at the end look at selected fields, and order counts in
 * them. Engine lists passed in must hold no null entries, since the engines are used without a
 * check.
 */
#include "modules/searchenginemanager/SearchEngineList.h"

#include <boost/property_tree/json_parser.hpp>
#include <sstream>

#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyHelpers.h"
#include "core_library/Settings.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "ombrixlib/YXmlDocument.h"
#include "platform/utf16.h"

namespace search_engine_list {
namespace {

// A string object may have a null character pointer, which std::u16string must not be built from.
std::u16string Text(const YString& text) { return text.c_str() ? std::u16string(text.c_str()) : std::u16string(); }

// The search goes on behind the inserted text, so replacing "&" by "&amp;" does not find its own
// ampersand again. The text searched for must not be empty, or the loop would not end.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The choices' values are written as entities inside the attribute text the list builds, so
// that a quotation mark cannot end the value and a bracket cannot open or end a tag.
std::u16string EncodeAttributeValue(std::u16string text) {
  // The ampersand goes first. Done last, it would also change the ampersands of the entities made
  // below, and "<" would end as "&amp;lt;".
  ReplaceAll(text, u"&", u"&amp;");
  ReplaceAll(text, u"<", u"&lt;");
  ReplaceAll(text, u">", u"&gt;");
  ReplaceAll(text, u"\"", u"&quot;");
  return text;
}

std::u16string DecodeAttributeValue(std::u16string text) {
  ReplaceAll(text, u"&quot;", u"\"");
  ReplaceAll(text, u"&gt;", u">");
  ReplaceAll(text, u"&lt;", u"<");
  // The ampersand goes last, mirroring the encoder. The stored "&amp;lt;" must become the text
  // "&lt;"; decoded first, it would go on to become "<".
  ReplaceAll(text, u"&amp;", u"&");
  return text;
}

std::u16string QuotedJson(const std::u16string& text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c < 0x20) {
      out += tw::WideFormat(u"\\u%04x", unsigned(c));
    } else {
      out += c;
    }
  }
  return out + u"\"";
}

// These words are for the XML file. A code without a word of its own is written as NONE.
std::u16string EncodeWord(LONG encode) {
  switch (encode) {
    case YSEARCHENCODE_EUC: return u"EUC";
    case YSEARCHENCODE_UTF8: return u"UTF8";
    case YSEARCHENCODE_URL_ENCODE: return u"URL_ENCODE";
    default: return u"NONE";
  }
}

std::u16string Decimal(unsigned long value) { return tw::WideFormat(u"%lu", value); }

// Takes over the reference that GetItem returns and asks the item for the wanted interface. The
// result is null when the engine has no item or the item is of another kind.
template <class Item>
ComPtr<Item> ItemOf(YISearchEngine* engine) {
  ComPtr<YISearchItem> item = ComPtr<YISearchItem>::Adopt(engine->GetItem());
  return item ? item.template As<Item>() : ComPtr<Item>();
}

// The getter is a parameter so that the shown texts and the values share one path. The list
// allocates the text; it is copied here and then freed with the framework's own function.
std::u16string ItemText(void (STDMETHODCALLTYPE YISearchItemList::*getter)(UINT, WCHAR**), YISearchItemList* list,
                        UINT index) {
  WCHAR* text = nullptr;
  (list->*getter)(index, &text);
  std::u16string copy = text ? text : u"";
  YyxFree(text);
  return copy;
}

// A ComboBox holds a description and plain items, whereas a ListBox holds items that pair a shown
// text with a value. The caller passes elements of these two names, so anything that is not a
// ComboBox is read as a ListBox.
void ReadChoices(YXmlDocument& document, YXmlElement* element, YSearchEngine* engine) {
  const bool combo = Text(element->m_strName) == u"ComboBox";
  ComPtr<YISearchItem> item;
  if (combo) {
    auto* made = YSearchItemCombo::CreateInstance();
    // The step to the next sibling is given the parent and not the current child, so the position
    // of the walk is not held by this loop.
    for (YXmlElement* child = document.GetFirstChildElement(element); child;
         child = document.GetNextSiblingElement(element)) {
      if (Text(child->m_strName) == u"Description") made->SetDescription(child->m_strText.c_str());
      else if (Text(child->m_strName) == u"Item") made->AddItem(child->m_strText.c_str());
    }
    // Adopting takes over the reference from CreateInstance without adding one; it is released
    // when this function returns.
    item = ComPtr<YISearchItem>::Adopt(made);
  } else {
    auto* made = YSearchItemList::CreateInstance();
    for (YXmlElement* child = document.GetFirstChildElement(element); child;
         child = document.GetNextSiblingElement(element))
      if (Text(child->m_strName) == u"Item")
        made->AddItem(child->m_strText.c_str(), DecodeAttributeValue(Text(child->GetValue(u"value"))).c_str());
    item = ComPtr<YISearchItem>::Adopt(made);
  }
  engine->SetItem(item.Get());
}

void ReadEngine(YXmlDocument& document, YXmlElement* element, YSearchEngine* engine) {
  for (YXmlElement* child = document.GetFirstChildElement(element); child;
       child = document.GetNextSiblingElement(element)) {
    const std::u16string name = Text(child->m_strName);
    if (name == u"ComboBox" || name == u"ListBox") {
      // The first choices element wins: once the engine has an item, later ComboBox or ListBox
      // elements are passed over.
      if (engine->GetItemType() == YSEARCHITEM_NONE) ReadChoices(document, child, engine);
      continue;
    }
    // The fields below are plain text elements, so an element with children of its own cannot be
    // one of them.
    if (!child->m_children.empty()) continue;
    const WCHAR* text = child->m_strText.c_str() ? child->m_strText.c_str() : u"";
    if (name == u"Name") engine->SetName(text);
    else if (name == u"ActionName") engine->SetActionName(text);
    else if (name == u"Request") engine->SetRequest(text);
    else if (name == u"Icon") engine->SetIcon(text);
    else if (name == u"Shortcut") engine->SetShortcut(text);
    else if (name == u"Guid") engine->SetGuid(text);
    // The engine keeps the words and maps them to codes itself.
    else if (name == u"Encode") engine->m_strEncode = text;
    else if (name == u"Method") engine->m_strMethod = text;
    else if (name == u"Embed") engine->SetEmbed(std::u16string(text) == u"true");
    else if (name == u"SmartSearch") engine->SetSmartSearchEnabled(std::u16string(text) == u"true");
  }
}

// Collects Engine elements at any depth, in document order. Other elements with children are
// treated as mere containers and searched in turn, while the inside of an Engine is left to
// ReadEngine.
void ReadEngines(YXmlDocument& document, YXmlElement* parent, EngineList& engines) {
  for (YXmlElement* child = document.GetFirstChildElement(parent); child;
       child = document.GetNextSiblingElement(parent)) {
    if (Text(child->m_strName) == u"Engine") {
      auto engine = ComPtr<YSearchEngine>::Adopt(YSearchEngine::CreateInstance());
      ReadEngine(document, child, engine.Get());
      // The list gets a reference of its own under the interface type, and the local pointer drops
      // its reference at the end of the block.
      engines.push_back(ComPtr<YISearchEngine>(engine.Get()));
    } else if (!child->m_children.empty()) {
      ReadEngines(document, child, engines);
    }
  }
}

// Writes the element names that ReadChoices looks for. An engine without choices gets no element.
void WriteChoices(YXmlDocument& document, YXmlElement* element, YISearchEngine* engine) {
  if (engine->GetItemType() == YSEARCHITEM_COMBO) {
    ComPtr<YISearchItemCombo> combo = ItemOf<YISearchItemCombo>(engine);
    if (!combo) return;
    YXmlElement* box = document.AddElement(element, u"ComboBox", nullptr, nullptr);
    FrameworkStringBuffer description;
    combo->GetDescription(description.Put());
    document.AddElement(box, u"Description", description.Text().c_str(), nullptr);
    for (UINT i = 0; i < combo->GetItemCount(); ++i) {
      FrameworkStringBuffer text;
      combo->GetItem(i, text.Put());
      document.AddElement(box, u"Item", text.Text().c_str(), nullptr);
    }
  } else if (engine->GetItemType() == YSEARCHITEM_LIST) {
    ComPtr<YISearchItemList> list = ItemOf<YISearchItemList>(engine);
    if (!list) return;
    YXmlElement* box = document.AddElement(element, u"ListBox", nullptr, nullptr);
    for (UINT i = 0; i < list->GetItemCount(); ++i) {
      // The value goes into a ready-made attribute text, so it must be encoded first: a"b is
      // written as value="a&quot;b" and ReadChoices decodes it again.
      const std::u16string value = EncodeAttributeValue(ItemText(&YISearchItemList::GetItemValue, list.Get(), i));
      document.AddElement(box, u"Item", ItemText(&YISearchItemList::GetItem, list.Get(), i).c_str(),
                          (u"value=\"" + value + u"\"").c_str());
    }
  }
}

void WriteEngine(YXmlDocument& document, YXmlElement* root, YISearchEngine* engine) {
  YXmlElement* element = document.AddElement(root, u"Engine", nullptr, nullptr);
  auto add = [&](const char16_t* name, const std::u16string& text) {
    document.AddElement(element, name, text.c_str(), nullptr);
  };
  add(u"Name", EngineText(engine, &YISearchEngine::GetName));
  add(u"ActionName", EngineText(engine, &YISearchEngine::GetActionName));
  add(u"Request", EngineText(engine, &YISearchEngine::GetRequest));
  add(u"Icon", EngineText(engine, &YISearchEngine::GetIcon));
  // The file knows two methods, and a number other than 1 is written as GET.
  add(u"Method", engine->GetMethod() == 1 ? u"POST" : u"GET");
  add(u"Encode", EncodeWord(engine->GetEncode()));
  // Written just when set. ReadEngine then never calls SetEmbed for an engine without the element,
  // which keeps the state it was created with.
  if (engine->GetEmbed()) add(u"Embed", u"true");
  add(u"SmartSearch", engine->GetSmartSearchEnabled() ? u"true" : u"false");
  add(u"Shortcut", EngineText(engine, &YISearchEngine::GetShortcut));
  WriteChoices(document, element, engine);
  add(u"Guid", EngineText(engine, &YISearchEngine::GetGuid));
}

// The choices of a stored "ListBox" text, in the order they were written.
void ReadListBox(const std::u16string& text, YISearchEngine* engine) {
  if (text.empty()) return;
  boost::property_tree::ptree tree;
  try {
    std::istringstream in(tw::Utf16ToUtf8(text));
    boost::property_tree::read_json(in, tree);
  } catch (...) {
    return;  // the engine keeps no choices rather than wrong ones
  }
  auto* list = YSearchItemList::CreateInstance();
  for (const auto& [value, shown] : tree)
    list->AddItem(tw::Utf8ToUtf16(shown.data()).c_str(), tw::Utf8ToUtf16(value).c_str());
  auto item = ComPtr<YISearchItem>::Adopt(list);
  engine->SetItem(item.Get());
}

// A missing dictionary, a missing key and a failed read all give an empty text, so callers cannot
// tell them from a stored empty one.
std::u16string StoredText(YzIStringDictionary* item, LPCWSTR key) {
  StringPtr value;
  if (!item || FAILED(item->GetValue(key, value.Put()))) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

// Parse errors end here as a null result. Callers treat such an entry as absent or as different
// and need no handler of their own.
ComPtr<YzIStringDictionary> ParseItem(const std::u16string& text) {
  if (text.empty()) return {};
  try {
    return ComPtr<YzIStringDictionary>::FromHolder(PtreeJsonTextToValue(text));
  } catch (...) {
    return {};
  }
}

// The number in the key counts from 0, while the "Order" field inside the entry counts from 1: the
// third engine is stored under Item2 with the order 3.
std::u16string ItemKey(std::size_t index) { return tw::WideFormat(u"client.SearchBarSetting-Item%d", int(index)); }

}  // namespace

// Overwrites the listed fields of an existing engine from a record that holds Encode and Method as
// decimal numbers. The smart-search flag and the choices are not touched.
void ApplyEngineRecord(YISearchEngine* engine, YzIStringDictionary* record) {
  auto text = [&](LPCWSTR key) { return ParameterText(record, key); };
  engine->SetGuid(text(u"Guid").c_str());
  engine->SetActionName(text(u"ActionName").c_str());
  engine->SetName(text(u"Name").c_str());
  engine->SetRequest(text(u"Request").c_str());
  engine->SetIcon(text(u"Icon").c_str());
  engine->SetShortcut(text(u"Shortcut").c_str());
  engine->SetEncode(LONG(tw::WideToULong32(text(u"Encode").c_str(), nullptr, 10)));
  engine->SetMethod(UINT(tw::WideToULong32(text(u"Method").c_str(), nullptr, 10)));
  engine->SetEmbed(text(u"Embed") == u"true");
}

// Lets callers read any of the engine's text getters as an ordinary string. A null engine gives an
// empty text.
std::u16string EngineText(YISearchEngine* engine, void (STDMETHODCALLTYPE YISearchEngine::*getter)(WCHAR**)) {
  if (!engine) return {};
  FrameworkStringBuffer text;
  (engine->*getter)(text.Put());
  return text.Text();
}

EngineFile ReadEngineFile(const std::u16string& path) {
  EngineFile file;
  YXmlDocument document;
  // On this early return the read flag is not set, which lets the caller tell a file that could
  // not be loaded from one that lists no engines.
  if (path.empty() || !document.Load(path.c_str())) return file;
  YXmlElement* root = document.GetRootElement();
  file.read = true;
  file.version = Text(root->GetValue(u"version"));
  // Compares the root's whole attribute text, ignoring case. A root with a second attribute, such
  // as a version, does not count as oem.
  file.oem = tw::WideCompareNoCase(Text(root->m_strAttribute), u"oem=\"true\"") == 0;
  ReadEngines(document, root, file.engines);
  return file;
}

bool WriteEngineFile(const std::u16string& path, const EngineList& engines, const std::u16string& version) {
  if (path.empty()) return false;
  YXmlDocument document;
  // An empty root is parsed first to give the document an element that the engines can be added
  // to.
  document.Parse(u"<SearchEngine/>");
  YXmlElement* root = document.GetRootElement();
  // The attribute text is set in its raw form, so the version has to be encoded and quoted here.
  root->m_strAttribute = (u"version=\"" + EncodeAttributeValue(version) + u"\"").c_str();
  for (const auto& engine : engines) WriteEngine(document, root, engine.Get());
  return document.Store(path.c_str()) == 1;
}

// The order is stored as the caller gives it. Of the choices, those of a list are carried into the
// text and those of a combo box are not.
std::u16string EngineToSettingText(YISearchEngine* engine, std::size_t order) {
  auto item = YziStringDictionary::Create();
  if (!item || !engine) return {};
  const std::pair<LPCWSTR, std::u16string> entries[] = {
      {u"Name", EngineText(engine, &YISearchEngine::GetName)},
      {u"Shortcut", EngineText(engine, &YISearchEngine::GetShortcut)},
      {u"Icon", EngineText(engine, &YISearchEngine::GetIcon)},
      {u"Order", Decimal(order)},
      {u"ActionName", EngineText(engine, &YISearchEngine::GetActionName)},
      {u"Guid", EngineText(engine, &YISearchEngine::GetGuid)},
      {u"Request", EngineText(engine, &YISearchEngine::GetRequest)},
      {u"Encode", Decimal(static_cast<unsigned long>(engine->GetEncode()))},
      {u"Method", Decimal(engine->GetMethod())},
      {u"Embed", engine->GetEmbed() ? u"true" : u"false"},
      {u"SmartSearch", engine->GetSmartSearchEnabled() ? u"true" : u"false"},
  };
  for (const auto& [key, value] : entries) item->SetValue(key, value.c_str());
  if (engine->GetItemType() == YSEARCHITEM_LIST)
    if (ComPtr<YISearchItemList> list = ItemOf<YISearchItemList>(engine); list && list->GetItemCount() > 0) {
      // The choices form a JSON object that is stored as a text inside the outer JSON. The items
      // "All" with value 1 and "News" with value 2 give { "1": "All", "2": "News" }. It is built
      // by hand so that it follows the list's order, which ReadListBox relies on. A list without
      // items gets no entry.
      std::u16string text = u"{ ";
      for (UINT i = 0; i < list->GetItemCount(); ++i) {
        if (i) text += u", ";
        text += QuotedJson(ItemText(&YISearchItemList::GetItemValue, list.Get(), i)) + u": " +
                QuotedJson(ItemText(&YISearchItemList::GetItem, list.Get(), i));
      }
      item->SetValue(u"ListBox", (text + u" }").c_str());
    }
  return ValueToPtreeJsonText(item.Get());
}

// The reverse of EngineToSettingText; null when the text is empty or cannot be parsed. The stored
// order is not read, because the position comes from the entry's key.
ComPtr<YISearchEngine> EngineFromSettingText(const std::u16string& text) {
  ComPtr<YzIStringDictionary> item = ParseItem(text);
  if (!item) return {};
  auto engine = ComPtr<YSearchEngine>::Adopt(YSearchEngine::CreateInstance());
  engine->SetName(StoredText(item.Get(), u"Name").c_str());
  engine->SetShortcut(StoredText(item.Get(), u"Shortcut").c_str());
  engine->SetIcon(StoredText(item.Get(), u"Icon").c_str());
  engine->SetActionName(StoredText(item.Get(), u"ActionName").c_str());
  engine->SetGuid(StoredText(item.Get(), u"Guid").c_str());
  engine->SetRequest(StoredText(item.Get(), u"Request").c_str());
  engine->SetEncode(LONG(tw::WideToULong32(StoredText(item.Get(), u"Encode").c_str(), nullptr, 10)));
  engine->SetMethod(UINT(tw::WideToULong32(StoredText(item.Get(), u"Method").c_str(), nullptr, 10)));
  engine->SetEmbed(StoredText(item.Get(), u"Embed") == u"true");
  engine->SetSmartSearchEnabled(StoredText(item.Get(), u"SmartSearch") == u"true");
  ReadListBox(StoredText(item.Get(), u"ListBox"), engine.Get());
  return ComPtr<YISearchEngine>(engine.Get());
}

void WriteEnginesToStore(YzIPropertyService* properties, const EngineList& engines, bool defaultsLayer,
                         const std::u16string& iconFolder) {
  if (!properties) return;
  auto set = [&](const std::u16string& key, const std::u16string& value) {
    // The two setters address different layers of the store, and one call writes all its keys to
    // the same layer.
    if (defaultsLayer) properties->SetValue2(key.c_str(), value.c_str());
    else properties->SetValue(key.c_str(), value.c_str());
  };
  // The entries are written before the count, so a longer list is announced once its entries
  // exist. When the list gets shorter, the old surplus entries stay in the store, but readers stop
  // at the count and do not reach them.
  for (std::size_t i = 0; i < engines.size(); ++i) set(ItemKey(i), EngineToSettingText(engines[i].Get(), i + 1));
  set(u"client.SearchBarSetting-Count", Decimal(engines.size()));
  set(u"option.SearchEngineResPath", iconFolder);
}

// Entries that are missing or cannot be parsed are skipped, so the result may be shorter than the
// stored count and later engines move up.
EngineList ReadEnginesFromStore(YzIPropertyService* properties) {
  EngineList engines;
  const long long count = ReadSettingNumber(properties, u"client.SearchBarSetting-Count", 0);
  for (long long i = 0; i < count; ++i)
    if (auto engine = EngineFromSettingText(ReadSettingText(properties, ItemKey(std::size_t(i)).c_str())))
      engines.push_back(std::move(engine));
  return engines;
}

// Tells whether the stored engines need writing again. Compared by position are the guid, request,
// encoding, method, shortcut and smart-search flag; a change of name, icon, action name, embed
// flag or choices alone is not noticed. Without a store the answer is false.
bool StoreDiffersFrom(YzIPropertyService* properties, const EngineList& engines) {
  if (!properties) return false;
  const long long count = ReadSettingNumber(properties, u"client.SearchBarSetting-Count", 0);
  // The negative case is tested first, since the conversion to an unsigned size would turn it into
  // a huge number.
  if (count < 0 || std::size_t(count) != engines.size()) return true;
  for (std::size_t i = 0; i < engines.size(); ++i) {
    ComPtr<YzIStringDictionary> item = ParseItem(ReadSettingText(properties, ItemKey(i).c_str()));
    if (!item) return true;
    YISearchEngine* engine = engines[i].Get();
    // Numbers are compared as text, made with the same conversions as in EngineToSettingText. A
    // change to the stored format must be made in both places, or the lists would differ each
    // time.
    if (StoredText(item.Get(), u"Guid") != EngineText(engine, &YISearchEngine::GetGuid) ||
        StoredText(item.Get(), u"Request") != EngineText(engine, &YISearchEngine::GetRequest) ||
        StoredText(item.Get(), u"Encode") != Decimal(static_cast<unsigned long>(engine->GetEncode())) ||
        StoredText(item.Get(), u"Method") != Decimal(engine->GetMethod()) ||
        StoredText(item.Get(), u"Shortcut") != EngineText(engine, &YISearchEngine::GetShortcut) ||
        StoredText(item.Get(), u"SmartSearch") != (engine->GetSmartSearchEnabled() ? u"true" : u"false"))
      return true;
  }
  return false;
}

// A narrower comparison than StoreDiffersFrom: guid, shortcut and smart-search flag, position by
// position. The same engines in another order count as different.
bool SameEngines(const EngineList& first, const EngineList& second) {
  if (first.size() != second.size()) return false;
  for (std::size_t i = 0; i < first.size(); ++i) {
    YISearchEngine* a = first[i].Get();
    YISearchEngine* b = second[i].Get();
    if (EngineText(a, &YISearchEngine::GetGuid) != EngineText(b, &YISearchEngine::GetGuid) ||
        EngineText(a, &YISearchEngine::GetShortcut) != EngineText(b, &YISearchEngine::GetShortcut) ||
        a->GetSmartSearchEnabled() != b->GetSmartSearchEnabled())
      return false;
  }
  return true;
}

// Gives a separate engine object, so later changes to its fields leave the source alone. The
// choices are not copied. The source must not be null, as its numbers and flags are read directly.
ComPtr<YISearchEngine> CopyEngine(YISearchEngine* engine) {
  auto copy = ComPtr<YSearchEngine>::Adopt(YSearchEngine::CreateInstance());
  copy->SetGuid(EngineText(engine, &YISearchEngine::GetGuid).c_str());
  copy->SetActionName(EngineText(engine, &YISearchEngine::GetActionName).c_str());
  copy->SetName(EngineText(engine, &YISearchEngine::GetName).c_str());
  copy->SetRequest(EngineText(engine, &YISearchEngine::GetRequest).c_str());
  copy->SetIcon(EngineText(engine, &YISearchEngine::GetIcon).c_str());
  copy->SetShortcut(EngineText(engine, &YISearchEngine::GetShortcut).c_str());
  copy->SetEncode(engine->GetEncode());
  copy->SetMethod(engine->GetMethod());
  copy->SetEmbed(engine->GetEmbed());
  copy->SetSmartSearchEnabled(engine->GetSmartSearchEnabled());
  return ComPtr<YISearchEngine>(copy.Get());
}

// Returns the first exact match, or null. The pointer is borrowed: no reference is added, so a
// caller that needs it longer than the list holds the engine must take one.
YISearchEngine* FindByGuid(const EngineList& engines, const std::u16string& guid) {
  for (const auto& engine : engines)
    if (EngineText(engine.Get(), &YISearchEngine::GetGuid) == guid) return engine.Get();
  return nullptr;
}

}  // namespace search_engine_list
