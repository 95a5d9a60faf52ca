#include "ui/settings_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/surf_ini_values.h"
#include "tests/unit/settings/temp_folder.h"

namespace pelmorand {
namespace {

using testing::crlf_lines;
using testing::format;
using testing::Ini;
using testing::parse;

// The file of a freshly opened window with its autorun text "20".
std::vector<std::string> default_lines() {
    std::vector<std::string> lines{"c:\\", "30", " 4 "};
    lines.insert(lines.end(), 18, " 0 ");
    lines.insert(lines.end(), 7, " 10 ");
    lines.insert(lines.end(), {" 1 ", " 0 ", " 0 ", "20", " 0 "});
    return lines;
}

// A file with a value other than the default on every line.
Ini everything_changed() {
    Ini ini;
    ini("list path") = "/home/ann/lists/bookmarks.html";
    ini("link interval") = "45";
    ini("list source") = int64_t{1};
    for (int i = 0; i < 6; ++i) {
        ini("click x", i) = int64_t{-1920 + 100 * i};
        ini("click y", i) = int64_t{40 + i};
        ini("click set", i) = int64_t{i % 2};
    }
    const int64_t breaks[] = {1, -2, 3, 0, 32767, -32768, 7};
    for (int i = 0; i < 7; ++i) {
        ini("break", i) = breaks[i];
    }
    ini("mover enabled") = int64_t{0};
    ini("clicks enabled") = int64_t{1};
    ini("autorun disabled") = int64_t{1};
    ini("autorun seconds") = "5";
    ini("info window hidden") = int64_t{1};
    return ini;
}

TEST(SurfIniFormat, DefaultsGiveTheKnownThirtyThreeLines) {
    EXPECT_EQ(settings_fields().size(), 33u);
    EXPECT_EQ(format(Ini{}), crlf_lines(default_lines()));
    EXPECT_EQ(default_surf_ini(), crlf_lines(default_lines()));
}

TEST(SurfIniFormat, NumbersPutTheMinusSignWhereTheBlankWouldStand) {
    Ini ini;
    ini("click x", 0) = int64_t{-1280};
    ini("click y", 0) = int64_t{-1};
    ini("click x", 5) = int64_t{std::numeric_limits<int32_t>::min()};
    ini("click y", 5) = int64_t{std::numeric_limits<int32_t>::max()};
    ini("break", 0) = int64_t{-5};
    ini("break", 6) = int64_t{-32768};
    std::vector<std::string> lines = default_lines();
    lines[3] = "-1280 ";
    lines[4] = "-1 ";
    lines[18] = "-2147483648 ";
    lines[19] = " 2147483647 ";
    lines[21] = "-5 ";
    lines[27] = "-32768 ";
    EXPECT_EQ(format(ini), crlf_lines(lines));
}

TEST(SurfIniFormat, LineBreaksInATextNeverAddLines) {
    Ini ini;
    ini("list path") = "a\r\nb\nc\rd";
    ini("autorun seconds") = "\r\n";
    const std::string bytes = format(ini);
    size_t line_ends = 0;
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) {
        ++line_ends;
    }
    EXPECT_EQ(line_ends, 33u);
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);  // no bare line feed before line 2
    EXPECT_EQ(parse(bytes)("list path"), FieldValue("abcd"));
}

struct TextCase {
    const char* name;
    std::string text;
    std::string line;       // as written
    std::string read_back;  // as the reader gives it back
};

