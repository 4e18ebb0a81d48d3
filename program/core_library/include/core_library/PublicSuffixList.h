// Public Suffix List lookup: whether a host name has a registrable part under a public suffix.
// The compiled-in list (its ICANN section) is the default; a list can also be built from rules
// given at run time. A list is built once and is read-only afterwards, so lookups may run on
// any thread at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The result of matching a host against the rules: the rule that matched, the host text from
// the match point to the end (normally beginning with '.') and the host text before it. All
// three are empty when nothing matched.
struct HostParts {
  std::u16string rule;
  std::u16string suffix;
  std::u16string leading;
};

class PublicSuffixList {
 public:
  // Rules in the list's own syntax and order: lower-case labels separated by '.', a leading
  // "*." for any one label, a leading '!' for an exception.
  explicit PublicSuffixList(std::vector<std::u16string> rules);
  ~PublicSuffixList();
  PublicSuffixList(const PublicSuffixList&) = delete;
  PublicSuffixList& operator=(const PublicSuffixList&) = delete;

  // The list compiled into the program, built on first use.
  static const PublicSuffixList& Default();

  // Appends the rules of one top-level domain (exact, case-sensitive) in the list's order.
  void LoadRulesForTld(std::u16string_view tld, std::vector<std::u16string>& rules) const;
  // The same for the text after the host's last '.'; a host without '.' gets no rules.
  void LoadRulesForHost(std::u16string_view host, std::vector<std::u16string>& rules) const;
  // The best match among the rules of the host's top-level domain: an exception beats a
  // normal rule, then more labels win, then the earlier rule. Labels in their ASCII form
  // ("xn--") match the rules' Unicode labels and are answered as given; a trailing dot stays
  // on the suffix; a name with a leading dot or an empty label matches nothing.
  HostParts SplitHost(std::u16string_view host) const;
  // True when the host has a registrable part under a known suffix.
  bool Lookup(std::u16string_view host) const;

 private:
  struct Node;
  std::uint32_t AddNode();
  // SplitHost for a name without a trailing dot, in the rules' form.
  HostParts SplitHostName(std::u16string_view host) const;
  // The rule that decides such a name; null when no rule of its domain matches it.
  const std::u16string* BestRule(std::u16string_view host) const;

  std::vector<std::u16string> rules_;
  std::vector<Node> nodes_;
};

// The operations over the compiled-in list.
bool PublicSuffixLookup(const char16_t* host);
HostParts SplitHostByPublicSuffix(const std::u16string& host);
void LoadPublicSuffixRulesForHost(const std::u16string& host, std::vector<std::u16string>& rules);
void LoadPublicSuffixRulesForTld(const std::u16string& tld, std::vector<std::u16string>& rules);

// Matches one rule against a host label by label from the right ("*" matches any one label).
HostParts MatchPublicSuffixRules(const std::u16string& host, const std::u16string& rule);
