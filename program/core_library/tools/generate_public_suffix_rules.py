#!/usr/bin/env python3
"""Writes the ICANN section of a Public Suffix List file as a C++ table of UTF-16 rules.

The private section (names that companies hand out below their own domains) is left out on
purpose: the address field asks whether a typed text ends in a public suffix of the domain
name system itself.

usage: generate_public_suffix_rules.py LIST_FILE OUTPUT_CPP
"""
import sys

BEGIN = "// ===BEGIN ICANN DOMAINS==="
END = "// ===END ICANN DOMAINS==="


def icann_rules(text):
    rules = []
    inside = False
    for line in text.splitlines():
        line = line.strip()
        if line == BEGIN:
            inside = True
            continue
        if line == END:
            break
        if not inside or not line or line.startswith("//"):
            continue
        # A rule is read up to the first white space.
        rules.append(line.split()[0])
    if not inside:
        raise SystemExit("no ICANN section in the list")
    return rules


def cpp_literal(rule):
    out = []
    for ch in rule:
        code = ord(ch)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code <= 0xFFFF:
            out.append("\\u%04x" % code)
        else:
            out.append("\\U%08x" % code)
    return 'u"' + "".join(out) + '"'


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        rules = icann_rules(f.read())
    lines = [
        "// Generated from the ICANN section of the Public Suffix List; do not edit.",
        '#include "PublicSuffixRules.h"',
        "",
        "namespace tarnwick_core {",
        "",
        "const char16_t* const kPublicSuffixRules[] = {",
    ]
    lines += ["    %s," % cpp_literal(rule) for rule in rules]
    lines += [
        "};",
        "",
        "const std::size_t kPublicSuffixRuleCount = sizeof(kPublicSuffixRules) / sizeof(kPublicSuffixRules[0]);",
        "",
        "}  // namespace tarnwick_core",
        "",
    ]
    with open(sys.argv[2], "w", encoding="ascii") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
