// The link list loader on in-memory lists: reading items, the HTML stage when it stops at link
// 100 early (a bookmark file) and when it has to scan every byte (no http link at all).
#include <benchmark/benchmark.h>

#include <string>

#include "links/link_list.h"

namespace {

std::string bookmark_file(size_t bytes, const char* scheme) {
    std::string out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n";
    for (int i = 0; out.size() < bytes; ++i) {
        if (i % 50 == 0)
            out += "    <DT><H3 ADD_DATE=\"1700000000\">Folder " + std::to_string(i) + "</H3>\n";
        out += "        <DT><A HREF=\"" + std::string(scheme) + "www.site" + std::to_string(i) +
               ".example.com/path/page" + std::to_string(i) +
               ".html\" ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\">Site, number " +
               std::to_string(i) + "</A>\n";
    }
    return out;
}

void BM_ReadItems(benchmark::State& state) {
    const std::string file = bookmark_file(static_cast<size_t>(state.range(0)), "http://");
    for (auto _ : state) {
        pelmorand::ItemReader reader(file);
        size_t total = 0;
        while (!reader.at_end()) total += reader.read_text().size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadItems)->Arg(1 << 20);

void BM_HtmlStageStopsAtLink100(benchmark::State& state) {
    const std::string file = bookmark_file(static_cast<size_t>(state.range(0)), "http://");
    pelmorand::LinkTable links;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pelmorand::parse_link_list(file, {false, true}, links));
    }
}
BENCHMARK(BM_HtmlStageStopsAtLink100)->Arg(1 << 20)->Arg(16 << 20);

void BM_HtmlStageScansEverything(benchmark::State& state) {
    const std::string file = bookmark_file(static_cast<size_t>(state.range(0)), "https://");
    pelmorand::LinkTable links;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pelmorand::parse_link_list(file, {false, true}, links));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_HtmlStageScansEverything)->Arg(1 << 20);

}  // namespace
