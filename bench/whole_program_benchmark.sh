#!/usr/bin/env bash
# The whole program on a private X server (Xvfb + openbox), measured from outside, in one run:
#   - start-up: exec to the mapped main window, beside a bare Qt window of the same size;
#   - a click on "HTML- list" until the "Links found:" caption changes on the screen, for a
#     one-link file (the click's own cost) and generated bookmark files of SIZE_MB (sparse:
#     100 http links spread evenly; dense: the first 100; nomatch: none), with the program's
#     peak memory before the click and after the load;
#   - grep -oi 'href="http://[^"]*' on the same sparse file (best of three).
#   bench/whole_program_benchmark.sh [BUILD_DIR]      (configure with -DPELMORAND_BENCH=ON)
#   SIZE_MB (default 200)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
tool="$build/bench/whole_program_load"
bare="$build/bench/bare_qt_window"
for t in "$tool" "$bare"; do
    [ -x "$t" ] || { echo "no $t: configure with -DPELMORAND_BENCH=ON and build" >&2; exit 1; }
done
size=${SIZE_MB:-200}

work=$(mktemp -d "${TMPDIR:-/tmp}/pelmorand-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

printf '<DL><p>\r\n<DT><A HREF="http://one.example.org/">One</A>\r\n</DL><p>\r\n' >"$work/one.html"
for kind in sparse dense nomatch; do
    bash "$repo/bench/make_bookmarks.sh" "$kind" "$size" "$work/$kind-$size.html"
done

echo "machine: $(nproc) cores, shared with other work; one run"
bash "$repo/scripts/with-x-session.sh" "$tool" "$bare" "$work/one.html" \
    "$work/sparse-$size.html" "$work/dense-$size.html" "$work/nomatch-$size.html" |
    tee "$work/out.txt"

best=""
for _ in 1 2 3; do
    start=$(date +%s.%N)
    # Into a file: grep that writes to /dev/null stops at its first match.
    grep -oi 'href="http://[^"]*' "$work/sparse-$size.html" >"$work/grep.out" || true
    t=$(awk -v a="$(date +%s.%N)" -v b="$start" 'BEGIN { print a - b }')
    if [[ -z "$best" ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
done
click_time() { awk -v f="$1" '$0 ~ f "$" && /click to caption/ { print $4 }' "$work/out.txt"; }
one=$(click_time one.html)
sparse=$(click_time "sparse-$size.html")
awk -v g="$best" -v o="$one" -v s="$sparse" 'BEGIN {
    printf "grep on the sparse file: %.3f s; program on it less the one-link click: %.3f s (ratio %.2f)\n",
        g, s - o, (s - o) / g }'
