#include "links/link_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmorand {
namespace {

std::vector<std::string> parse(const std::string& bytes, ListStages stages) {
    LinkTable table;
    const int n = parse_link_list(bytes, stages, table);
    return std::vector<std::string>(table.begin() + 1, table.begin() + 1 + n);
}

constexpr ListStages kDefaultList{true, false};
constexpr ListStages kHtmlList{false, true};
constexpr ListStages kTextList{true, true};

std::string lines(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += item + "\r\n";
    return out;
}

std::string numbered_urls(int count, const std::string& prefix = "http://site") {
    std::string out;
    for (int i = 1; i <= count; ++i) out += prefix + std::to_string(i) + ".example.org/\r\n";
    return out;
}

std::string anchors(int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) {
        out += "<DT><A HREF=\"http://site" + std::to_string(i) + ".example.org/\">Site</A>\r\n";
    }
    return out;
}

struct ListCase {
    const char* name;
    ListStages stages;
    std::string bytes;
    std::vector<std::string> links;
};

class ParseLinkList : public ::testing::TestWithParam<ListCase> {};

TEST_P(ParseLinkList, FindsTheLinks) {
    EXPECT_EQ(parse(GetParam().bytes, GetParam().stages), GetParam().links);
}

const std::string kLong150 = "http://a.example.org/" + std::string(150 - 21, 'p');
const std::string kLong99 = "http://a.example.org/" + std::string(99 - 21, 'q');

