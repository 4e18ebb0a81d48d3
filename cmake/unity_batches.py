#!/usr/bin/env python3
"""Writes the batches of one target's unity build and prints their paths, ';'-separated.
  unity_batches.py SOURCE-ROOT OUTPUT-FOLDER BATCH-SIZE MEMBER...
A member is a unit's path under SOURCE-ROOT. Units that declare the same name at file level
(the helpers, types and constants of their anonymous namespaces) go into different batches,
each unit into the first batch with room that declares none of its names, so that the units
of a batch still compile together when a new unit brings a common name; the macros a unit
defines end with it. The scan reads declarations that start a line, as our code
writes them; a clash it does not see (with a system header's macro, say) is the CMake file's
tarnwick_unity_alone. A batch file is written only when its text changes, so that an
unchanged batch does not compile again."""
import os
import re
import sys

DECLARATION = re.compile(
    r"^(?:template\s*<.*>\s*)?(?:(?:static|inline|constexpr|constinit|const|thread_local|extern|volatile|"
    r"unsigned|signed|struct|class|union|enum)\s+)*"
    r"(?:[A-Za-z_][\w:<>,\s*&]*?[\s*&]+)?(?<![:\w])([A-Za-z_]\w*)\s*(?:\(|=|\[|\{|;|:(?!:)|$)")
TYPE = re.compile(r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[\w+\]\]\s+)?"
                  r"(?:[A-Z][A-Z0-9_]*\s+(?=[A-Za-z_]))?([A-Za-z_]\w*)")
# A declaration without a definition names nothing that can be defined twice.
FORWARD = re.compile(r"^(?:struct|class|union|enum(?:\s+class)?)\s+\w+\s*;")
ALIAS = re.compile(r"^using\s+([A-Za-z_]\w*)\s*=")
MACRO = re.compile(r"^#\s*define\s+([A-Za-z_]\w*)")
SKIPPED = re.compile(r"^(?:namespace|using\s+namespace|extern\s+\"C\"\s*\{)\b")
# Words that start a line without declaring a name of the file.
NOT_NAMES = {"return", "namespace", "using", "operator", "if", "for", "while", "switch", "case", "default",
             "public", "private", "protected", "else", "do", "main", "TEST", "TEST_F", "TEST_P", "TYPED_TEST",
             "INSTANTIATE_TEST_SUITE_P", "TYPED_TEST_SUITE", "MOCK_METHOD", "friend", "typedef", "extern",
             "template", "static_assert", "decltype", "noexcept", "override", "final", "delete", "sizeof",
             "alignas", "const", "void", "int", "bool", "char", "auto", "struct", "class", "enum", "union"}


def file_names(path):
    """The names a unit declares at file level, and the macros it defines."""
    names, macros = set(), []
    in_comment = False
    with open(path, encoding="utf-8", errors="replace") as source:
        for line in source:
            if in_comment:
                if "*/" in line:
                    in_comment = False
                continue
            if line.startswith("/*") and "*/" not in line:
                in_comment = True
                continue
            if not line or line[0] in " \t}/\n\r)" or SKIPPED.match(line) or FORWARD.match(line):
                continue
            for pattern in (MACRO, ALIAS, TYPE, DECLARATION):
                match = pattern.match(line)
                if match:
                    if pattern is MACRO:
                        macros.append(match.group(1))
                    elif match.group(1) not in NOT_NAMES and not (pattern is DECLARATION and MACRO_CALL.match(match.group(1))):
                        names.add(match.group(1))
                    break
    return names, macros


# A line that starts with an upper-case name and a parenthesis calls a macro (YYX_IMPLEMENT_...).
MACRO_CALL = re.compile(r"^[A-Z][A-Z0-9_]*$")
INCLUDE = re.compile(r'^#\s*include\s+"([^"]+)"')


def header_index(root):
    """Our headers by their path under the checkout, build folders left out."""
    headers = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [name for name in subfolders
                         if not name.startswith((".", "build")) and
                         not os.path.exists(os.path.join(folder, name, "CMakeCache.txt"))]
        headers.extend(os.path.join(folder, name) for name in files if name.endswith(".h"))
    return headers


def header_names(index, member_path, cache):
    """The names of the headers of our own that a unit includes by a quoted path (found by the
    path's tail, as any folder of includes may hold it): a helper of a header meets a unit's own
    as surely as another unit's does, through a using-directive too. Names that two units both
    see are no clash."""
    names = {}  # name -> the headers that declare it
    with open(member_path, encoding="utf-8", errors="replace") as source:
        includes = [match.group(1) for match in map(INCLUDE.match, source) if match]
    for include in includes:
        tail = os.sep + os.path.normpath(include)
        for header in index:
            if header.endswith(tail):
                if header not in cache:
                    cache[header] = file_names(header)[0]
                for name in cache[header]:
                    names.setdefault(name, set()).add(header)
    return names


def clash(names, seen, batch):
    """Whether a unit meets a batch: a name of its own that the batch declares or sees, a name
    of the batch's own that it sees, or a name that it and the batch each see in a header the
    other does not include (two helpers of the same name, both reached through using-directives)."""
    if names & (batch["names"] | batch["seen"].keys()) or seen.keys() & batch["names"]:
        return True
    return any(seen[name] - batch["seen"][name] and batch["seen"][name] - seen[name]
               for name in seen.keys() & batch["seen"].keys())


def main():
    root, folder, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    members = sys.argv[4:]
    batches = []
    unit_macros = {}
    index, cache = header_index(root), {}
    for member in members:
        names, unit_macros[member] = file_names(os.path.join(root, member))
        seen = header_names(index, os.path.join(root, member), cache)
        # A name that its own header declares (Foo.h, for Foo.cpp or FooParts.cpp) is a declared
        # function's definition, not a helper.
        stem = os.path.splitext(os.path.basename(member))[0]
        names -= {name for name, headers in seen.items()
                  if any(stem.startswith(os.path.splitext(os.path.basename(header))[0]) for header in headers)}
        for batch in batches:
            if len(batch["members"]) < size and not clash(names, seen, batch):
                break
        else:
            batch = {"members": [], "names": set(), "seen": {}}
            batches.append(batch)
        batch["members"].append(member)
        batch["names"] |= names
        for name, headers in seen.items():
            batch["seen"].setdefault(name, set()).update(headers)
    os.makedirs(folder, exist_ok=True)
    paths = []
    # Batches left from a layout with more of them would only confuse a reader of the folder.
    for stale in os.listdir(folder):
        match = re.fullmatch(r"batch_(\d+)\.cpp", stale)
        if match and int(match.group(1)) >= len(batches):
            os.remove(os.path.join(folder, stale))
    for index, batch_members in enumerate(batch["members"] for batch in batches):
        path = os.path.join(folder, f"batch_{index}.cpp")
        # A unit's own macros end with it, as they would at the end of a unit of its own; one that a
        # header defined before it (the same way) is the header's again after it.
        text = "".join("".join(f'#pragma push_macro("{macro}")\n' for macro in unit_macros[member]) +
                       f'#include "{member}"\n' +
                       "".join(f'#pragma pop_macro("{macro}")\n' for macro in unit_macros[member])
                       for member in batch_members)
        try:
            with open(path, encoding="utf-8") as old:
                unchanged = old.read() == text
        except OSError:
            unchanged = False
        if not unchanged:
            with open(path, "w", encoding="utf-8") as new:
                new.write(text)
        paths.append(path)
    sys.stdout.write(";".join(paths))


main()
