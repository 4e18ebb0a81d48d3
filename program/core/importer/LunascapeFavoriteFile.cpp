#include "LunascapeFavoriteFile.h"

#include <rapidxml/rapidxml.hpp>

#include <map>
#include <vector>

#include "platform/codepage.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace importer {
namespace {

using Node = rapidxml::xml_node<char>;

// Elements nest a few to an item ("d", its "o" field, the next "d"): the element depth the
// reader follows leaves room for kMaxImportDepth folders.
constexpr int kMaxElementDepth = 4 * kMaxImportDepth;
constexpr std::size_t kLineBytes = 1023;

enum State {
  kStart, kDocument, kItemTree, kRoot, kRootData, kTree, kRssRoot, kRssRootData, kRss10Root, kRss10RootData,
  kRss10Item, kRss10ItemData, kRss20Root, kRss20RootData, kRss20Item, kRss20ItemData, kFolder, kFolderData,
  kPageLink, kPageLinkData,
};
enum class Effect { kNone, kCount, kDeeper };

struct Transition {
  State from;
  const char* element;
  const char* attribute;  // null: any attribute
  const char* value;      // null: any value
  State to;
  Effect effect = Effect::kNone;
};

// Every entry of the element's state is tried, in this order.
constexpr Transition kTransitions[] = {
    {kStart, "d", "s", "FavoriteDocument", kDocument},
    {kDocument, "o", "k", "FavoriteItemTree", kItemTree},
    {kItemTree, "d", "s", "LBMRootItem", kRoot},
    {kRoot, "d", "s", "LBMRootItemData", kRootData},
    {kRoot, "o", "k", "TreeItem", kTree},
    {kRootData, "o", nullptr, nullptr, kRootData, Effect::kCount},
    {kTree, "d", "s", "RSSRootItem", kRssRoot},
    {kTree, "d", "s", "RSS10RootItem", kRss10Root},
    {kTree, "d", "s", "RSS20RootItem", kRss20Root},
    {kTree, "d", "s", "LBMFolderItem", kFolder, Effect::kDeeper},
    {kTree, "d", "s", "LBMPageLinkItem", kPageLink},
    {kRssRoot, "d", "s", "RSSRootItemData", kRssRootData},
    {kRssRoot, "d", "s", "RSS10RootItemData", kRss10RootData},
    {kRssRoot, "d", "s", "RSS10Item", kRss10Item},
    {kRssRoot, "d", "s", "RSS20RootItemData", kRss20RootData},
    {kRssRoot, "d", "s", "RSS20Item", kRss20Item},
    {kRssRootData, "o", nullptr, nullptr, kRssRootData, Effect::kCount},
    {kRssRootData, "d", "s", "RSS10RootItemData", kRss10RootData},
    {kRssRootData, "d", "s", "RSS10Item", kRss10Item},
    {kRss10Root, "d", "s", "RSS10RootItemData", kRss10RootData},
    {kRss10Root, "d", "s", "RSS10Item", kRss10Item},
    {kRss10RootData, "o", nullptr, nullptr, kRss10RootData, Effect::kCount},
    {kRss10Item, "d", "s", "RSS10ItemData", kRss10ItemData},
    {kRss20Root, "d", "s", "RSS20RootItemData", kRss20RootData},
    {kRss20Root, "d", "s", "RSS20Item", kRss20Item},
    {kRss20RootData, "o", nullptr, nullptr, kRss20RootData, Effect::kCount},
    {kRss20Item, "d", "s", "RSS20ItemData", kRss20ItemData},
    {kFolder, "d", "s", "LBMFolderItemData", kFolderData},
    {kFolder, "d", "s", "RSSRootItem", kRssRoot},
    {kFolder, "d", "s", "RSS10RootItem", kRss10Root},
    {kFolder, "d", "s", "RSS20RootItem", kRss20Root},
    {kFolder, "d", "s", "LBMFolderItem", kFolder, Effect::kDeeper},
    {kFolder, "d", "s", "LBMPageLinkItem", kPageLink},
    {kFolderData, "o", nullptr, nullptr, kFolderData, Effect::kCount},
    {kPageLink, "d", "s", "LBMPageLinkItemData", kPageLinkData},
    {kPageLinkData, "o", nullptr, nullptr, kPageLinkData, Effect::kCount},
};

// The data class whose declared fields the text of a data state fills.
const char* DataClass(State state) {
  switch (state) {
    case kRootData: return "LBMRootItemData";
    case kRssRootData: return "RSSRootItemData";
    case kRss10RootData: return "RSS10RootItemData";
    case kRss20RootData: return "RSS20RootItemData";
    case kFolderData: return "LBMFolderItemData";
    case kPageLinkData: return "LBMPageLinkItemData";
    default: return nullptr;
  }
}

std::string_view NameOf(const rapidxml::xml_base<char>* node) { return {node->name(), node->name_size()}; }
std::string_view ValueOf(const rapidxml::xml_base<char>* node) { return {node->value(), node->value_size()}; }

class FavoriteReader {
 public:
  bool Read(Node& document) {
    ReadDefinitions(document);
    if (!Walk(document)) return false;
    return !failed_;
  }
  std::vector<ImportedItem> TakeItems() { return std::move(items_); }

