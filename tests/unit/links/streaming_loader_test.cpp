// The streaming loader against the loader that read the whole file into memory first (kept in
// tests/support as the reference): identical items, links and counts for every list kind and
// for buffers so small that items, quotes, line ends and attributes fall across two fills. The
// inputs are the fuzzers' seeds and corpus, the shipped lists, hand-made cases and random files
// built from the characters that matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "links/link_list.h"
#include "links/read_item.h"
#include "tests/support/reference_link_list.h"

namespace pelmorand {
namespace {

namespace fs = std::filesystem;

constexpr ListStages kKinds[] = {{true, false}, {false, true}, {true, true}};
constexpr size_t kBufferSizes[] = {2, 3, 4, 5, 7, 13, 14, 16, 64, 100, 4096};

struct Input {
    std::string name;
    std::string bytes;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void add_folder(std::vector<Input>& inputs, const fs::path& folder, size_t max_files) {
    if (!fs::is_directory(folder)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (files.size() > max_files) files.resize(max_files);
    for (const fs::path& file : files) inputs.push_back({file.string(), read_file(file)});
}

// Random files of the characters the reader and the scan act on, with attributes and URLs.
std::string random_list(std::mt19937& rng, size_t length) {
    static const std::vector<std::string> pieces = {",",
                                                    "\r\n",
                                                    "\r",
                                                    "\n",
                                                    " ",
                                                    "\t",
                                                    "   ",
                                                    "\"",
                                                    "\"\"",
                                                    "href=\"http://",
                                                    "HREF=\"HTTP://",
                                                    "href=\"https://",
                                                    "h",
                                                    ":",
                                                    "a",
                                                    "Xyz",
                                                    "http://site.example.org/page",
                                                    "\xc3\x84",
                                                    "'",
                                                    std::string(40, ' '),
                                                    "\"quoted, item\"",
                                                    "ab"};
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string out;
    while (out.size() < length) out += pieces[pick(rng)];
    return out;
}

std::vector<Input> inputs() {
    std::vector<Input> all;
    const fs::path repo = PELMORAND_SOURCE_DIR;
    add_folder(all, repo / "fuzz/seeds/fuzz_links_parse", 1000);
    add_folder(all, repo / "fuzz/seeds/fuzz_links_read_item", 1000);
    // The corpora a fuzzing run of the test command left behind, when there are any.
    add_folder(all, repo / "build-fuzz/corpus/fuzz_links_parse", 400);
    add_folder(all, repo / "build-fuzz/corpus/fuzz_links_stream", 400);
    all.push_back({"defaultlinks.txt", read_file(repo / "resources/defaultlinks.txt")});
    all.push_back({"ger.tut", read_file(repo / "resources/ger.tut")});

    const std::vector<std::string> made = {
        "",
        " ",
        "\"",
        "a,\r\n",
        "a,   \r\n\r\nb",
        "\"ab\"\"\r\n",
        "x" + std::string(5000, ' ') + "y,z",
        "x" + std::string(5000, '\t') + "\r\nnext item",
        "\"q\"" + std::string(300, ' ') + "tail" + std::string(300, ' '),
        std::string(200, ' ') + "href=\"http://a.org/\"" + std::string(200, ' '),
        "http://a.org/\r\nab\r\n<a href=\"http://b.org/\">",
        "<a href=\"http://a.org/" + std::string(150, 'p') + "\">x</a>",
    };
    for (size_t i = 0; i < made.size(); ++i) all.push_back({"made " + std::to_string(i), made[i]});

    std::mt19937 rng(13);
    for (int i = 0; i < 300; ++i) {
        all.push_back({"random " + std::to_string(i), random_list(rng, 1 + i * 7)});
    }
    std::string anchors;
    for (int i = 0; i < 130; ++i) {
        anchors += "<DT><A HREF=\"http://site" + std::to_string(i) + ".example.org/\">S</A>\r\n";
    }
    all.push_back({"130 anchors", anchors});
    return all;
}

// What a reader gives, item by item: texts, or numbers where `pattern` asks for them.
template <typename Reader>
std::vector<std::string> items_of(Reader& reader, uint8_t pattern) {
    std::vector<std::string> items;
    while (!reader.at_end() && items.size() < 100000) {
        if ((pattern >> (items.size() % 8)) & 1) {
            const auto value = reader.read_number();
            std::string item = "#";
            item += value ? std::to_string(*value) : "none";
            items.push_back(std::move(item));
        } else {
            items.push_back(reader.read_text());
        }
    }
    return items;
}

struct Loaded {
    int count = 0;
    LinkTable links;
    bool operator==(const Loaded&) const = default;
};

void PrintTo(const Loaded& loaded, std::ostream* out) {
    *out << loaded.count << " links";
    for (int i = 1; i <= loaded.count; ++i) *out << " [" << loaded.links[i] << "]";
}

TEST(StreamingLoader, GivesTheLinksOfTheWholeFileLoader) {
    const std::vector<Input> all = inputs();
    ASSERT_GT(all.size(), 300u);
    for (const Input& input : all) {
        for (const ListStages kind : kKinds) {
            Loaded expected;
            expected.count = reference::parse_link_list(input.bytes, kind, expected.links);

            Loaded in_memory;
            in_memory.count = parse_link_list(input.bytes, kind, in_memory.links);
            EXPECT_EQ(in_memory, expected) << input.name << ", in memory";

            for (const size_t buffer : kBufferSizes) {
                BytesInMemory source(input.bytes);
                ItemReader reader(source, buffer);
                Loaded streamed;
                streamed.count = read_link_list(reader, kind, streamed.links);
                EXPECT_EQ(streamed, expected)
                    << input.name << ", buffer " << buffer << ", stages " << kind.text << kind.html;
            }
        }
    }
}

TEST(StreamingLoader, ReadsTheItemsOfTheWholeFileReader) {
    for (const Input& input : inputs()) {
        for (const uint8_t pattern : {0x00, 0x5a, 0xff}) {
            reference::ItemReader whole(input.bytes);
            const std::vector<std::string> expected = items_of(whole, pattern);
            for (const size_t buffer : kBufferSizes) {
                BytesInMemory source(input.bytes);
                ItemReader reader(source, buffer);
                EXPECT_EQ(items_of(reader, pattern), expected)
                    << input.name << ", buffer " << buffer << ", pattern " << int(pattern);
            }
        }
    }
}

// A source whose bytes change after a number of reads, as a file written by another program
// while the list loads.
class ChangingSource final : public ByteSource {
public:
    ChangingSource(std::string before, std::string after, int reads_before)
        : before_(std::move(before)), after_(std::move(after)), reads_left_(reads_before) {}
    size_t read_at(uint64_t offset, char* out, size_t size) override {
        const std::string& now = reads_left_-- > 0 ? before_ : after_;
        BytesInMemory bytes(now);
        return bytes.read_at(offset, out, size);
    }

private:
    std::string before_;
    std::string after_;
    int reads_left_;
};

TEST(StreamingLoader, AFileThatShrinksOrGrowsWhileReadGivesTheLinksReadSoFar) {
    std::string anchors;
    for (int i = 1; i <= 60; ++i) {
        anchors += "<A HREF=\"http://site" + std::to_string(i) + ".example.org/\">\r\n";
    }
    std::string lines;
    for (int i = 1; i <= 60; ++i) lines += "http://line" + std::to_string(i) + ".example.org/\r\n";
    const std::string file = lines + "\r\n" + anchors;

    LinkTable whole;
    const int whole_count = reference::parse_link_list(file, {true, true}, whole);
    ASSERT_EQ(whole_count, 100);

    for (const size_t cut : {size_t{0}, size_t{1}, size_t{100}, file.size() / 2, file.size() - 3}) {
        for (const int reads : {0, 1, 3, 20}) {
            // Shrinks to its first `cut` bytes.
            ChangingSource shrinking(file, file.substr(0, cut), reads);
            ItemReader reader(shrinking, 64);
            LinkTable links;
            const int n = read_link_list(reader, {true, true}, links);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, whole_count);
            // Every link but the last one read (which the cut may shorten) is the whole file's.
            for (int i = 1; i < n; ++i) EXPECT_EQ(links[i], whole[i]) << "cut " << cut;

            // Grows: the first bytes stay, more follow.
            ChangingSource growing(file.substr(0, cut), file + anchors + anchors, reads);
            ItemReader more(growing, 64);
            LinkTable grown;
            const int m = read_link_list(more, {true, true}, grown);
            ASSERT_GE(m, 0);
            ASSERT_LE(m, 100);
        }
    }
}

// Runs of blanks longer than the buffer (looked past, not held), one line of many megabytes and
// a text link longer than what is kept.
TEST(StreamingLoader, HugeItemsAndBlankRunsLongerThanTheBufferReadAsInTheWholeFile) {
    const std::string inner(20000, ' ');
    const std::string text_list = "http://a.org/x" + inner + "y\r\nhttp://b.org/" + inner + "\r\n" +
                                  std::string(5 << 20, 'z') + "\r\nlast.example.org\r\n";
    BytesInMemory text_source(text_list);
    ItemReader text_reader(text_source, 4096);
    LinkTable links;
    ASSERT_EQ(read_link_list(text_reader, {true, false}, links), 4);
    EXPECT_EQ(links[1], "http://a.org/x" + inner + "y");
    EXPECT_EQ(links[2], "http://b.org/");
    EXPECT_EQ(links[3], std::string(64 * 1024, 'z'));  // kept up to 64 KiB
    EXPECT_EQ(links[4], "last.example.org");

    const std::string blanks(3 << 20, ' ');
    const std::string html = "<a href=\"http://a.org/\">" + blanks + "x" + blanks + "\r\n" +
                             "<a href=\"http://b.org/" + blanks + "c\">" + blanks;
    LinkTable expected;
    const int expected_count = reference::parse_link_list(html, {false, true}, expected);
    ASSERT_EQ(expected_count, 2);
    BytesInMemory html_source(html);
    ItemReader html_reader(html_source, 4096);
    LinkTable found;
    EXPECT_EQ(read_link_list(html_reader, {false, true}, found), 2);
    EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace pelmorand