INSTANTIATE_TEST_SUITE_P(
    TextStage, ParseLinkList,
    ::testing::Values(
        ListCase{"ThreeLinesInFileOrderCaseKept",
                 kDefaultList,
                 lines({"http://One.example.org/A", "http://two.example.org/", "www.Three.org"}),
                 {"http://One.example.org/A", "http://two.example.org/", "www.Three.org"}},
        ListCase{"BlankLineEndsTheList",
                 kDefaultList,
                 lines({"http://a.org/", "http://b.org/", "", "http://c.org/"}),
                 {"http://a.org/", "http://b.org/"}},
        ListCase{"FourCharactersEndTheList",
                 kDefaultList,
                 lines({"http://a.org/", "abcd", "http://c.org/"}),
                 {"http://a.org/"}},
        ListCase{"FiveCharactersAreALink",
                 kDefaultList,
                 lines({"abcde", "http://c.org/"}),
                 {"abcde", "http://c.org/"}},
        ListCase{"TwoUrlsOnALine",
                 kDefaultList,
                 "http://a.org/,http://b.org/\r\n",
                 {"http://a.org/", "http://b.org/"}},
        ListCase{"CommaInsideAUrlSplitsIt",
                 kDefaultList,
                 "http://a.org/x,yz1234\r\nhttp://b.org/,q\r\nhttp://c.org/\r\n",
                 {"http://a.org/x", "yz1234", "http://b.org/"}},
        ListCase{"QuotedUrlStaysWhole",
                 kDefaultList,
                 "\"http://a.org/x,y\"\r\nhttp://b.org/\r\n",
                 {"http://a.org/x,y", "http://b.org/"}},
        ListCase{"UnixLineEnds",
                 kDefaultList,
                 "http://a.org/\nhttp://b.org/\n",
                 {"http://a.org/", "http://b.org/"}},
        ListCase{"TrailingBlanksAreNotPartOfTheLink",
                 kDefaultList,
                 "http://a.org/   \r\n",
                 {"http://a.org/"}},
        ListCase{"EmptyFile", kDefaultList, "", {}},
        ListCase{"HtmlIsNotSearchedInTheDefaultList",
                 kDefaultList,
                 "abc\r\n<a href=\"http://a.org/\">a</a>\r\n",
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    HtmlStage, ParseLinkList,
    ::testing::Values(
        ListCase{"BookmarkFile",
                 kHtmlList,
                 "<DL><p>\r\n    <DT><A HREF=\"http://a.org/\" ADD_DATE=\"1\">A</A>\r\n"
                 "    <DT><a href=\"http://b.org/x\">B</a>\r\n</DL>\r\n",
                 {"http://a.org/", "http://b.org/x"}},
        ListCase{"CapitalAttributeMatchesAndUrlIsLowerCased",
                 kHtmlList,
                 "<A HREF=\"HTTP://Example.ORG/Mixed/Path\">x</A>",
                 {"http://example.org/mixed/path"}},
        ListCase{"HttpsSingleQuotesAndBlanksAreNotTaken",
                 kHtmlList,
                 "<a href=\"https://a.org/\">a</a> <a href='http://b.org/'>b</a> "
                 "<a href = \"http://c.org/\">c</a> <a href= \"http://d.org/\">d</a>",
                 {}},
        ListCase{"UrlOf150CharactersIsCutTo99",
                 kHtmlList,
                 "<a href=\"" + kLong150 + "\">x</a>",
                 {kLong150.substr(0, 99)}},
        ListCase{
            "UrlOf99CharactersIsWhole", kHtmlList, "<a href=\"" + kLong99 + "\">x</a>", {kLong99}},
        ListCase{
            "UrlOf100CharactersIsCut", kHtmlList, "<a href=\"" + kLong99 + "r\">x</a>", {kLong99}},
        ListCase{"NextHrefRightAfterTheQuoteIsMissed",
                 kHtmlList,
                 "<a href=\"http://a.org/\"href=\"http://b.org/\" href=\"http://c.org/\">",
                 {"http://a.org/", "http://c.org/"}},
        ListCase{"OneCharacterBetweenIsEnough",
                 kHtmlList,
                 "href=\"http://a.org/\" href=\"http://b.org/\"",
                 {"http://a.org/", "http://b.org/"}},
        ListCase{"CommasStayInTheLink",
                 kHtmlList,
                 "<DT><A HREF=\"http://maps.example.org/@52.5,13.4,12z\" ADD_DATE=\"1\">Map</A>",
                 {"http://maps.example.org/@52.5,13.4,12z"}},
        ListCase{"BlanksAroundACommaStay",
                 kHtmlList,
                 "<a href=\"http://a.org/x ,   y\">a</a>",
                 {"http://a.org/x ,   y"}},
        ListCase{"QuoteAfterACommaEndsTheLinkAsAnyQuote",
                 kHtmlList,
                 "<a href=\"http://a.org/x,\"y\" href=\"http://b.org/\">",
                 {"http://a.org/x,", "http://b.org/"}},
        ListCase{"BlanksBeforeALineBreakVanishWithIt",
                 kHtmlList,
                 "<a href=\"http://a.org/x  \r\n  y\">a</a>",
                 {"http://a.org/xy"}},
        ListCase{"LineBreakAndLeadingBlanksVanish",
                 kHtmlList,
                 "<a href=\"http://a.org/x\r\n     y\">a</a>",
                 {"http://a.org/xy"}},
        ListCase{"UnclosedQuoteAtTheEndTakesTheRest",
                 kHtmlList,
                 "<a href=\"http://a.org/x",
                 {"http://a.org/x"}},
        ListCase{"AttributeAtTheVeryEnd", kHtmlList, "href=\"http://", {"http://"}},
        ListCase{"ShorterThanTheAttribute", kHtmlList, "href=\"http:/", {}},
        ListCase{"NoHrefAtAll", kHtmlList, "<html><body>hello</body></html>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    TextThenHtml, ParseLinkList,
    ::testing::Values(ListCase{"ItemsUpToTheFirstShortOneThenHrefs",
                               kTextList,
                               "<html><head><title>Bookmarks</title>\r\n<body>\r\n<p>\r\n"
                               "<a href=\"http://a.org/\">a</a>\r\n",
                               {"<html><head><title>Bookmarks</title>", "<body>", "http://a.org/"}},
                      ListCase{"PlainLinesAfterABlankLineAddNothing",
                               kTextList,
                               lines({"http://a.org/", "", "http://b.org/"}),
                               {"http://a.org/"}},
                      ListCase{"HrefsAfterABlankLineAreAdded",
                               kTextList,
                               lines({"http://a.org/", "", "<a href=\"http://B.org/\">"}),
                               {"http://a.org/", "http://b.org/"}},
                      ListCase{"HtmlStageGoesOnRightAfterTheShortItem",
                               kTextList,
                               "http://a.org/\r\nab,<a href=\"http://b.org/\">\r\n",
                               {"http://a.org/", "http://b.org/"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseLinkList, StopsAtOneHundredInEveryStage) {
    EXPECT_EQ(parse(numbered_urls(150), kDefaultList).size(), 100u);
    EXPECT_EQ(parse(anchors(120), kHtmlList).size(), 100u);
    const auto html = parse(anchors(120), kHtmlList);
    EXPECT_EQ(html.front(), "http://site1.example.org/");
    EXPECT_EQ(html.back(), "http://site100.example.org/");

    // A text list whose first 100 lines fill the table: the hrefs after them add nothing and
    // do not fail the load.
    const auto text = parse(numbered_urls(150) + anchors(3), kTextList);
    ASSERT_EQ(text.size(), 100u);
    EXPECT_EQ(text.back(), "http://site100.example.org/");

    // 95 from the text stage, 5 from the HTML stage.
    const auto mixed = parse(numbered_urls(95) + "\r\n" + anchors(20), kTextList);
    ASSERT_EQ(mixed.size(), 100u);
    EXPECT_EQ(mixed[94], "http://site95.example.org/");
    EXPECT_EQ(mixed[95], "http://site1.example.org/");
    EXPECT_EQ(mixed[99], "http://site5.example.org/");
}

TEST(ParseLinkList, EntriesAboveTheCountKeepWhatTheyHeld) {
    LinkTable table;
    ASSERT_EQ(parse_link_list(numbered_urls(5), kDefaultList, table), 5);
    ASSERT_EQ(parse_link_list(numbered_urls(2, "http://new"), kDefaultList, table), 2);
    EXPECT_EQ(table[1], "http://new1.example.org/");
    EXPECT_EQ(table[3], "http://site3.example.org/");
    EXPECT_EQ(table[5], "http://site5.example.org/");
    EXPECT_EQ(table[0], "");
}

// The scan looks for an h several bytes at a time: an attribute at any offset is found.
TEST(ParseLinkList, FindsAnAttributeAtEveryOffset) {
    for (size_t offset = 0; offset <= 40; ++offset) {
        const std::string html = std::string(offset, 'x') + "<a HREF=\"http://a.org/\">";
        EXPECT_EQ(parse(html, kHtmlList), std::vector<std::string>{"http://a.org/"})
            << "offset " << offset;
        EXPECT_EQ(parse(html + std::string(offset, 'y') + "href=\"http://b.org/\"", kHtmlList),
                  (std::vector<std::string>{"http://a.org/", "http://b.org/"}))
            << "offset " << offset;
    }
}

// The scan forgets the text it has passed; links beyond the first megabytes, on lines or in one
// long line, are still found whole.
TEST(ParseLinkList, FindsLinksFarIntoALargeFile) {
    const std::string filler(3 << 20, 'x');
    const std::string anchor = "<a href=\"http://far.example.org/\">";
    EXPECT_EQ(parse(filler + anchor, kHtmlList),
              std::vector<std::string>{"http://far.example.org/"});
    std::string lines_file;
    while (lines_file.size() < (3u << 20)) lines_file += std::string(200, 'y') + "\r\n";
    EXPECT_EQ(parse(lines_file + anchor + filler + anchor, kHtmlList),
              (std::vector<std::string>{"http://far.example.org/", "http://far.example.org/"}));
}

TEST(AsciiLower, LeavesBytesAboveAsciiAlone) {
    EXPECT_EQ(ascii_lower("HTTP://X.ORG/\xc3\x84\xC9"), "http://x.org/\xc3\x84\xC9");
}

}  // namespace
}  // namespace pelmorand
