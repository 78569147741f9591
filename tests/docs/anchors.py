#!/usr/bin/env python3
"""Every in-page link (#anchor) of the project's Markdown files names a heading
of the page it points into, as GitHub makes anchors from headings."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
pages = [root / "README.md", *sorted((root / "docs").glob("*.md")), root / "NEWS.md"]


def anchors(page):
    names = set()
    for line in page.read_text().splitlines():
        m = re.match(r"#{1,6}\s+(.*)", line)
        if m:
            text = re.sub(r"[^\w\- ]", "", m.group(1).strip().lower())
            names.add(text.replace(" ", "-"))
    return names


bad = []
for page in pages:
    if not page.exists():
        continue
    text = page.read_text()
    # Code blocks are not links.
    text = re.sub(r"```.*?```", "", text, flags=re.S)
    for target, anchor in re.findall(r"\]\(([^)#\s]*)#([^)\s]+)\)", text):
        linked = (page.parent / target) if target else page
        if target.startswith("http") or not linked.exists():
            continue
        if anchor not in anchors(linked):
            bad.append(f"{page.relative_to(root)}: #{anchor} names no heading of {linked.relative_to(root)}")
print("\n".join(bad) if bad else f"anchors: all in-page links of {len(pages)} pages name a heading")
sys.exit(1 if bad else 0)
