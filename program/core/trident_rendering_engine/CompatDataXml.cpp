#include "CompatDataXml.h"

#include <rapidxml/rapidxml.hpp>

#include <fstream>
#include <iterator>

#include "ombrixlib/YMisc.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace {

constexpr int kLocalAppData = 28;

using Node = rapidxml::xml_node<char>;

// The element's text as the DOM's `text` answers it: every text below it, outer blanks trimmed.
void AppendText(const Node* node, std::string& text) {
  for (const Node* child = node->first_node(); child; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_data || child->type() == rapidxml::node_cdata)
      text.append(child->value(), child->value_size());
    else if (child->type() == rapidxml::node_element)
      AppendText(child, text);
  }
}

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Every "domain" element below the node, in document order.
void CollectDomains(const Node* node, std::vector<std::u16string>& sites) {
  for (const Node* child = node->first_node(); child; child = child->next_sibling()) {
    if (child->type() != rapidxml::node_element) continue;
    if (std::string_view(child->name(), child->name_size()) == "domain") {
      std::string text;
      AppendText(child, text);
      const std::u16string site = tw::Utf8ToUtf16(Trimmed(text));
      if (!site.empty() && site.compare(0, 7, u"google.") != 0) sites.push_back(site);
    }
    CollectDomains(child, sites);
  }
}

// The file's text as UTF-8: Internet Explorer writes it in UTF-16 with a byte-order mark.
std::string AsUtf8(std::string_view bytes) {
  if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE) {
    std::u16string wide;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      wide.push_back(char16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8)));
    return tw::Utf16ToUtf8(wide);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return std::string(bytes);
}

}  // namespace

std::optional<std::vector<std::u16string>> ParseCompatDataXml(std::string_view bytes) {
  std::string text = AsUtf8(bytes);
  rapidxml::xml_document<char> document;
  try {
    document.parse<rapidxml::parse_default>(text.data());
  } catch (const rapidxml::parse_error&) {
    return std::nullopt;
  }
  const Node* root = document.first_node();
  while (root && root->type() != rapidxml::node_element) root = root->next_sibling();
  if (!root) return std::nullopt;
  std::vector<std::u16string> sites;
  CollectDomains(root, sites);
  return sites;
}

bool ReadMicrosoftCompatList(std::vector<std::u16string>& sites, InstalledIeVersion ie) {
  if (!ie.AtLeast(9, 0)) return false;
  WCHAR* folder = nullptr;
  const bool found = YMisc::GetSpecialFolderPath(nullptr, &folder, kLocalAppData, false);
  std::u16string path = found && folder ? folder : u"";
  YyxFree(folder);
  if (path.empty()) return false;
  WCHAR buffer[MAX_PATH] = {};
  path.copy(buffer, MAX_PATH - 1);
  for (LPCWSTR part : {u"Microsoft", u"Internet Explorer", u"IECompatData", u"iecompatdata.xml"})
    if (!PathAppendW(buffer, part)) return false;
  std::ifstream file(tw::NativePath(buffer), std::ios::binary);
  if (!file) return false;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::optional<std::vector<std::u16string>> parsed = ParseCompatDataXml(bytes);
  if (!parsed) return false;
  sites = std::move(*parsed);
  return true;
}
