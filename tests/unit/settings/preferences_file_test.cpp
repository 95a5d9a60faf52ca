#include "settings/preferences_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_io.h"
#include "tests/unit/settings/temp_folder.h"

namespace pelmorand {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;
using testing::write_file;

const Preferences kDefaults;

Preferences with(void (*change)(Preferences&)) {
    Preferences p;
    change(p);
    return p;
}

// What a file gives, and how many of its lines are reported as not taken.
struct ReadCase {
    const char* name;
    std::string bytes;
    Preferences expected;
    size_t problems;
};

class PreferencesRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PreferencesRead, GivesTheValuesItCanReadAndDefaultsForTheRest) {
    const PreferencesDocument doc = PreferencesDocument::parse(GetParam().bytes);
    EXPECT_EQ(doc.values(), GetParam().expected);
    EXPECT_EQ(doc.problems().size(), GetParam().problems)
        << (doc.problems().empty() ? "" : doc.problems().front());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesRead,
    ::testing::Values(
        ReadCase{"Empty", "", kDefaults, 0},
        ReadCase{"EveryKey",
                 "keep_awake=0\nstop_on_lock=0\nworking_hours=1\nworking_days=sat,sun\n"
                 "working_from=22:00\nworking_to=06:30\ntray_icon=0\n",
                 with([](Preferences& p) {
                     p.keep_awake = p.stop_on_lock = p.tray_icon = false;
                     p.working_hours = {true,
                                        {false, false, false, false, false, true, true},
                                        22 * 60,
                                        6 * 60 + 30};
                 }),
                 0},
        ReadCase{"BlanksCrLfCaseAndByteOrderMark",
                 "\xEF\xBB\xBF  Keep_Awake = No \r\nWORKING_DAYS = Mon , Friday\r\n",
                 with([](Preferences& p) {
                     p.keep_awake = false;
                     p.working_hours.days = {true, false, false, false, true, false, false};
                 }),
                 0},
        ReadCase{"CommentAfterTheValue", "working_hours=1   # 1/0\nworking_to=17:00 #end\n",
                 with([](Preferences& p) {
                     p.working_hours.enabled = true;
                     p.working_hours.to_minute = 17 * 60;
                 }),
                 0},
        ReadCase{"CommentsBlanksSectionsAndUnknownKeys",
                 "# mine\n\n[general]\n; old\ncolour=blue\nkeep_awake=0\n",
                 with([](Preferences& p) { p.keep_awake = false; }), 0},
        ReadCase{"HourOf25IsIgnored", "working_from=25:00\nworking_to=20:00\n",
                 with([](Preferences& p) { p.working_hours.to_minute = 20 * 60; }), 1},
        ReadCase{"MinuteOf60IsIgnored", "working_to=17:60\n", kDefaults, 1},
        ReadCase{"TwentyFourIsNotATime", "working_to=24:00\n", kDefaults, 1},
        ReadCase{"TimeWithoutMinutes", "working_from=8\n", kDefaults, 1},
        ReadCase{"TimeWithSeconds", "working_from=08:00:00\n", kDefaults, 1},
        ReadCase{"NegativeTime", "working_from=-1:00\n", kDefaults, 1},
        ReadCase{"ShortHourIsATime", "working_from=7:30\n",
                 with([](Preferences& p) { p.working_hours.from_minute = 7 * 60 + 30; }), 0},
        ReadCase{"FromAfterToIsAcrossMidnight", "working_from=23:00\nworking_to=01:00\n",
                 with([](Preferences& p) {
                     p.working_hours.from_minute = 23 * 60;
                     p.working_hours.to_minute = 60;
                 }),
                 0},
        ReadCase{"UnknownDayIgnoresTheLine", "working_days=mon,funday\n", kDefaults, 1},
        ReadCase{"NoDaysAtAll", "working_days=\n",
                 with([](Preferences& p) { p.working_hours.days = {}; }), 0},
        ReadCase{"FlagOfTwoIsIgnored", "keep_awake=2\nstop_on_lock=\n", kDefaults, 2},
        ReadCase{"LastReadableValueWins", "tray_icon=1\ntray_icon=0\ntray_icon=maybe\n",
                 with([](Preferences& p) { p.tray_icon = false; }), 1},
        ReadCase{"LineWithoutEquals", "keep_awake\nstop_on_lock=0\n",
                 with([](Preferences& p) { p.stop_on_lock = false; }), 1},
        ReadCase{"BinaryBytes", std::string("\0\xff\xfe=\x01\nkeep_awake=0", 18),
                 with([](Preferences& p) { p.keep_awake = false; }), 0},
        ReadCase{"NoLineEndAtTheEnd", "keep_awake=0",
                 with([](Preferences& p) { p.keep_awake = false; }), 0},
        ReadCase{"LoneCrEndsALine", "# mine\rcolour=blue\rstop_on_lock=0\rworking_to=17:00",
                 with([](Preferences& p) {
                     p.stop_on_lock = false;
                     p.working_hours.to_minute = 17 * 60;
                 }),
                 0},
        ReadCase{"MixedLineEnds", "keep_awake=0\r\rtray_icon=0\r\nstop_on_lock=0\n",
                 with([](Preferences& p) { p.keep_awake = p.tray_icon = p.stop_on_lock = false; }),
                 0},
        ReadCase{"Utf16FileIsForeign", std::string("k\0e\0e\0p\0_\0a\0w\0a\0k\0e\0=\0000\0", 24),
                 kDefaults, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What a save writes over a file read before.
struct WriteCase {
    const char* name;
    std::string before;
    void (*change)(Preferences&);
    std::string after;
};

class PreferencesWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PreferencesWrite, KeepsWhatItDoesNotKnow) {
    const PreferencesDocument doc = PreferencesDocument::parse(GetParam().before);
    Preferences values = doc.values();
    GetParam().change(values);
    const std::string written = doc.serialize(values);
    EXPECT_EQ(written, GetParam().after);
    EXPECT_EQ(PreferencesDocument::parse(written).values(), values);
    EXPECT_TRUE(PreferencesDocument::parse(written).problems().empty());
}

const char* const kAllDefaults =
    "keep_awake=1\nstop_on_lock=1\nworking_hours=0\nworking_days=mon,tue,wed,thu,fri\n"
    "working_from=08:00\nworking_to=18:00\ntray_icon=1\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesWrite,
    ::testing::Values(
        WriteCase{"NewFileHasEveryKey", "", [](Preferences&) {}, kAllDefaults},
        WriteCase{"UnchangedFileStaysByteForByte",
                  "# mine\r\nkeep_awake = yes   # awake\r\ncolour=blue\r\nworking_days=Mon\r\n"
                  "stop_on_lock=1\r\nworking_hours=0\r\nworking_from=08:00\r\n"
                  "working_to=18:00\r\ntray_icon=1\r\n",
                  [](Preferences&) {},
                  "# mine\r\nkeep_awake = yes   # awake\r\ncolour=blue\r\nworking_days=Mon\r\n"
                  "stop_on_lock=1\r\nworking_hours=0\r\nworking_from=08:00\r\n"
                  "working_to=18:00\r\ntray_icon=1\r\n"},
        WriteCase{"ChangedValueKeepsItsPlaceAndComment", "colour=blue\nkeep_awake=1  # awake\n",
                  [](Preferences& p) { p.keep_awake = false; },
                  "colour=blue\nkeep_awake=0  # awake\nstop_on_lock=1\nworking_hours=0\n"
                  "working_days=mon,tue,wed,thu,fri\nworking_from=08:00\nworking_to=18:00\n"
                  "tray_icon=1\n"},
        WriteCase{"UnreadableValueIsReplaced", "working_from=25:00\nx=1", [](Preferences&) {},
                  "working_from=08:00\nx=1\nkeep_awake=1\nstop_on_lock=1\nworking_hours=0\n"
                  "working_days=mon,tue,wed,thu,fri\nworking_to=18:00\ntray_icon=1\n"},
        WriteCase{"CrOnlyFileKeepsItsLinesAndLineEnds", "# mine\rcolour=blue\rstop_on_lock=0\r",
                  [](Preferences& p) { p.keep_awake = false; },
                  "# mine\rcolour=blue\rstop_on_lock=0\rkeep_awake=0\rworking_hours=0\r"
                  "working_days=mon,tue,wed,thu,fri\rworking_from=08:00\rworking_to=18:00\r"
                  "tray_icon=1\r"},
        WriteCase{"RepeatedKeyIsWrittenOnce", "tray_icon=0\ntray_icon=0\n",
                  [](Preferences& p) { p.tray_icon = true; },
                  "tray_icon=1\nkeep_awake=1\nstop_on_lock=1\nworking_hours=0\n"
                  "working_days=mon,tue,wed,thu,fri\nworking_from=08:00\nworking_to=18:00\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class PreferencesFileTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(root / "program"); }

    TempFolder root;
    ScopedEnv config_home{testing::kConfigHomeVariable, root / "config"};
    std::string program = root / "program";
    SettingsFileKeeper keeper{kPreferencesFile};
};

TEST_F(PreferencesFileTest, LivesBesideSurfIni) {
    EXPECT_EQ(preferences_save_path(program), testing::native(program + "/pelmorand.ini"));
}

TEST_F(PreferencesFileTest, MissingFileGivesTheDefaults) {
    const PreferencesLoad load = load_preferences_file(program, keeper);
    EXPECT_EQ(load.document.values(), kDefaults);
    EXPECT_TRUE(load.problem.empty());
}

TEST_F(PreferencesFileTest, SavesAndReadsBackKeepingForeignLines) {
    write_file(root / "program/pelmorand.ini", "theme=dark\n");
    PreferencesLoad load = load_preferences_file(program, keeper);
    Preferences values = load.document.values();
    values.working_hours.enabled = true;
    std::string error;
    ASSERT_TRUE(save_preferences_file(program, keeper, load.document, values, &error)) << error;
    const std::optional<std::string> bytes = read_whole_file(root / "program/pelmorand.ini");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->rfind("theme=dark\n", 0), 0u);
    EXPECT_EQ(load_preferences_file(program, keeper).document.values(), values);
}

TEST_F(PreferencesFileTest, FolderByThatNameGivesTheDefaultsAndSaysWhy) {
    std::filesystem::create_directories(root / "program/pelmorand.ini");
    const PreferencesLoad load = load_preferences_file(program, keeper);
    EXPECT_EQ(load.document.values(), kDefaults);
    EXPECT_FALSE(load.problem.empty());
    std::string error;
    EXPECT_FALSE(save_preferences_file(program, keeper, load.document, kDefaults, &error));
    EXPECT_FALSE(error.empty());
}

// A file the load could not read whole: its bytes, and the size it is given (a sparse file,
// so that a file of gigabytes costs no disk).
struct OversizedCase {
    const char* name;
    std::string bytes;
    uintmax_t size;  // 0: the bytes' own size
};

class PreferencesFileTooLarge : public PreferencesFileTest,
                                public ::testing::WithParamInterface<OversizedCase> {};

// A save would write back only what the program knows of the file; the rest (the user's
// comments and keys, a value past the limit) would be gone.
TEST_P(PreferencesFileTooLarge, IsSaidAndNeverWrittenOver) {
    const std::string path = root / "program/pelmorand.ini";
    write_file(path, GetParam().bytes);
    if (GetParam().size != 0) std::filesystem::resize_file(path, GetParam().size);
    const uintmax_t size_before = std::filesystem::file_size(path);
    const std::optional<std::string> start_before = read_file_start(path, 128 * 1024);

    const PreferencesLoad load = load_preferences_file(program, keeper);
    EXPECT_NE(load.problem.find("larger than"), std::string::npos) << load.problem;
    EXPECT_EQ(load.document.values(), kDefaults) << "nothing is taken from a part of the file";
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        EXPECT_FALSE(save_preferences_file(program, keeper, load.document,
                                           with([](Preferences& p) { p.keep_awake = false; }),
                                           &error));
        EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    }
    EXPECT_EQ(std::filesystem::file_size(path), size_before);
    EXPECT_EQ(read_file_start(path, 128 * 1024), start_before);
}

// The lines a user wrote, past the 64 KiB a preferences file is read to.
const std::string kLongComments = [] {
    std::string lines = "# my notes\ntheme=dark\n";
    while (lines.size() <= 64 * 1024) lines += "# " + std::string(77, 'n') + "\n";
    return lines + "stop_on_lock=0\n";
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesFileTooLarge,
    ::testing::Values(
        OversizedCase{"KeyPastTheFirst64KiB", kLongComments, 0},
        OversizedCase{"OneByteOverTheLimit",
                      "keep_awake=1\n# " + std::string(64 * 1024 - 15, 'x') + "\n", 0},
        OversizedCase{"TwoGigabytes", "keep_awake=1\ntheme=dark\n", uintmax_t{2} << 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferencesFileTest, AFileOfExactlyTheLimitIsReadAndSaved) {
    std::string bytes = "theme=dark\n";
    bytes += "# " + std::string(64 * 1024 - bytes.size() - 18, 'x') + "\n";
    bytes += "stop_on_lock=0\n";
    ASSERT_EQ(bytes.size(), 64u * 1024);
    write_file(root / "program/pelmorand.ini", bytes);
    const PreferencesLoad load = load_preferences_file(program, keeper);
    EXPECT_TRUE(load.problem.empty()) << load.problem;
    EXPECT_FALSE(load.document.values().stop_on_lock);
    std::string error;
    ASSERT_TRUE(
        save_preferences_file(program, keeper, load.document, load.document.values(), &error))
        << error;
    const std::optional<std::string> saved = read_whole_file(root / "program/pelmorand.ini");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->rfind(bytes, 0), 0u) << "every line the user wrote stays";
}

}  // namespace
}  // namespace pelmorand