 private:
  void ReadDefinitions(Node& node) {
    for (Node* child = node.first_node(); child; child = child->next_sibling()) {
      if (child->type() != rapidxml::node_element) continue;
      if (NameOf(child) == "def") Define(*child);
      ReadDefinitions(*child);
    }
  }

  void Define(Node& def) {
    const auto* kind = def.first_attribute("s");
    if (!kind) return;
    const std::string name(ValueOf(kind));
    bool used = false;
    for (State state : {kRootData, kRssRootData, kRss10RootData, kRss20RootData, kFolderData, kPageLinkData})
      used |= name == DataClass(state);
    if (!used) return;
    int position = 0;
    for (Node* field = def.first_node(); field; field = field->next_sibling()) {
      ++position;
      for (auto* attribute = field->first_attribute("k"); attribute; attribute = attribute->next_attribute("k"))
        fields_[name][std::string(ValueOf(attribute))] = position;
    }
  }

  int Position(const char* field) const {
    const char* kind = DataClass(state_);
    const auto fields = kind ? fields_.find(kind) : fields_.end();
    if (fields == fields_.end()) return 0;
    const auto found = fields->second.find(field);
    return found == fields->second.end() ? 0 : found->second;
  }

  bool Walk(Node& node) {
    for (Node* child = node.first_node(); child; child = child->next_sibling()) {
      if (child->type() == rapidxml::node_data) {
        OnText(tw::Utf8ToUtf16(ValueOf(child)));
      } else if (child->type() == rapidxml::node_element) {
        OnStart(*child);
        if (!Walk(*child)) return false;
        OnEnd(*child);
        if (failed_) return false;
      }
    }
    return true;
  }

  void OnStart(const Node& element) {
    const State from = state_;
    for (const Transition& entry : kTransitions) {
      if (entry.from != from || NameOf(&element) != entry.element) continue;
      int matches = 0;
      if (!element.first_attribute()) {
        matches = !entry.attribute && !entry.value ? 1 : 0;
      } else {
        for (const auto* attribute = element.first_attribute(); attribute; attribute = attribute->next_attribute())
          if ((!entry.attribute || NameOf(attribute) == entry.attribute) && (!entry.value || ValueOf(attribute) == entry.value))
            ++matches;
      }
      for (int i = 0; i < matches; ++i) {
        if (entry.effect == Effect::kCount) ++counter_;
        if (entry.effect == Effect::kDeeper) ++depth_;
        state_ = entry.to;
      }
    }
  }

  void OnText(const std::u16string& text) {
    switch (state_) {
      case kRootData:
        if (Position("Caption") == counter_) caption_ = text;
        if (Position("Comment") == counter_) comment_ = text;
        break;
      case kRssRootData:
        if (Position("Caption") == counter_) caption_ = text;
        else if (Position("Comment") == counter_) comment_ = text;
        else if (Position("SourceURI") == counter_ && !text.empty()) uri_ = text;
        break;
      case kRss10RootData:
      case kRss20RootData:
      case kPageLinkData:
        if (Position("Caption") == counter_) caption_ = text;
        else if (Position("Comment") == counter_) comment_ = text;
        else if (Position("LinkURL") == counter_) uri_ = text;
        break;
      case kFolderData:
        if (Position("Caption") == counter_) caption_ = text;
        else if (Position("Comment") == counter_) comment_ = text;
        break;
      default:
        break;
    }
  }

  void BackOut() { state_ = depth_ > 0 ? kFolder : kTree; }
  void Clear() {
    caption_.clear();
    comment_.clear();
    uri_.clear();
    counter_ = 0;
  }
  void Finish(State next) {
    Clear();
    state_ = next;
  }

  void OnEnd(const Node& element) {
    if (NameOf(&element) != "d") return;
    switch (state_) {
      case kRootData: Finish(kRoot); break;
      case kTree: state_ = kRoot; break;
      case kRssRoot:
      case kRss10Root:
      case kRss20Root:
      case kPageLink: BackOut(); break;
      case kRssRootData: AddFeed(), Finish(kRssRoot); break;
      case kRss10RootData: AddFeed(), Finish(kRss10Root); break;
      case kRss20RootData: AddFeed(), Finish(kRss20Root); break;
      case kRss10Item: state_ = kRss10Root; break;
      case kRss10ItemData: state_ = kRss10Item; break;
      case kRss20Item: state_ = kRss20Root; break;
      case kRss20ItemData: state_ = kRss20Item; break;
      case kFolder:
        if (depth_ > 0) --depth_;
        else state_ = kTree;
        // The folder that was current before this one's data takes the next items again.
        if (!open_.empty()) open_.pop_back();
        break;
      case kFolderData: AddFolder(), Finish(kFolder); break;
      case kPageLinkData: Add(ImportedItem::Type::kBookmark, {caption_, comment_, {}, 0, uri_}), Finish(kPageLink); break;
      default: break;
    }
  }