const std::vector<TextCase> kTextCases{
    {"plain_path", "/home/ann/links.txt", "/home/ann/links.txt", "/home/ann/links.txt"},
    {"windows_path", "c:\\", "c:\\", "c:\\"},
    {"empty", "", "", ""},
    {"comma", "my,list.txt", "\"my,list.txt\"", "my,list.txt"},
    {"only_commas", ",,", "\",,\"", ",,"},
    {"leading_blank", " 30", "\" 30\"", " 30"},
    {"trailing_blank", "30 ", "\"30 \"", "30 "},
    {"only_blanks", "   ", "\"   \"", "   "},
    {"leading_tab", "\t/x", "\"\t/x\"", "\t/x"},
    {"quote_inside_stays", "say \"hi\" now", "say \"hi\" now", "say \"hi\" now"},
    {"non_ascii_bytes", "/home/j\xc3\xbcrgen/l\xe4nks.txt", "/home/j\xc3\xbcrgen/l\xe4nks.txt",
     "/home/j\xc3\xbcrgen/l\xe4nks.txt"},
    // Between quotes a double quote is doubled, so texts that hold one read back whole too.
    {"quoted_path", "\"/home/ann/my lists/a.txt\"", "\"\"\"/home/ann/my lists/a.txt\"\"\"",
     "\"/home/ann/my lists/a.txt\""},
    {"leading_quote_and_comma", "\"a,b\"", "\"\"\"a,b\"\"\"", "\"a,b\""},
    {"comma_and_quote", "a,\"b", "\"a,\"\"b\"", "a,\"b"},
    {"blank_and_quote", " \"x", "\" \"\"x\"", " \"x"},
    {"lone_quote", "\"", "\"\"\"\"", "\""},
    // A text box holds one line: a pasted line break is left out.
    {"pasted_line_end", "/home/ann/links.txt\r\n", "/home/ann/links.txt", "/home/ann/links.txt"},
    {"line_break_inside", "a\nb\rc", "abc", "abc"},
};

class SurfIniText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SurfIniText, IsWrittenSoThatItReadsBack) {
    const TextCase& c = GetParam();
    EXPECT_EQ(surf_ini_text_line(c.text), c.line);

