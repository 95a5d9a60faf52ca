// The link list loader: reading items and the HTML stage on bookmark-style lists in memory, and,
// when PELMORAND_BENCH_LISTS names a folder, the whole load of each list file in it, streamed
// from the file as the program does (bench/link_loader_vs_grep.sh makes such files).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "links/link_list.h"
#include "platform/file_io.h"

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
        pelmorand::BytesInMemory bytes(file);
        pelmorand::ItemReader reader(bytes);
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
        pelmorand::BytesInMemory bytes(file);
        pelmorand::ItemReader reader(bytes);  // through the buffer, as a file is read
        benchmark::DoNotOptimize(pelmorand::read_link_list(reader, {false, true}, links));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_HtmlStageScansEverything)->Arg(1 << 20);

// The load of a list file as the program does it; bytes per second counts the bytes the load
// read (a load that stops at link 100 reads less than the file).
void load_file(benchmark::State& state, const std::string& path) {
    pelmorand::LinkTable links;
    uint64_t read = 0;
    int count = 0;
    for (auto _ : state) {
        std::optional<pelmorand::ReadableFile> file = pelmorand::ReadableFile::open(path);
        if (!file) {
            state.SkipWithError("cannot open the list");
            return;
        }
        pelmorand::ItemReader reader(*file);
        count = pelmorand::read_link_list(reader, {false, true}, links);
        read += reader.position();
    }
    state.SetBytesProcessed(static_cast<int64_t>(read));
    state.counters["links"] = count;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* folder = std::getenv("PELMORAND_BENCH_LISTS")) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".html") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            benchmark::RegisterBenchmark(("BM_LoadHtmlList/" + file.filename().string()).c_str(),
                                         load_file, file.string())
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
