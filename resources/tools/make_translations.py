#!/usr/bin/env python3
"""Writes the translation table of every language of a text list.

    make_translations.py TEXTS.json OUTPUT_FOLDER

TEXTS.json names its languages and maps each Japanese source text (without the decoration the
translator strips) to its translations by language id. For every language L the table goes to
OUTPUT_FOLDER/L/default/translate/base.mp: a msgpack map from source text to translation, UTF-8
strings, keys in sorted order so that the bytes only change with the texts. A language that
lacks a text takes the English (1033) one; a text without any translation is left out, so the
source text shows. Each file is written to a temporary file and renamed into place, and left
alone when its bytes would not change.
"""

import json
import os
import struct
import sys

from pack_module import write_if_changed

FALLBACK = "1033"


def pack_string(text):
    data = text.encode("utf-8")
    n = len(data)
    if n < 32:
        return bytes([0xA0 | n]) + data
    if n < 0x100:
        return b"\xd9" + bytes([n]) + data
    if n < 0x10000:
        return b"\xda" + struct.pack(">H", n) + data
    return b"\xdb" + struct.pack(">I", n) + data


def pack_map(pairs):
    n = len(pairs)
    if n < 16:
        head = bytes([0x80 | n])
    elif n < 0x10000:
        head = b"\xde" + struct.pack(">H", n)
    else:
        head = b"\xdf" + struct.pack(">I", n)
    return head + b"".join(pack_string(k) + pack_string(v) for k, v in pairs)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as source:
        document = json.load(source)
    texts = document["texts"]
    for language in document["languages"]:
        pairs = []
        for key in sorted(texts):
            translations = texts[key]
            if language == "1041":
                value = translations.get(language, key)  # the source texts are Japanese
            else:
                value = translations.get(language, translations.get(FALLBACK))
            if value is not None:
                pairs.append((key, value))
        write_if_changed(os.path.join(argv[2], language, "default", "translate", "base.mp"), pack_map(pairs))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
