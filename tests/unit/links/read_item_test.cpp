#include "links/read_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmorand {
namespace {

std::vector<std::string> all_items(std::string_view bytes) {
    ItemReader reader(bytes);
    std::vector<std::string> items;
    while (!reader.at_end()) {
        items.push_back(reader.read_text());
    }
    return items;
}

struct TextCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> items;
};

class ReadText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadText, YieldsTheItems) {
    EXPECT_EQ(all_items(GetParam().bytes), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Items, ReadText,
    ::testing::Values(
        TextCase{"EmptyFile", "", {}}, TextCase{"OneLineWithoutLineEnd", "abc", {"abc"}},
        TextCase{"LinesEndInCrLf", "one\r\ntwo\r\n", {"one", "two"}},
        TextCase{"CommaSplitsALine", "a,b\r\nc\r\n", {"a", "b", "c"}},
        TextCase{"BlanksBeforeAnItemAreSkipped", "   a,  b\r\n", {"a", "b"}},
        TextCase{"TabsCountAsBlanks", "\ta\t,\t b \t\r\n", {"a", "b"}},
        TextCase{"TrailingBlanksOfAnUnquotedItemAreDropped", "abc   \r\nd", {"abc", "d"}},
        TextCase{"BlankLineIsAnEmptyItem", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        TextCase{"LineOfBlanksIsAnEmptyItem", "a\r\n   \r\nb", {"a", "", "b"}},
        TextCase{"TwoCommasInARowGiveAnEmptyItem", "a,,b", {"a", "", "b"}},
        TextCase{"QuotedItemKeepsCommasAndLosesItsQuotes", "\"a,b\",c", {"a,b", "c"}},
        TextCase{"QuotedItemKeepsItsBlanks", "\"  a b  \"\r\nc", {"  a b  ", "c"}},
        TextCase{"QuoteInsideAnUnquotedItemIsOrdinary",
                 "href=\"http://x\">y\r\n",
                 {"href=\"http://x\">y"}},
        TextCase{
            "DoubledQuoteInsideQuotesIsOneQuote", "\"say \"\"hi\"\", then\"", {"say \"hi\", then"}},
        TextCase{"EmptyQuotedItem", "\"\",x", {"", "x"}},
        TextCase{"CharactersAfterTheClosingQuoteAreKept", "\"ab\"cd  ,e", {"abcd", "e"}},
        TextCase{"BlanksAfterTheClosingQuoteAreDropped", "\"ab \"   \r\nc", {"ab ", "c"}},
        TextCase{"UnclosedQuoteEndsAtTheLineEnd", "\"ab,c\r\nd\r\n", {"ab,c", "d"}},
        TextCase{"LoneLfIsALineEnd", "a\nb\n", {"a", "b"}},
        TextCase{"LoneCrIsALineEnd", "a\rb\r", {"a", "b"}},
        TextCase{"LfCrIsTwoLineEnds", "a\n\rb", {"a", "", "b"}},
        TextCase{"CommaBeforeALineEndMakesNoEmptyItem", "a,\r\nb,  \r\nc", {"a", "b", "c"}},
        TextCase{"CommaThenBlankLineStillGivesTheBlankLine", "a,\r\n\r\nb", {"a", "", "b"}},
        TextCase{"LastLineEndFollowedOnlyByBlanks", "a\r\n  \t ", {"a"}},
        TextCase{"TrailingCommaAtTheEndOfTheFile", "a,", {"a"}}, TextCase{"OnlyBlanks", "   ", {}},
        TextCase{"NulBytesAreKept", std::string("a\0b", 3), {std::string("a\0b", 3)}},
        TextCase{
            "EightBitBytesAreKept", "caf\xe9,\xc3\xa9t\xc3\xa9", {"caf\xe9", "\xc3\xa9t\xc3\xa9"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Long items are searched several bytes at a time: a delimiter at any offset still ends them.
TEST(ReadText, FindsTheDelimiterAtEveryOffset) {
    for (const char delimiter : {',', '\r', '\n'}) {
        for (size_t length = 1; length <= 40; ++length) {
            const std::string item(length, 'x');
            const std::string file = item + delimiter + "next" + delimiter;
            EXPECT_EQ(all_items(file), (std::vector<std::string>{item, "next"}))
                << "length " << length << ", delimiter " << int(delimiter);
        }
    }
}

TEST(ReadText, GivesAnEmptyTextAtTheEnd) {
    ItemReader reader("a");
    EXPECT_EQ(reader.read_text(), "a");
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(reader.read_text(), "");
    EXPECT_TRUE(reader.at_end());
}

struct NumberCase {
    const char* name;
    std::string bytes;
    std::optional<int64_t> value;
};

class ReadNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumber, ParsesOneItem) {
    const std::string file = GetParam().bytes + "\r\nnext\r\n";  // the reader only views it
    ItemReader reader(file);
    EXPECT_EQ(reader.read_number(), GetParam().value);
    EXPECT_EQ(reader.read_text(), "next");  // the item was consumed either way
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ReadNumber,
    ::testing::Values(
        NumberCase{"AsTheSettingsFileWritesIt", " 4 ", 4}, NumberCase{"Zero", " 0 ", 0},
        NumberCase{"Negative", "-12 ", -12}, NumberCase{"PlusSign", "+7", 7},
        NumberCase{"Tabs", "\t10\t", 10}, NumberCase{"Quoted", "\" 5 \"", 5},
        NumberCase{"Largest64Bit", "9223372036854775807", INT64_MAX},
        NumberCase{"Smallest64Bit", "-9223372036854775808", INT64_MIN},
        NumberCase{"Beyond64Bit", "9223372036854775808", std::nullopt},
        NumberCase{"FarBeyond64Bit", "-99999999999999999999999", std::nullopt},
        NumberCase{"Empty", "", std::nullopt}, NumberCase{"SignAlone", "-", std::nullopt},
        NumberCase{"Word", "abc", std::nullopt}, NumberCase{"Fraction", "2.5", std::nullopt},
        NumberCase{"DigitsThenLetters", "12ab", std::nullopt},
        NumberCase{"BlankInside", "1 2", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadNumber, CommaEndsTheNumber) {
    ItemReader reader("1,-2, 3");
    EXPECT_EQ(reader.read_number(), 1);
    EXPECT_EQ(reader.read_number(), -2);
    EXPECT_EQ(reader.read_number(), 3);
    EXPECT_TRUE(reader.at_end());
}

// Texts that the settings file writes between quotes read back exactly.
TEST(QuoteItem, EveryTextOnALineReadsBackUnchanged) {
    const std::vector<std::string> texts = {
        "",     "plain", "a,b",         " leading", "trailing ", "\"starts with quote",
        "\"",   "a\"b",  "x, \"y\"",    "\"\"",     "\t tab ",   "ends with quote\"",
        "c:\\", "  ,  ", "\"a\",\"b\"",
    };
    std::string file;
    for (const auto& text : texts) {
        file += quote_item(text) + "\r\n";
    }
    EXPECT_EQ(all_items(file).size(), texts.size());
    ItemReader reader(file);
    for (const auto& text : texts) {
        EXPECT_EQ(reader.read_text(), text);
    }
    EXPECT_TRUE(reader.at_end());
}

}  // namespace
}  // namespace pelmorand
