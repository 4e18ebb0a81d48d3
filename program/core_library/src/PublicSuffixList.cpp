// The rules are indexed once, as a tree of labels from the right, so that a lookup visits only
// the rules that can match the host instead of every rule of its top-level domain: the
// address field asks on every keystroke.
#include "core_library/PublicSuffixList.h"

#include <unicode/idna.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

#include "PublicSuffixRules.h"

namespace {

constexpr std::uint32_t kNoNode = std::numeric_limits<std::uint32_t>::max();

// The label that ends at end (exclusive): its start.
std::size_t LabelStart(std::u16string_view text, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && text[start - 1] != u'.') --start;
  return start;
}

// A label in its ASCII form ("xn--" and punycode) in Unicode, as the rules are written; null
// when the label is not one, or does not decode.
std::optional<std::u16string> DecodeAsciiLabel(std::u16string_view label) {
  if (label.size() <= 4 || label.substr(0, 4) != u"xn--") return std::nullopt;
  static const std::unique_ptr<icu::IDNA> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::IDNA> made(icu::IDNA::createUTS46Instance(UIDNA_NONTRANSITIONAL_TO_UNICODE, status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  if (!idna) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::IDNAInfo info;
  icu::UnicodeString decoded;
  idna->labelToUnicode(icu::UnicodeString(false, label.data(), static_cast<int32_t>(label.size())), decoded, info,
                       status);
  if (U_FAILURE(status) || info.hasErrors()) return std::nullopt;
  return std::u16string(decoded.getBuffer(), static_cast<std::size_t>(decoded.length()));
}

// Whether a label of the host starts with "xn--": only such a host needs decoding, and nearly
// every host typed or visited has none, so the lookup then reads the host where it is.
bool HasAsciiEncodedLabel(std::u16string_view host) {
  for (std::size_t at = host.find(u"xn--"); at != std::u16string_view::npos; at = host.find(u"xn--", at + 1)) {
    if (at == 0 || host[at - 1] == u'.') return true;
  }
  return false;
}

// The host with its "xn--" labels decoded; null when no label needed it.
std::optional<std::u16string> DecodeAsciiLabels(std::u16string_view host) {
  if (!HasAsciiEncodedLabel(host)) return std::nullopt;
  std::u16string decoded;
  decoded.reserve(host.size());
  bool changed = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(host.find(u'.', start), host.size());
    const std::u16string_view label = host.substr(start, end - start);
    if (std::optional<std::u16string> unicode = DecodeAsciiLabel(label)) {
      decoded += *unicode;
      changed = true;
    } else {
      decoded += label;
    }
    if (end == host.size()) break;
    decoded += u'.';
    start = end + 1;
  }
  if (!changed) return std::nullopt;
  return decoded;
}

// The parts of `host` with as many leading labels as `matched` has.
HostParts InHostsOwnForm(std::u16string_view host, HostParts matched) {
  if (matched.leading.empty()) {
    matched.suffix = host;
    return matched;
  }
  std::size_t labels = std::count(matched.leading.begin(), matched.leading.end(), u'.') + 1;
  std::size_t boundary = 0;
  for (; boundary < host.size(); ++boundary) {
    if (host[boundary] == u'.' && --labels == 0) break;
  }
  matched.leading = host.substr(0, boundary);
  matched.suffix = host.substr(boundary);
  return matched;
}

// Where a rule splits a host: the host's public suffix starts at suffixStart (normally at a
// '.') and its leading part is the first leadingSize units, empty for the suffix itself.
struct RuleMatch {
  std::size_t suffixStart = 0;
  std::size_t leadingSize = 0;
};

// Matches one rule against the host label by label from the right ("*" matches any one label).
std::optional<RuleMatch> MatchRule(std::u16string_view host, std::u16string_view rule) {
  if (host.empty() || rule.empty()) return std::nullopt;
  const bool exception = rule.front() == u'!';
  const std::u16string_view text = exception ? rule.substr(1) : rule;
  if (text.empty()) return std::nullopt;

  std::size_t ruleEnd = text.size();
  std::size_t hostEnd = host.size();
  std::size_t matchStart = 0;     // start of the leftmost matched host label
  std::size_t firstLabelEnd = 0;  // end of the host label matched by the rule's first label
  for (;;) {
    const std::size_t ruleStart = LabelStart(text, ruleEnd);
    const std::size_t hostStart = LabelStart(host, hostEnd);
    const std::u16string_view ruleLabel = text.substr(ruleStart, ruleEnd - ruleStart);
    const std::u16string_view hostLabel = host.substr(hostStart, hostEnd - hostStart);
    if (ruleLabel != u"*" && ruleLabel != hostLabel) return std::nullopt;
    if (ruleStart == 0) {
      matchStart = hostStart;
      firstLabelEnd = hostEnd;
      break;
    }
    if (hostStart == 0) return std::nullopt;  // the rule has more labels than the host
    ruleEnd = ruleStart - 1;
    hostEnd = hostStart - 1;
  }

  if (exception) {
    // The public suffix is the exception without its first label.
    if (firstLabelEnd == host.size()) return std::nullopt;  // no label left for a suffix
    return RuleMatch{firstLabelEnd, firstLabelEnd};
  }
  if (matchStart > 0) return RuleMatch{matchStart - 1, matchStart - 1};
  return RuleMatch{0, 0};
}

}  // namespace