  std::vector<ImportedItem>& Current() { return open_.empty() ? items_ : *open_.back(); }

  ImportedItem& Add(ImportedItem::Type type, BookmarkRecord record) {
    std::vector<ImportedItem>& into = Current();
    into.push_back(ImportedItem{type, std::move(record), {}});
    return into.back();
  }

  void AddFeed() { Add(ImportedItem::Type::kBookmark, {caption_, comment_, uri_ + u".feed", 0, uri_}); }

  void AddFolder() {
    if (open_.size() >= std::size_t(kMaxImportDepth)) {
      failed_ = true;
      return;
    }
    ImportedItem& folder = Add(ImportedItem::Type::kFolder, {caption_, comment_, {}, 0, {}});
    open_.push_back(&folder.children);
  }

  State state_ = kStart;
  std::map<std::string, std::map<std::string, int>> fields_;
  unsigned depth_ = 0;
  int counter_ = 0;
  std::u16string caption_, comment_, uri_;
  std::vector<ImportedItem> items_;
  // The folders whose items are being read, innermost last; a folder's vector is not touched
  // while it is open below, so the pointers stay valid.
  std::vector<std::vector<ImportedItem>*> open_;
  bool failed_ = false;
};

bool IsUtf8(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    // Lines as a reader of at most kLineBytes bytes a line takes them.
    if (end - start > kLineBytes) end = start + kLineBytes;
    const std::string_view line = bytes.substr(start, end - start + (end < bytes.size() && bytes[end] == '\n' ? 1 : 0));
    start = end + (end < bytes.size() && bytes[end] == '\n' ? 1 : 0);
    if (line.size() >= 2 && line.find("<?xml ") != std::string_view::npos)
      return line.find("encoding=") != std::string_view::npos && line.find("UTF-8") != std::string_view::npos;
  }
  return false;
}

// The element depth of the text, from its tags alone; comments, declarations, processing
// instructions and quoted attribute values are passed over. Enough to keep the parser's
// recursion bounded before it starts.
int ElementDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
    const std::string_view rest = text.substr(at);
    auto skipTo = [&](std::string_view end) {
      const std::size_t found = text.find(end, at);
      at = found == std::string_view::npos ? text.size() : found + end.size();
    };
    if (rest.substr(0, 4) == "<!--") { skipTo("-->"); continue; }
    if (rest.substr(0, 9) == "<![CDATA[") { skipTo("]]>"); continue; }
    if (rest.substr(0, 2) == "<?") { skipTo("?>"); continue; }
    if (rest.substr(0, 2) == "<!") { skipTo(">"); continue; }
    const bool closing = rest.substr(0, 2) == "</";
    char quote = 0;
    std::size_t end = at + 1;
    for (; end < text.size(); ++end) {
      if (quote) quote = text[end] == quote ? 0 : quote;
      else if (text[end] == '"' || text[end] == '\'') quote = text[end];
      else if (text[end] == '>') break;
    }
    const bool empty = !closing && end < text.size() && text[end - 1] == '/';
    if (closing) --depth;
    else if (!empty) deepest = std::max(deepest, ++depth);
    at = end;
  }
  return deepest;
}

}  // namespace

BookmarkImport ParseLunascapeFavorites(std::string_view bytes) {
  BookmarkImport import;
  std::string text;
  if (IsUtf8(bytes)) {
    text.assign(bytes.substr(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0));
  } else {
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    if (units <= 0) return import;
    std::u16string wide(std::size_t(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), wide.data(), units);
    text = tw::Utf16ToUtf8(wide);
  }
  if (text.empty() || ElementDepth(text) > kMaxElementDepth) return import;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  rapidxml::xml_document<char> document;
  try {
    document.parse<rapidxml::parse_comment_nodes>(buffer.data());
  } catch (const rapidxml::parse_error&) {
    return import;
  }
  FavoriteReader reader;
  if (!reader.Read(document)) return import;
  import.items = reader.TakeItems();
  import.result = S_OK;
  return import;
}

BookmarkImport ReadLunascapeFavoriteFile(const std::u16string& path) {
  std::string bytes;
  if (!tw::ReadWholeFile(path.c_str(), bytes)) return {};
  return ParseLunascapeFavorites(bytes);
}

}  // namespace importer
