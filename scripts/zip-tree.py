#!/usr/bin/env python3
"""Zips a directory tree the same way every time.

    zip-tree.py DIR TOP OUT.zip

Members are DIR's files under the folder TOP/, in sorted order, each with the
time SOURCE_DATE_EPOCH (UTC, clamped to zip's 1980 floor), mode 644 (755 for
executables) and no owner, so one tree always gives one zip, byte for byte.
The zip is written beside OUT.zip and renamed when complete."""
import os
import sys
import time
import zipfile


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: zip-tree.py DIR TOP OUT.zip")
    tree, top, out = sys.argv[1:]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    files = []
    for base, dirs, names in os.walk(tree):
        dirs.sort()
        for n in names:
            path = os.path.join(base, n)
            files.append(os.path.relpath(path, tree))
    if not files:
        sys.exit("zip-tree.py: %s holds no files" % tree)
    files.sort()
    part = out + ".part"
    with zipfile.ZipFile(part, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        folders = {top}
        for f in files:
            d = os.path.dirname(f)
            while d:
                folders.add(top + "/" + d)
                d = os.path.dirname(d)
        folders = sorted(folders)
        for d in folders:
            info = zipfile.ZipInfo(d + "/", stamp)
            info.external_attr = (0o40755 << 16) | 0x10
            info.create_system = 3
            z.writestr(info, b"")
        for f in files:
            path = os.path.join(tree, f)
            info = zipfile.ZipInfo(top + "/" + f, stamp)
            mode = 0o755 if os.access(path, os.X_OK) else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.create_system = 3
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as fh:
                z.writestr(info, fh.read(), compresslevel=9)
    os.replace(part, out)


if __name__ == "__main__":
    main()
