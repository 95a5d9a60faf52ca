#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/run_state.h"
#include "ui/help_window_model.h"
#include "tests/support/portable.h"
#include "ui/info_window_model.h"

namespace pelmorand {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

TEST(InfoWindowModel, LoadShowsTheTwoStepsOnTwoLinesAndStartsUnchecked) {
    RunState state;
    state.info_window_hidden = 1;  // a value the load must overwrite with the unchecked box
    InfoWindowModel info(state);
    info.load();
    EXPECT_EQ(info.caption(),
              "1. Select your clickposition by moving the mouse.\r\n2. Press ENTER.");
    EXPECT_EQ(info.dont_show_again(), 0);
    EXPECT_EQ(state.info_window_hidden, 0);
}

TEST(InfoWindowModel, TheTickCopiesTheBoxSoUncheckingBeforeClosingUndoesIt) {
    RunState state;
    InfoWindowModel info(state);
    info.load();

    info.set_dont_show_again(1);
    EXPECT_EQ(state.info_window_hidden, 0) << "the box takes effect at the next tick, not at once";
    info.on_idle_watch_tick();
    EXPECT_EQ(state.info_window_hidden, 1);

    info.set_dont_show_again(0);
    info.on_idle_watch_tick();
    EXPECT_EQ(state.info_window_hidden, 0);
}

TEST(InfoWindowModel, AWindowShownAgainStartsUncheckedButHideInfoKeepsItsValueUntilThen) {
    RunState state;
    {
        InfoWindowModel first(state);
        first.load();
        first.set_dont_show_again(1);
        first.on_idle_watch_tick();
    }
    EXPECT_EQ(state.info_window_hidden, 1) << "info_window_hidden outlives the window";
    InfoWindowModel second(state);
    second.load();
    EXPECT_EQ(second.dont_show_again(), 0);
}

TEST(SplitLines, EndsLinesAtCrLfAndAtLoneLineEnds) {
    const struct {
        const char* name;
        std::string text;
        Lines lines;
    } cases[] = {
        {"empty file", "", {}},
        {"one line with CR LF", "Hallo\r\n", {"Hallo"}},
        {"last line without CR LF is kept", "a\r\nb", {"a", "b"}},
        {"blank line is an empty entry", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"only a line end", "\r\n", {""}},
        {"two blank lines at the end", "a\r\n\r\n\r\n", {"a", "", ""}},
        {"lone LF (a Linux editor)", "a\nb\n", {"a", "b"}},
        {"lone CR", "a\rb", {"a", "b"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF is a lone CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"blanks, commas and quotes stay", " \"x\", y \r\n", {" \"x\", y "}},
        {"a NUL byte stays in its line", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_lines(c.text), c.lines) << c.name;
    }
}

TEST(ToDisplayUtf8, KeepsUtf8AndReadsOtherBytesAsWindows1252) {
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"ASCII", "Hilfe", "Hilfe"},
        {"UTF-8 umlauts stay",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"Windows-1252 umlauts",
         "Gr\xFC\xDF"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"Windows-1252 euro sign", "5 \x80", "5 \xE2\x82\xAC"},
        {"unused 1252 byte keeps its value", "\x81", "\xC2\x81"},
        {"UTF-8 cut off at the end", "a\xC3", "a\xC3\x83"},
        {"overlong UTF-8 is not UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"UTF-8 surrogate is not UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"four-byte UTF-8 stays", "\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_display_utf8(c.in), c.out) << c.name;
    }
}

class HelpWindowModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = pelmorand::testing::make_temp_folder("pelmorand-help");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(folder_ / "ger.tut", fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }
    void write_help(const std::string& bytes) {
        std::ofstream(folder_ / "ger.tut", std::ios::binary) << bytes;
    }

    fs::path folder_;
    HelpWindowModel help_;
};

TEST_F(HelpWindowModelTest, ListsEveryLineOfGerTutInFileOrder) {
    write_help("Hilfe\r\n\r\n1. Position w\xE4hlen, ENTER\r\nzuletzt ohne Zeilenende");
    help_.load(folder_.string());
    EXPECT_EQ(help_.lines(),
              (Lines{"Hilfe", "", "1. Position w\xE4hlen, ENTER", "zuletzt ohne Zeilenende"}));
}

TEST_F(HelpWindowModelTest, LoadingAgainReplacesTheListInsteadOfAppending) {
    write_help("eins\r\nzwei\r\n");
    help_.load(folder_.string());
    help_.load(folder_.string());
    EXPECT_EQ(help_.lines(), (Lines{"eins", "zwei"}));

    write_help("neu\r\n");
    help_.load(folder_.string());
    EXPECT_EQ(help_.lines(), (Lines{"neu"})) << "a new load reads the file again";
}

TEST_F(HelpWindowModelTest, AnEmptyFileGivesAnEmptyList) {
    write_help("");
    help_.load(folder_.string());
    EXPECT_TRUE(help_.lines().empty());
}

TEST_F(HelpWindowModelTest, AMissingFileGivesAnEmptyList) {
    write_help("alt\r\n");
    help_.load(folder_.string());
    fs::remove(folder_ / "ger.tut");
    help_.load(folder_.string());
    EXPECT_TRUE(help_.lines().empty()) << "the old list does not survive a failed load";
}

TEST_F(HelpWindowModelTest, AFolderNamedGerTutGivesAnEmptyList) {
    fs::create_directory(folder_ / "ger.tut");
    help_.load(folder_.string());
    EXPECT_TRUE(help_.lines().empty());
}

// Pipes and permission bits are POSIX means.
#ifndef _WIN32
TEST_F(HelpWindowModelTest, APipeNamedGerTutGivesAnEmptyListAtOnce) {
    ASSERT_EQ(::mkfifo((folder_ / "ger.tut").c_str(), 0600), 0);  // no writer: a read would wait
    help_.load(folder_.string());
    EXPECT_TRUE(help_.lines().empty());
}

TEST_F(HelpWindowModelTest, AnUnreadableFileGivesAnEmptyList) {
    write_help("geheim\r\n");
    fs::permissions(folder_ / "ger.tut", fs::perms::none);
    if (::access((folder_ / "ger.tut").c_str(), R_OK) == 0) {
        GTEST_SKIP() << "running with rights that read any file (root)";
    }
    help_.load(folder_.string());
    EXPECT_TRUE(help_.lines().empty());
}

#endif

}  // namespace
}  // namespace pelmorand