    // Each of the three texts, with every other value changed too, so a misread shifts them.
    for (const char* field : {"list path", "link interval", "autorun seconds"}) {
        Ini ini = everything_changed();
        ini(field) = c.text;
        Ini expected = ini;
        expected(field) = c.read_back;
        EXPECT_EQ(parse(format(ini)), expected) << field;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, SurfIniText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SurfIniParse, ReadsBackEveryValue) {
    const Ini ini = everything_changed();
    EXPECT_EQ(parse(format(ini)), ini);
}

TEST(SurfIniParse, ReadsAHandWrittenFileWithLooseBlanks) {
    std::vector<std::string> lines = default_lines();
    lines[2] = "2";          // no blanks around a number
    lines[3] = "   -17   ";  // more of them
    lines[31] = "  15";      // blanks before a text are skipped
    Ini expected;
    expected("list source") = int64_t{2};
    expected("click x", 0) = int64_t{-17};
    expected("autorun seconds") = "15";
    EXPECT_EQ(parse(crlf_lines(lines)), expected);
}

struct ShortFileCase {
    const char* name;
    int lines;  // how many lines of the full file are present
};

class SurfIniShortFile : public ::testing::TestWithParam<ShortFileCase> {};

// Values the file holds are read; every later one keeps its default.
TEST_P(SurfIniShortFile, KeepsTheDefaultsOfTheValuesItLacks) {
    const Ini full = everything_changed();
    const std::string whole = format(full);
    size_t cut = 0;
    for (int i = 0; i < GetParam().lines; ++i) {
        cut = whole.find("\r\n", cut) + 2;
    }
    const Ini read = parse(std::string_view(whole).substr(0, cut));

    // Write both back and compare line by line: line n comes from the file when n <= lines.
    const std::string read_bytes = format(read);
    const std::string default_bytes = format(Ini{});
    size_t at_read = 0, at_whole = 0, at_default = 0;
    for (int line = 1; line <= 33; ++line) {
        auto next = [](const std::string& s, size_t& at) {
            const size_t end = s.find("\r\n", at);
            std::string l = s.substr(at, end - at);
            at = end + 2;
            return l;
        };
        const std::string got = next(read_bytes, at_read);
        const std::string from_file = next(whole, at_whole);
        const std::string by_default = next(default_bytes, at_default);
        EXPECT_EQ(got, line <= GetParam().lines ? from_file : by_default) << "line " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SurfIniShortFile,
                         ::testing::Values(ShortFileCase{"empty", 0}, ShortFileCase{"one_line", 1},
                                           ShortFileCase{"ten_lines", 10},
                                           ShortFileCase{"breaks_cut_off", 24},
                                           ShortFileCase{"no_hide_info", 32},
                                           ShortFileCase{"whole", 33}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SurfIniParse, TheLastLineEndMayBeMissing) {
    std::string bytes = format(everything_changed());
    bytes.resize(bytes.size() - 2);
    EXPECT_EQ(parse(bytes), everything_changed());
}

TEST(SurfIniParse, AGarbledNumberKeepsItsDefaultAndTheOthersTheirPlaces) {
    std::vector<std::string> lines = default_lines();
    lines[2] = "disabled";  // list source
    lines[3] = "12abc";     // click x 0
    lines[21] = "";         // break 0
    lines[22] = " 7 ";      // break 1
    lines[28] = "1.5";      // mover enabled
    lines[32] = " 1 ";      // info_window_hidden
    Ini expected;
    expected("break", 1) = int64_t{7};
    expected("info window hidden") = int64_t{1};
    EXPECT_EQ(parse(crlf_lines(lines)), expected);
}

TEST(SurfIniParse, GarbageGivesDefaultsForEveryNumber) {
    const std::string garbage("\x01\xff\x7f#!?\x00zz", 9);
    Ini expected;
    expected("list path") = garbage;  // one item without a delimiter: it can only be the first text
    EXPECT_EQ(parse(garbage), expected);

    const std::vector<std::string> all_words(33, "word");
    expected = Ini{};
    expected("list path") = expected("link interval") = expected("autorun seconds") = "word";
    EXPECT_EQ(parse(crlf_lines(all_words)), expected);
}

struct RangeCase {
    const char* name;
    int line;  // 1-based
    const char* item;
    const char* field;
    int index;
    int64_t expected;
};

class SurfIniRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(SurfIniRange, NumbersBeyondTheirFieldGiveTheNearestEnd) {
    const RangeCase& c = GetParam();
    std::vector<std::string> lines = default_lines();
    lines[c.line - 1] = c.item;
    EXPECT_EQ(parse(crlf_lines(lines)).number(c.field, c.index), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SurfIniRange,
    ::testing::Values(RangeCase{"x_above_32_bits", 4, " 99999999999 ", "click x", 0, 2147483647},
                      RangeCase{"x_below_32_bits", 4, "-99999999999 ", "click x", 0, -2147483648LL},
                      RangeCase{"y_on_the_32_bit_limit", 20, "-2147483648 ", "click y", 5, -2147483648LL},
                      RangeCase{"x_beyond_16_bits_is_kept", 4, " 70000 ", "click x", 0, 70000},
                      RangeCase{"break_above_16_bits", 22, " 40000 ", "break", 0, 32767},
                      RangeCase{"cycle_break_below_16_bits", 28, "-40000 ", "break", 6, -32768},
                      RangeCase{"list_source_above_16_bits", 3, " 70000 ", "list source", -1, 32767},
                      RangeCase{"click_active_seven_is_kept", 12, " 7 ", "click set", 2, 7},
                      RangeCase{"hide_info_five_is_kept", 33, " 5 ", "info window hidden", -1, 5}),
    [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
    const char* name;
    const char* item;
    int16_t mover_enabled, clicks_enabled, autorun_disabled;
};

class SurfIniCheck : public ::testing::TestWithParam<CheckCase> {};

// A check box shows the state the program acts on: the mover and the clicks run only at 1, the
// autorun is off whenever the value is not 0.
TEST_P(SurfIniCheck, ValuesOtherThanZeroAndOneShowWhatTheProgramDoes) {
    const CheckCase& c = GetParam();
    std::vector<std::string> lines = default_lines();
    lines[28] = lines[29] = lines[30] = c.item;
    const Ini ini = parse(crlf_lines(lines));
    EXPECT_EQ(ini.number("mover enabled"), c.mover_enabled);
    EXPECT_EQ(ini.number("clicks enabled"), c.clicks_enabled);
    EXPECT_EQ(ini.number("autorun disabled"), c.autorun_disabled);
}

INSTANTIATE_TEST_SUITE_P(Values, SurfIniCheck,
                         ::testing::Values(CheckCase{"unchecked", " 0 ", 0, 0, 0},
                                           CheckCase{"checked", " 1 ", 1, 1, 1},
                                           CheckCase{"greyed", " 2 ", 0, 0, 1},
                                           CheckCase{"minus_one", "-1 ", 0, 0, 1},
                                           CheckCase{"large", " 40000 ", 0, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmorand
