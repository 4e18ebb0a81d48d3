#!/usr/bin/env python3
"""Packs a module archive ("<name>.yz", a zip) and writes its manifest ("<name>.ym").

    pack_module.py [--sign-with FILE ...] ARCHIVE MANIFEST ROOT [ROOT ...]

Every file under each ROOT goes into the archive under its path relative to that ROOT, with
"/" between the parts. The archive is the same byte for byte whenever the files are: entries
in sorted order, one fixed time stamp, fixed permissions, no owner fields and no extra fields.
The manifest is an XML element whose "signature" attribute is the archive's SHA-256 in
hexadecimal, so that a profile built from another archive is rebuilt once. Files given with
--sign-with (the language variants of the module) count in the signature too: a profile checks
the signature of the base module only, and must be rebuilt when a variant changes as well.

Each output is written to a temporary file and renamed into place, and left alone when its
contents would not change.
"""

import hashlib
import io
import os
import sys
import zipfile

# The earliest time a zip entry can hold; the same for every entry and every build.
FIXED_TIME = (1980, 1, 1, 0, 0, 0)
# A regular file readable by everyone, written by its owner (the zip's Unix mode field).
FILE_MODE = 0o100644 << 16


def collect(roots):
    entries = {}
    for root in roots:
        for folder, subfolders, files in os.walk(root):
            subfolders.sort()
            for name in files:
                if name.endswith(".tmp"):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                if relative in entries:
                    raise SystemExit("pack_module.py: %s is in two roots: %s and %s"
                                     % (relative, entries[relative], path))
                entries[relative] = path
    return entries


def build_archive(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for relative in sorted(entries):
            info = zipfile.ZipInfo(relative, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the mode field is read as one
            info.external_attr = FILE_MODE
            with open(entries[relative], "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
    return buffer.getvalue()


def write_if_changed(path, data):
    try:
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def main(argv):
    signed = []
    argv = list(argv)
    while len(argv) > 2 and argv[1] == "--sign-with":
        signed.append(argv[2])
        del argv[1:3]
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    archive_path, manifest_path, roots = argv[1], argv[2], argv[3:]
    entries = collect(roots)
    if not entries:
        raise SystemExit("pack_module.py: nothing to pack under " + " ".join(roots))
    data = build_archive(entries)
    digest = hashlib.sha256(data)
    for path in signed:
        with open(path, "rb") as variant:
            digest.update(hashlib.sha256(variant.read()).digest())
    name = os.path.splitext(os.path.basename(archive_path))[0]
    manifest = ('<?xml version="1.0" encoding="utf-8"?>\r\n'
                '<module name="%s" signature="%s"/>\r\n' % (name, digest.hexdigest()))
    write_if_changed(archive_path, data)
    write_if_changed(manifest_path, manifest.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
