#!/bin/bash
# The site's zip depends on the files alone: the same tree with other file
# times, another umask and another path gives the same bytes; members come
# sorted under the top folder, with the time SOURCE_DATE_EPOCH and their
# modes; an empty tree is refused.
#   tests/release/zip_tree.sh
set -u
zt=$(cd "$(dirname "$0")/../../scripts" && pwd)/zip-tree.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
make_tree() { # DIR UMASK MTIME
    (umask "$2"; mkdir -p "$1/sub/deeper" && printf 'b' >"$1/b.txt" && printf 'a' >"$1/a.js" &&
        printf 'c' >"$1/sub/deeper/c.data" && printf '#!/bin/sh\n' >"$1/run" && chmod +x "$1/run")
    find "$1" -exec touch -d "$3" {} +
}
make_tree "$work/one" 022 "2030-01-01 12:00"
make_tree "$work/other path/two" 077 "1999-05-05 01:00"
export SOURCE_DATE_EPOCH=1798761600 # 2027-01-01 00:00:00 UTC
python3 "$zt" "$work/one" site-1 "$work/a.zip" || fail "zip-tree failed"
TZ=Pacific/Kiritimati python3 "$zt" "$work/other path/two" site-1 "$work/b.zip" || fail "zip-tree failed (2)"
cmp "$work/a.zip" "$work/b.zip" || fail "two trees with the same files give different zips"
python3 - "$work/a.zip" <<'PY' || status=1
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = [i.filename for i in z.infolist()]
want = ["site-1/", "site-1/sub/", "site-1/sub/deeper/", "site-1/a.js", "site-1/b.txt", "site-1/run",
        "site-1/sub/deeper/c.data"]
if names != want:
    print("FAIL: members", names)
    sys.exit(1)
for i in z.infolist():
    if i.date_time != (2027, 1, 1, 0, 0, 0):
        print("FAIL: time of", i.filename, i.date_time)
        sys.exit(1)
modes = {i.filename: (i.external_attr >> 16) & 0o777 for i in z.infolist()}
if modes["site-1/run"] != 0o755 or modes["site-1/a.js"] != 0o644:
    print("FAIL: modes", modes)
    sys.exit(1)
if z.read("site-1/sub/deeper/c.data") != b"c" or z.testzip() is not None:
    print("FAIL: contents")
    sys.exit(1)
PY
mkdir "$work/empty"
if python3 "$zt" "$work/empty" x "$work/e.zip" 2>/dev/null; then fail "an empty tree was zipped"; fi
[ -e "$work/e.zip" ] && fail "a zip was left for an empty tree"
[ $status -eq 0 ] && echo "the zip depends on the files alone"
exit $status
