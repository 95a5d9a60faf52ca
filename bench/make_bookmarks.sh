#!/usr/bin/env bash
# Writes a generated bookmark file of about SIZE_MB megabytes, one bookmark a line with a
# 300-byte base64 icon, as browsers export them:
#   make_bookmarks.sh sparse|nomatch|dense|one SIZE_MB FILE
#   sparse   100 http:// links spread evenly among https:// ones (the 100th near the end)
#   nomatch  https:// only
#   dense    the first 100 links are http://, the rest https://
#   one      one http:// link, first, the rest https://
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 sparse|nomatch|dense|one SIZE_MB FILE" >&2; exit 2; }
awk -v kind="$1" -v limit=$(($2 * 1024 * 1024)) 'BEGIN {
    srand(13)
    b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    icon = ""
    for (k = 0; k < 300; k++) icon = icon substr(b64, int(rand() * 64) + 1, 1)
    head = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>"
    print head
    fmt = "        <DT><A HREF=\"%swww.site%08d.example.com/path/to/page.html\" ADD_DATE=\"1700000000\" ICON=\"data:image/png;base64,%s\">Site %08d</A>"
    line_bytes = length(sprintf(fmt, "https://", 0, icon, 0)) + 1
    lines = int((limit - length(head)) / line_bytes)
    step = int(lines / 100)
    for (i = 0; i < lines; i++) {
        http = 0
        if (kind == "sparse") http = (i % step == step - 1 && i < 100 * step)
        if (kind == "dense") http = (i < 100)
        if (kind == "one") http = (i == 0)
        printf fmt "\n", (http ? "http://" : "https://"), i, icon, i
    }
    print "</DL><p>"
}' >"$3"