struct PublicSuffixList::Node {
  std::unordered_map<std::u16string_view, std::uint32_t> children;
  std::uint32_t wildcard = kNoNode;
  // Rules whose leftmost label ends here.
  std::vector<std::uint32_t> rules;
  // For the nodes of top-level domains: every rule of the domain, in the list's order.
  std::vector<std::uint32_t> domainRules;
};

PublicSuffixList::PublicSuffixList(std::vector<std::u16string> rules) : rules_(std::move(rules)) {
  AddNode();  // the root
  for (std::uint32_t index = 0; index < rules_.size(); ++index) {
    const std::u16string_view rule = rules_[index];
    if (rule.empty()) continue;
    const std::size_t lastDot = rule.rfind(u'.');
    const std::u16string_view tld = lastDot == std::u16string_view::npos ? rule : rule.substr(lastDot + 1);
    auto found = nodes_[0].children.find(tld);
    std::uint32_t node = 0;
    if (found == nodes_[0].children.end()) {
      node = AddNode();
      nodes_[0].children.emplace(tld, node);
    } else {
      node = found->second;
    }
    nodes_[node].domainRules.push_back(index);

    const bool exception = rule.front() == u'!';
    const std::u16string_view text = exception ? rule.substr(1) : rule;
    // An exception needs a label left over for its public suffix; one without never matches.
    if (text.empty() || (exception && text.find(u'.') == std::u16string_view::npos)) continue;
    // The top-level label is always compared exactly, as the rules are grouped by it.
    std::size_t end = LabelStart(text, text.size());
    while (end > 0) {
      --end;  // the '.'
      const std::size_t start = LabelStart(text, end);
      const std::u16string_view label = text.substr(start, end - start);
      std::uint32_t next = kNoNode;
      if (label == u"*") {
        next = nodes_[node].wildcard;
        if (next == kNoNode) {
          next = AddNode();
          nodes_[node].wildcard = next;
        }
      } else {
        auto child = nodes_[node].children.find(label);
        if (child == nodes_[node].children.end()) {
          next = AddNode();
          nodes_[node].children.emplace(label, next);
        } else {
          next = child->second;
        }
      }
      node = next;
      end = start;
    }
    nodes_[node].rules.push_back(index);
  }
}

PublicSuffixList::~PublicSuffixList() = default;

