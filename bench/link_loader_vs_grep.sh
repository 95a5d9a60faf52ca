#!/usr/bin/env bash
# Times the link list loader against grep on a 50 MB bookmark-style HTML file, in one run.
#
#   bench/link_loader_vs_grep.sh [path/to/link_loader_time]
#
# Without an argument it builds link_loader_time (Release) in build-bench-links beside the
# sources. Two files are generated in a temporary folder that is removed at the end:
#   bookmarks-http.html   links written as http://, as a browser's export holds them: the
#                         loader's HTML stage stops at link 100, grep lists every match;
#   bookmarks-https.html  the same with https:// only: no match, both have to scan every byte.
# Each command runs three times; the best wall-clock time counts (the file is in the page cache
# after it is written). Printed: both times and loader/grep, and grep once more in the C locale.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${SIZE_MB:-50}

loader=${1:-}
if [[ -z "$loader" ]]; then
    build="$repo/build-bench-links"
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORAND_GUI=OFF \
        -DPELMORAND_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" -j2 --target link_loader_time >/dev/null
    loader="$build/bench/link_loader_time"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/pelmorand-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

generate() {  # scheme file
    awk -v scheme="$1" -v limit=$((size_mb * 1024 * 1024)) 'BEGIN {
        print "<!DOCTYPE NETSCAPE-Bookmark-file-1>"
        print "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">"
        print "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>"
        bytes = 0
        for (i = 0; bytes < limit; i++) {
            if (i % 50 == 0) {
                line = sprintf("    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\">Folder %d</H3>\n    <DL><p>", i / 50)
                print line; bytes += length(line) + 1
            }
            line = sprintf("        <DT><A HREF=\"%swww.site%d.example.com/path/to/page%d.html?ref=bm\" ADD_DATE=\"%d\" LAST_MODIFIED=\"%d\">Site %d, a page about things</A>", scheme, i, i, 1700000000 + i, 1700000100 + i, i)
            print line; bytes += length(line) + 1
            if (i % 50 == 49) { print "    </DL><p>"; bytes += 12 }
        }
        print "</DL><p>"
    }' > "$2"
}

now() { date +%s.%N; }

best_of_3() {  # command…; prints the best wall-clock seconds
    local best="" start end t
    for _ in 1 2 3; do
        start=$(now)
        "$@" >/dev/null
        end=$(now)
        t=$(awk -v a="$end" -v b="$start" 'BEGIN { print a - b }')
        if [[ -z "$best" ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then
            best=$t
        fi
    done
    printf '%.4f' "$best"
}

run_grep() { grep -oi 'href="http://[^"]*' "$1" > "$work/grep.out" || true; }
# The same in the C locale, where grep need not decode UTF-8; shown for reference.
run_grep_c() { LC_ALL=C grep -oi 'href="http://[^"]*' "$1" > "$work/grep.out" || true; }

echo "locale: LC_ALL=${LC_ALL:-} LANG=${LANG:-} (charmap $(locale charmap 2>/dev/null || echo ?))"
for scheme in http:// https://; do
    name="bookmarks-${scheme%://}.html"
    file="$work/$name"
    generate "$scheme" "$file"
    bytes=$(stat -c %s "$file")
    echo
    echo "== $name: $bytes bytes"
    echo "loader says: $("$loader" "$file" html)"
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -f 'loader peak memory: %M KB' "$loader" "$file" html 2>&1 >/dev/null
    fi
    t_loader=$(best_of_3 "$loader" "$file" html)
    t_grep=$(best_of_3 run_grep "$file")
    echo "grep matches: $(wc -l < "$work/grep.out")"
    t_grep_c=$(best_of_3 run_grep_c "$file")
    ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
    printf 'loader           %8.4f s\n' "$t_loader"
    printf 'grep             %8.4f s   ratio loader/grep %.3f\n' "$t_grep" "$(ratio "$t_loader" "$t_grep")"
    printf 'grep, LC_ALL=C   %8.4f s   ratio loader/grep %.3f\n' "$t_grep_c" \
        "$(ratio "$t_loader" "$t_grep_c")"
done
