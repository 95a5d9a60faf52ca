#!/usr/bin/env bash
# Times the link list loader against grep on generated bookmark-style HTML files, in one run.
#
#   bench/link_loader_vs_grep.sh [BUILD_DIR]          (default: build; configure it with
#                                                      -DPELMORAND_BENCH=ON and build first)
#   SIZES_MB="50 200"                                 file sizes to make
#
# Three files of each size are made in a temporary folder (removed at the end), one line a
# bookmark with a 300-byte base64 icon, as browsers export them:
#   sparse   100 http:// links spread evenly among https:// ones: the loader reads to the last
#   nomatch  https:// only: the loader and grep both scan every byte
#   dense    the first 100 links are http://, in the first kilobytes: the loader stops there
# For each file: the loader alone (link_loader_time: best wall-clock time of three, and the peak
# memory the load added to the process), grep -oi 'href="http://[^"]*' (best of three, in the
# current locale and in the C locale), and Google Benchmark's bytes per second for the same load
# (link_loader_bench, BM_LoadHtmlList). The files are in the page cache once written.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
loader="$build/bench/link_loader_time"
bench="$build/bench/link_loader_bench"
for tool in "$loader" "$bench"; do
    [ -x "$tool" ] || { echo "no $tool: configure with -DPELMORAND_BENCH=ON and build" >&2; exit 1; }
done
sizes=${SIZES_MB:-50 200}

work=$(mktemp -d "${TMPDIR:-/tmp}/pelmorand-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

generate() { bash "$repo/bench/make_bookmarks.sh" "$@"; }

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
run_grep() { grep -oi 'href="http://[^"]*' "$1" >"$work/grep.out" || true; }
run_grep_c() { LC_ALL=C grep -oi 'href="http://[^"]*' "$1" >"$work/grep.out" || true; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
echo "locale: LC_ALL=${LC_ALL:-} LANG=${LANG:-} (charmap $(locale charmap 2>/dev/null || echo ?))"
printf '\n%-16s %6s %9s %9s %6s %9s %6s %10s %8s\n' file MB loader_s grep_s ratio grep_C_s ratio \
    load_MiB/s +peak_MiB
for size in $sizes; do
    for kind in sparse nomatch dense; do
        generate "$kind" "$size" "$work/$kind-$size.html"
    done
    for kind in sparse nomatch dense; do
        file="$work/$kind-$size.html"
        said=$("$loader" "$file" html)
        links=$(sed -E 's/.*links=([0-9]+).*/\1/' <<<"$said")
        added=$(awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
                     END { printf "%.1f", (v["peak_kib_after"] - v["peak_kib_before"]) / 1024 }' <<<"$said")
        t_loader=$(best_of_3 "$loader" "$file" html)
        t_grep=$(best_of_3 run_grep "$file")
        matches=$(wc -l <"$work/grep.out")
        t_grep_c=$(best_of_3 run_grep_c "$file")
        rate=$(PELMORAND_BENCH_LISTS="$work" "$bench" --benchmark_filter="BM_LoadHtmlList/$kind-$size.html" \
                   --benchmark_format=csv 2>/dev/null |
               awk -F, '/BM_LoadHtmlList/ { printf "%.0f", $6 / 1048576 }')
        printf '%-16s %6s %9s %9s %6s %9s %6s %10s %8s   (links %s, grep matches %s)\n' \
            "$kind-$size" "$size" "$t_loader" "$t_grep" "$(ratio "$t_loader" "$t_grep")" \
            "$t_grep_c" "$(ratio "$t_loader" "$t_grep_c")" "$rate" "$added" "$links" "$matches"
    done
    rm -f "$work"/*.html
done