std::uint32_t PublicSuffixList::AddNode() {
  nodes_.emplace_back();
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

const PublicSuffixList& PublicSuffixList::Default() {
  static const PublicSuffixList list([] {
    std::vector<std::u16string> rules(tarnwick_core::kPublicSuffixRules,
                                      tarnwick_core::kPublicSuffixRules + tarnwick_core::kPublicSuffixRuleCount);
    return rules;
  }());
  return list;
}

void PublicSuffixList::LoadRulesForTld(std::u16string_view tld, std::vector<std::u16string>& rules) const {
  auto found = nodes_[0].children.find(tld);
  if (found == nodes_[0].children.end()) return;
  const auto& indices = nodes_[found->second].domainRules;
  rules.reserve(rules.size() + indices.size());
  for (std::uint32_t index : indices) rules.push_back(rules_[index]);
}

void PublicSuffixList::LoadRulesForHost(std::u16string_view host, std::vector<std::u16string>& rules) const {
  const std::size_t lastDot = host.rfind(u'.');
  if (lastDot == std::u16string_view::npos) return;
  LoadRulesForTld(host.substr(lastDot + 1), rules);
}

HostParts PublicSuffixList::SplitHost(std::u16string_view host) const {
  // A fully qualified name ends in one dot, which belongs to no label.
  const bool qualified = !host.empty() && host.back() == u'.';
  const std::u16string_view name = qualified ? host.substr(0, host.size() - 1) : host;
  // A leading dot or an empty label makes no host name.
  if (name.empty() || name.front() == u'.' || name.find(u"..") != std::u16string_view::npos) return {};
  // Most programs hand international names over in their ASCII form; the rules are in Unicode.
  const std::optional<std::u16string> decoded = DecodeAsciiLabels(name);
  HostParts parts = SplitHostName(decoded ? std::u16string_view(*decoded) : name);
  if (parts.rule.empty()) return {};
  if (decoded) parts = InHostsOwnForm(name, std::move(parts));
  if (qualified) parts.suffix += u'.';
  return parts;
}

HostParts PublicSuffixList::SplitHostName(std::u16string_view host) const {
  const std::u16string* best = BestRule(host);
  if (!best) return {};
  return MatchPublicSuffixRules(std::u16string(host), *best);
}

const std::u16string* PublicSuffixList::BestRule(std::u16string_view host) const {
  const std::size_t lastDot = host.rfind(u'.');
  if (lastDot == std::u16string_view::npos) return nullptr;
  auto domain = nodes_[0].children.find(host.substr(lastDot + 1));
  if (domain == nodes_[0].children.end()) return nullptr;

  // Every rule whose labels match the host's labels from the right. The lists are kept per
  // thread and reused: the address field asks on every keystroke.
  thread_local std::vector<std::uint32_t> matched, active, next;
  matched.clear();
  active.assign(1, domain->second);
  std::size_t end = lastDot + 1;
  for (;;) {
    for (std::uint32_t node : active) matched.insert(matched.end(), nodes_[node].rules.begin(), nodes_[node].rules.end());
    if (end == 0) break;
    --end;  // the '.'
    const std::size_t start = LabelStart(host, end);
    const std::u16string_view label = host.substr(start, end - start);
    next.clear();
    for (std::uint32_t node : active) {
      auto child = nodes_[node].children.find(label);
      if (child != nodes_[node].children.end()) next.push_back(child->second);
      if (nodes_[node].wildcard != kNoNode) next.push_back(nodes_[node].wildcard);
    }
    if (next.empty()) break;
    active.swap(next);
    end = start;
  }
  if (matched.empty()) return nullptr;

  // In the list's order, as if every rule of the domain were tried in turn.
  std::sort(matched.begin(), matched.end());
  const std::u16string* best = nullptr;
  std::ptrdiff_t bestDots = 0;
  for (std::uint32_t index : matched) {
    const std::u16string& rule = rules_[index];
    const std::ptrdiff_t dots = std::count(rule.begin(), rule.end(), u'.');
    if (!best || rule.front() == u'!' || dots > bestDots) {
      best = &rule;
      bestDots = dots;
    }
  }
  return best;
}

bool PublicSuffixList::Lookup(std::u16string_view host) const {
  // SplitHost's checks, without making the parts' texts: only whether a leading part is left.
  const std::u16string_view name = !host.empty() && host.back() == u'.' ? host.substr(0, host.size() - 1) : host;
  if (name.empty() || name.front() == u'.' || name.find(u"..") != std::u16string_view::npos) return false;
  const std::optional<std::u16string> decoded = DecodeAsciiLabels(name);
  const std::u16string_view ruleForm = decoded ? std::u16string_view(*decoded) : name;
  const std::u16string* best = BestRule(ruleForm);
  if (!best) return false;
  const std::optional<RuleMatch> match = MatchRule(ruleForm, *best);
  return match && match->leadingSize > 0;
}

HostParts MatchPublicSuffixRules(const std::u16string& host, const std::u16string& rule) {
  const std::optional<RuleMatch> match = MatchRule(host, rule);
  if (!match) return {};
  HostParts parts;
  parts.suffix = host.substr(match->suffixStart);
  parts.leading = host.substr(0, match->leadingSize);
  parts.rule = rule;
  return parts;
}

bool PublicSuffixLookup(const char16_t* host) {
  if (!host) return false;
  return PublicSuffixList::Default().Lookup(host);
}

HostParts SplitHostByPublicSuffix(const std::u16string& host) { return PublicSuffixList::Default().SplitHost(host); }

void LoadPublicSuffixRulesForHost(const std::u16string& host, std::vector<std::u16string>& rules) {
  PublicSuffixList::Default().LoadRulesForHost(host, rules);
}

void LoadPublicSuffixRulesForTld(const std::u16string& tld, std::vector<std::u16string>& rules) {
  PublicSuffixList::Default().LoadRulesForTld(tld, rules);
}
