#include "ContextMenuXml.h"

#include <rapidxml/rapidxml.hpp>

#include "ActionText.h"
#include "platform/utf16.h"

namespace {

using Node = rapidxml::xml_node<char>;

constexpr std::size_t kSelectedTextLimit = 10239;
constexpr std::size_t kMenuDepthLimit = 32;

std::u16string Attribute(const Node* node, const char* name) {
  const rapidxml::xml_attribute<char>* attribute = node->first_attribute(name);
  return attribute ? tw::Utf8ToUtf16(std::string_view(attribute->value(), attribute->value_size())) : std::u16string();
}

const Node* FirstElement(const Node* node) {
  const Node* child = node->first_node();
  while (child && child->type() != rapidxml::node_element) child = child->next_sibling();
  return child;
}

std::vector<ContextMenuItem> ItemsOf(const Node* parent, const std::function<std::u16string(const std::u16string&)>& label,
                                     std::size_t depth) {
  std::vector<ContextMenuItem> items;
  for (const Node* node = FirstElement(parent); node; node = node->next_sibling()) {
    if (node->type() != rapidxml::node_element) continue;
    ContextMenuItem item;
    const std::u16string name = Attribute(node, "name");
    item.label = label ? label(name) : name;
    if (FirstElement(node) && depth < kMenuDepthLimit) {
      item.kind = ContextMenuItem::kSubmenu;
      item.children = ItemsOf(node, label, depth + 1);
    } else if (name == u"-") {
      item.kind = ContextMenuItem::kSeparator;
      item.label.clear();
    } else {
      item.action = Attribute(node, "action");
    }
    items.push_back(std::move(item));
  }
  return items;
}

void ReplaceAll(std::u16string& text, std::u16string_view from, const std::u16string& to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::u16string Filled(std::u16string text, const ContextMenuValues& values) {
  if (text.find(u'%') == std::u16string::npos) return text;
  ReplaceAll(text, u"%URI%", values.uri);
  ReplaceAll(text, u"%TITLE%", values.title);
  ReplaceAll(text, u"%LINK-URI%", values.linkUri);
  ReplaceAll(text, u"%LINK-TITLE%", values.linkTitle);
  ReplaceAll(text, u"%IMG-URI%", values.imageUri);
  ReplaceAll(text, u"%IMG-TITLE%", values.imageTitle);
  ReplaceAll(text, u"%SELECT-TEXT%", values.selectedText.substr(0, kSelectedTextLimit));
  return text;
}

bool IsSeparator(const ContextMenuItem& item) { return item.kind == ContextMenuItem::kSeparator; }

}  // namespace

std::optional<std::u16string> ContextMenuNamePart(int kind, bool telephoneLink) {
  switch (kind) {
    case 0: return u"Std";
    case 1: return u"Img";
    case 2: return u"Ctl";
    case 3: return u"Tbl";
    case 4: return u"Txt";
    case 5: return telephoneLink ? u"Tel" : u"Ach";
    case 6: return u"Unk";
    case 9: return u"VSc";
    case 10: return u"HSc";
    default: return std::nullopt;
  }
}

std::u16string ContextMenuFileName(const std::u16string& namePart, const std::u16string& suffix) {
  return u"BrwsCtxtMenu" + namePart + suffix;
}

std::optional<std::vector<ContextMenuItem>> ParseContextMenuXml(
    std::string_view bytes, const std::function<std::u16string(const std::u16string&)>& label) {
  std::string text(bytes);
  rapidxml::xml_document<char> document;
  try {
    document.parse<rapidxml::parse_default>(text.data());
  } catch (const rapidxml::parse_error&) {
    return std::nullopt;
  }
  const Node* root = FirstElement(&document);
  if (!root) return std::nullopt;
  return ItemsOf(root, label, 0);
}

bool ContextMenuActionApplies(const std::u16string& action, bool hasLink, bool hasImage, bool hasSelection) {
  auto names = [&action](const char16_t* placeholder) { return action.find(placeholder) != std::u16string::npos; };
  return !(names(u"%LINK-URI%") && !hasLink) && !(names(u"%IMG-URI%") && !hasImage) &&
         !(names(u"%SELECT-TEXT%") && !hasSelection);
}

void TidyContextMenuSeparators(std::vector<ContextMenuItem>& items) {
  std::vector<ContextMenuItem> kept;
  for (ContextMenuItem& item : items) {
    if (IsSeparator(item) && !kept.empty() && IsSeparator(kept.back())) continue;
    if (item.kind == ContextMenuItem::kSubmenu) TidyContextMenuSeparators(item.children);
    kept.push_back(std::move(item));
  }
  if (!kept.empty() && IsSeparator(kept.front())) kept.erase(kept.begin());
  if (!kept.empty() && IsSeparator(kept.back())) kept.pop_back();
  items = std::move(kept);
}

ContextMenuAction ExpandContextMenuAction(const std::u16string& action, const ContextMenuValues& values) {
  const SplitActionResult split = SplitActionText(action);
  ContextMenuAction expanded;
  expanded.name = split.name;
  for (const auto& [key, value] : ParseArgumentObject(split.argument)) expanded.parameters[key] = Filled(value, values);
  if (!split.argument.empty()) expanded.parameters[u"params"] = Filled(split.argument, values);
  return expanded;
}

std::u16string MakeFileSafeTitle(const std::u16string& title) {
  std::u16string text = title;
  for (auto [scheme, safe] : {std::pair{u"http://", u"http//"}, std::pair{u"https://", u"https//"},
                              std::pair{u"ftp://", u"ftp//"}, std::pair{u"file:///", u"file///"}}) {
    const std::u16string_view prefix(scheme);
    if (text.compare(0, prefix.size(), prefix) == 0) {
      text.replace(0, prefix.size(), safe);
      break;
    }
  }
  for (char16_t& c : text)
    if (std::u16string_view(u"\\/:,;*?\"<>|").find(c) != std::u16string_view::npos) c = u'-';
  return text;
}
