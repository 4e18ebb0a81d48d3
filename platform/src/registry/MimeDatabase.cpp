#include "registry/MimeDatabase.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/registry.h"
#include "platform/utf16.h"

namespace tw::registry {
namespace {

constexpr char kSystemMimeTypes[] = "/etc/mime.types";

// The names the content sniffer answers that the file names under other ones.
const std::pair<const char*, const char*> kSnifferTypes[] = {
    {"image/pjpeg", "jpg"},
    {"image/x-png", "png"},
    {"application/x-zip-compressed", "zip"},
    {"application/x-gzip-compressed", "gz"},
};

void SetText(RegNode& node, const std::u16string& name, const std::u16string& text) {
  RegValue value;
  value.name = name;
  value.type = REG_SZ;
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  value.data.resize(bytes);
  std::memcpy(value.data.data(), text.c_str(), bytes);
  node.values.push_back(std::move(value));
}

std::shared_ptr<RegNode> Child(const std::shared_ptr<RegNode>& parent, const std::u16string& name) {
  if (auto found = parent->FindChild(name)) return found;
  auto child = std::make_shared<RegNode>();
  child->name = name;
  child->parent = parent;
  parent->children[WideUpper(name)] = child;
  return child;
}

class MimeTree {
 public:
  explicit MimeTree(const std::string& path) : root_(std::make_shared<RegNode>()) {
    contentTypes_ = Child(Child(Child(root_, u"MIME"), u"DataBase"), u"Content Type");
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string type, extension;
      if (!(words >> type)) continue;
      bool first = true;
      while (words >> extension) {
        Add(type, extension, first);
        first = false;
      }
    }
    for (const auto& [type, extension] : kSnifferTypes) Add(type, extension, true);
  }

  std::shared_ptr<RegNode> Find(const std::vector<std::u16string>& path) const {
    std::shared_ptr<RegNode> node = root_;
    for (const std::u16string& part : path) {
      node = node->FindChild(part);
      if (!node) return nullptr;
    }
    return node;
  }

 private:
  void Add(const std::string& type, const std::string& extension, bool typesOwn) {
    const std::u16string wideType = Utf8ToUtf16(type);
    const std::u16string dotted = u"." + Utf8ToUtf16(extension);
    if (typesOwn && !contentTypes_->FindChild(wideType)) SetText(*Child(contentTypes_, wideType), u"Extension", dotted);
    if (!root_->FindChild(dotted)) SetText(*Child(root_, dotted), u"Content Type", wideType);
  }

  std::shared_ptr<RegNode> root_;
  std::shared_ptr<RegNode> contentTypes_;
};

std::unique_ptr<MimeTree>& Tree() {
  static std::unique_ptr<MimeTree> tree;
  return tree;
}

}  // namespace

std::shared_ptr<RegNode> MimeDatabaseNode(const std::vector<std::u16string>& pathBelowClasses) {
  if (pathBelowClasses.empty()) return nullptr;
  if (!Tree()) Tree() = std::make_unique<MimeTree>(kSystemMimeTypes);
  return Tree()->Find(pathBelowClasses);
}

}  // namespace tw::registry
