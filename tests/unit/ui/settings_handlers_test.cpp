// Saving the window's settings to surf.ini and restoring them, through the main window model
// with a fake desktop whose program folder is a temporary folder.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "settings/surf_ini.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/surf_ini_values.h"
#include "tests/support/recording_windows.h"
#include "tests/unit/settings/temp_folder.h"
#include "ui/main_window_model.h"

namespace pelmorand {
namespace {

using testing::crlf_lines;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::write_file;

std::vector<std::string> default_lines(const std::string& autorun_text = "20") {
    std::vector<std::string> lines{"c:\\", "30", " 4 "};
    lines.insert(lines.end(), 18, " 0 ");
    lines.insert(lines.end(), 7, " 10 ");
    lines.insert(lines.end(), {" 1 ", " 0 ", " 0 ", autorun_text, " 0 "});
    return lines;
}

class SettingsHandlersTest : public ::testing::Test {
protected:
    SettingsHandlersTest() {
        std::filesystem::create_directories(program);
        write_file(root / "a_file", "not a folder");
        desktop.folder = program;
    }

    // A start of the program: a new window whose load restores surf.ini.
    MainWindowModel& start() {
        model = std::make_unique<MainWindowModel>(desktop, windows);
        model->start_up();
        return *model;
    }
    // The first idle-watch tick: from then on choosing a list source loads it.
    void make_ready() {
        model->on_idle_watch_tick();
        ASSERT_TRUE(model->state().window_ready);
    }
    std::string saved() {
        model->save_settings();
        return read_whole_file(ini_path).value_or("<no file>");
    }
    std::vector<testing::FakeDesktop::Event> boxes() const { return desktop.message_boxes(); }

    TempFolder root;
    // Keeps the user's own configuration folder out of every test.
    ScopedEnv config_home{testing::kConfigHomeVariable, root / "config"};
    std::string program = root / "program";
    std::string ini_path = testing::native(program + "/surf.ini");
    testing::FakeDesktop desktop;
    testing::RecordingWindows windows;
    std::unique_ptr<MainWindowModel> model;
};

TEST_F(SettingsHandlersTest, AFreshStartSavesTheDefaultFile) {
    start();
    EXPECT_EQ(saved(), crlf_lines(default_lines()));
    EXPECT_TRUE(boxes().empty());
}

// Every value changed, saved, restored by a new start and saved again.
TEST_F(SettingsHandlersTest, SaveRestoreSaveWritesTheSameBytes) {
    const std::vector<std::string> list_paths{
        "/home/ann/links.txt",      "/home/ann/a,b.txt", " /home/ann/leading blank.txt", "",
        "\"/home/ann/quoted.txt\"", "trailing blank ",
    };
    for (const std::string& list_path : list_paths) {
        SCOPED_TRACE("list path <" + list_path + ">");
        std::filesystem::remove(ini_path);
        MainWindowModel& m = start();
        m.select_list_source(ListSource::HtmlList);
        m.set_list_path(list_path);
        m.set_link_interval("45");
        m.state().click_x = {-1920, 0, 5, 1919, -1, 2000000};
        m.state().click_y = {-1080, 1, 6, 1079, -2, -2000000};
        m.state().click_active = {1, 0, 1, 0, 0, 1};
        const std::vector<std::string> break_texts{"-5", "0", "3", "32767", "-32768", "12", "60"};
        for (int i = 0; i < 7; ++i) m.set_break_text(i, break_texts[i]);
        m.set_mover_enabled(0);
        m.set_clicks_enabled(1);
        m.set_autorun_disabled(1);
        m.set_autorun_seconds("7");
        m.state().info_window_hidden = 1;
        const std::string first = saved();

        const Controls before = m.controls();
        const RunState state_before = m.state();
        MainWindowModel& again = start();
        EXPECT_EQ(again.controls().list_path, list_path);
        EXPECT_EQ(again.controls().link_interval, "45");
        EXPECT_EQ(again.controls().list_source, ListSource::HtmlList);
        EXPECT_EQ(again.state().click_x, state_before.click_x);
        EXPECT_EQ(again.state().click_y, state_before.click_y);
        EXPECT_EQ(again.state().click_active, state_before.click_active);
        EXPECT_EQ(again.state().breaks, state_before.breaks);
        EXPECT_EQ(again.controls().break_texts, before.break_texts);
        EXPECT_EQ(again.controls().mover_enabled, 0);
        EXPECT_EQ(again.controls().clicks_enabled, 1);
        EXPECT_EQ(again.controls().autorun_disabled, 1);
        EXPECT_EQ(again.controls().autorun_seconds, "7");
        EXPECT_EQ(again.state().info_window_hidden, 1);
        EXPECT_EQ(again.controls().position_colours[0], Controls::kPositionSet);
        EXPECT_EQ(again.controls().position_colours[1], Controls::kPositionNotSet);
        EXPECT_EQ(saved(), first);
    }
}

TEST_F(SettingsHandlersTest, NegativeValuesAreWrittenWithTheirSignAndRestoredAsTyped) {
    MainWindowModel& m = start();
    m.set_break_text(0, "-5");
    m.state().click_x[2] = -1280;
    m.state().click_y[2] = -3;
    std::vector<std::string> lines = default_lines();
    lines[9] = "-1280 ";
    lines[10] = "-3 ";
    lines[21] = "-5 ";
    EXPECT_EQ(saved(), crlf_lines(lines));

    MainWindowModel& again = start();
    EXPECT_EQ(again.controls().break_texts[0], "-5");  // no blank in front, as the user types it
    EXPECT_EQ(again.state().breaks[0], -5);
    EXPECT_EQ(again.state().click_x[2], -1280);
    EXPECT_EQ(again.state().click_y[2], -3);
}

TEST_F(SettingsHandlersTest, AListSourceOutsideOneToFourLeavesTheSelection) {
    for (const char* number : {" 0 ", " 9 ", "-1 ", " 32767 "}) {
        SCOPED_TRACE(number);
        std::vector<std::string> lines = default_lines();
        lines[2] = number;
        write_file(ini_path, crlf_lines(lines));

        MainWindowModel& m = start();
        EXPECT_EQ(m.controls().list_source, ListSource::Disabled);

        m.select_list_source(ListSource::TextList);
        m.restore_options();
        EXPECT_EQ(m.controls().list_source, ListSource::TextList);
        // The next save writes the option that is selected.
        lines[2] = " 2 ";
        EXPECT_EQ(saved(), crlf_lines(lines));
    }
}

TEST_F(SettingsHandlersTest, TheDefaultListAtStartUpPutsItsPathIntoTheListPath) {
    std::vector<std::string> lines = default_lines();
    lines[0] = "/home/ann/links.txt";
    lines[2] = " 3 ";
    write_file(ini_path, crlf_lines(lines));
    write_file(testing::native(program + "/defaultlinks.txt"), "http://example.org/\r\n");

    MainWindowModel& m = start();
    EXPECT_EQ(m.controls().list_source, ListSource::DefaultList);
    EXPECT_EQ(m.controls().list_path, testing::native(program + "/defaultlinks.txt"));
    EXPECT_EQ(m.state().link_count, 0);  // the window is not ready: no list is read
    EXPECT_TRUE(boxes().empty());
}

TEST_F(SettingsHandlersTest, RestoringTheDefaultListWhileSelectedKeepsLine1) {
    std::vector<std::string> lines = default_lines();
    lines[2] = " 3 ";
    write_file(ini_path, crlf_lines(lines));
    write_file(testing::native(program + "/defaultlinks.txt"),
               "http://example.org/1\r\nhttp://example.org/2\r\nhttp://example.org/3\r\n");
    MainWindowModel& m = start();
    make_ready();

    lines[0] = "/home/ann/links.txt";
    write_file(ini_path, crlf_lines(lines));
    m.restore_options();
    EXPECT_EQ(m.controls().list_path, "/home/ann/links.txt");
    // The restored source is loaded once the restore is done.
    EXPECT_EQ(m.state().link_count, 3);
    EXPECT_TRUE(boxes().empty());
}

// "Restore options" after start-up: the restored list is loaded after every value is in place,
// even when its option was selected already, so table and count match the restored path.
TEST_F(SettingsHandlersTest, RestoringFromTheMenuLoadsTheRestoredListOnce) {
    write_file(testing::native(program + "/two.txt"), "http://example.org/a\r\nhttp://example.org/b\r\n");
    write_file(testing::native(program + "/three.txt"),
               "http://example.org/1\r\nhttp://example.org/2\r\nhttp://example.org/3\r\n");
    MainWindowModel& m = start();
    make_ready();
    m.set_list_path(testing::native(program + "/two.txt"));
    m.choose_list_source(ListSource::TextList);
    ASSERT_EQ(m.state().link_count, 2);

    std::vector<std::string> lines = default_lines();
    lines[0] = testing::native(program + "/three.txt");
    lines[2] = " 2 ";
    write_file(ini_path, crlf_lines(lines));
    m.restore_options();
    EXPECT_EQ(m.state().link_count, 3);
    EXPECT_EQ(m.controls().links_found_caption, "Links found: 3");
    EXPECT_TRUE(m.state().window_ready);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(SettingsHandlersTest, ARestoredListThatCannotBeReadIsReportedOnce) {
    MainWindowModel& m = start();
    make_ready();
    std::vector<std::string> lines = default_lines("9");
    lines[0] = testing::native(program + "/missing.txt");
    lines[2] = " 2 ";  // a newly selected option: its Click must not load in mid-restore
    write_file(ini_path, crlf_lines(lines));
    m.restore_options();
    EXPECT_EQ(m.controls().list_source, ListSource::TextList);
    EXPECT_EQ(m.controls().autorun_seconds, "9");
    EXPECT_EQ(m.state().link_count, 0);
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(SettingsHandlersTest, RestoringFromTheMenuWithoutAFileSaysSoAndChangesNothing) {
    MainWindowModel& m = start();
    make_ready();
    m.set_autorun_seconds("7");
    m.state().click_x[0] = 321;
    m.state().click_active[0] = 1;
    m.set_break_text(3, "4");
    m.restore_options();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Pelmorand");
    EXPECT_NE(boxes()[0].text.find(ini_path), std::string::npos) << boxes()[0].text;
    EXPECT_EQ(m.controls().autorun_seconds, "7");
    EXPECT_EQ(m.state().click_x[0], 321);
    EXPECT_EQ(m.state().click_active[0], 1);
    EXPECT_EQ(m.state().breaks[3], 4);
}

TEST_F(SettingsHandlersTest, AClickActiveOfSevenIsKeptButDoesNotCountAsSet) {
    std::vector<std::string> lines = default_lines();
    lines[5] = " 7 ";  // slot 0
    lines[8] = " 1 ";  // slot 1
    write_file(ini_path, crlf_lines(lines));
    MainWindowModel& m = start();
    EXPECT_EQ(m.state().click_active[0], 7);
    EXPECT_EQ(m.controls().position_colours[0], Controls::kPositionNotSet);
    EXPECT_EQ(m.controls().position_colours[1], Controls::kPositionSet);
    EXPECT_EQ(saved(), crlf_lines(lines));
}

// The bytes a save writes for the same values stay the bytes earlier versions wrote, so that
// files written by either read the same in both.
TEST_F(SettingsHandlersTest, SavedBytesMatchTheGoldenFile) {
    MainWindowModel& m = start();
    m.set_list_path("/home/ann/my lists/bookmarks, old.html");
    m.set_link_interval(" 45");
    m.select_list_source(ListSource::HtmlList);
    for (int i = 0; i < RunState::kSlots; ++i) {
        m.state().click_x[i] = -1920 + 100 * i;
        m.state().click_y[i] = 40 + i;
        m.state().click_active[i] = static_cast<int16_t>(i % 2);
    }
    const char* breaks[] = {"1", "-2", "3", "0", "32767", "-32768", "7"};
    for (int i = 0; i < RunState::kBreaks; ++i) {
        m.set_break_text(i, breaks[i]);
    }
    m.set_mover_enabled(0);
    m.set_clicks_enabled(1);
    m.set_autorun_disabled(1);
    m.set_autorun_seconds("\"5\"");
    m.state().info_window_hidden = 1;
    const std::optional<std::string> golden =
        read_whole_file(PELMORAND_GOLDEN_DIR "/everything_changed.ini");
    ASSERT_TRUE(golden);
    EXPECT_EQ(saved(), *golden);
    EXPECT_EQ(saved(), *golden);  // and a second save of what the first wrote reads the same

    // Restoring the golden file and saving it again changes no byte.
    write_file(ini_path, *golden);
    start();
    EXPECT_EQ(saved(), *golden);
}

struct UnusableFile {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: no file
    testing::Ini expected;
    bool kept_as_backup;  // the file held settings a save would lose: it is kept as surf.ini.bak
};

// The default file with one line changed.
std::string default_file_with(size_t line_index, const std::string& line) {
    std::vector<std::string> lines = default_lines();
    lines.at(line_index) = line;
    return crlf_lines(lines);
}

testing::Ini with_number(const char* name, int index, int64_t value) {
    testing::Ini ini;
    ini(name, index) = value;
    return ini;
}

testing::Ini first_ten_lines_read() {
    testing::Ini ini;
    ini("list path") = "/home/ann/links.txt";
    ini("link interval") = "45";
    ini("list source") = int64_t{2};
    ini("click x", 0) = int64_t{-3};
    ini("click y", 0) = int64_t{4};
    ini("click set", 0) = int64_t{1};
    ini("click x", 1) = int64_t{5};
    ini("click y", 1) = int64_t{6};
    ini("click set", 1) = int64_t{1};
    ini("click x", 2) = int64_t{7};
    return ini;
}

testing::Ini first_text_only(std::string list_path) {
    testing::Ini ini;
    ini("list path") = std::move(list_path);
    return ini;
}

class SettingsUnusableFileTest : public SettingsHandlersTest,
                                 public ::testing::WithParamInterface<UnusableFile> {};

// What the file does not hold takes the defaults; in particular the breaks follow their boxes.
TEST_P(SettingsUnusableFileTest, StartsWithTheDefaultsForWhatItLacks) {
    if (GetParam().bytes) {
        write_file(ini_path, *GetParam().bytes);
    }
    MainWindowModel& m = start();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(m.controls().break_texts[i], "10");
        EXPECT_EQ(m.state().breaks[i], 10);
    }
    EXPECT_EQ(saved(), testing::format(GetParam().expected));
    EXPECT_TRUE(boxes().empty());
    // The first save after reading a damaged file keeps that file whole first; later saves
    // replace only the new file.
    const std::string backup = ini_path + ".bak";
    if (GetParam().kept_as_backup) {
        EXPECT_EQ(read_whole_file(backup), GetParam().bytes);
        m.set_autorun_seconds("44");
        m.save_settings();
        EXPECT_EQ(read_whole_file(backup), GetParam().bytes);
    } else {
        EXPECT_FALSE(std::filesystem::exists(backup));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsUnusableFileTest,
    ::testing::
        Values(UnusableFile{"missing", std::nullopt, testing::Ini{}, false},
               UnusableFile{"empty", std::string(), testing::Ini{}, false},
               UnusableFile{"whole", crlf_lines(default_lines()), testing::Ini{}, false},
               UnusableFile{"number_beyond_its_range", default_file_with(3, " 9999999999 "),
                            with_number("click x", 0, 2147483647), true},
               UnusableFile{"check_box_of_five", default_file_with(28, " 5 "),
                            with_number("mover enabled", -1, 0), true},
               UnusableFile{
                   "ten_lines",
                   crlf_lines(std::vector<std::string>{"/home/ann/links.txt", "45", " 2 ", "-3 ",
                                                       " 4 ", " 1 ", " 5 ", " 6 ", " 1 ", " 7 "}),
                   first_ten_lines_read(), true},
               UnusableFile{"binary_garbage", std::string("\x01\xff\x7f#!?\x00zz", 9),
                            first_text_only(std::string("\x01\xff\x7f#!?\x00zz", 9)), true},
               UnusableFile{"words_everywhere", crlf_lines(std::vector<std::string>(33, "word")),
                            [] {
                                testing::Ini ini;
                                ini("list path") = ini("link interval") = ini("autorun seconds") =
                                    "word";
                                return ini;
                            }(),
                            true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsHandlersTest, SavesToTheConfigFolderWhenTheProgramFolderCannotBeWritten) {
    desktop.folder = root / "a_file/program";  // its parent is a file: nobody can write there
    MainWindowModel& m = start();
    m.set_autorun_seconds("33");
    m.save_settings();
    EXPECT_TRUE(boxes().empty());
    const std::string config_file = root / (std::string("config/") + testing::kConfigFolderName + "/surf.ini");
    EXPECT_EQ(read_whole_file(config_file), crlf_lines(default_lines("33")));
    EXPECT_EQ(start().controls().autorun_seconds, "33");
}

// Pipes, links and permission bits in the file system are POSIX means.
#ifndef _WIN32
TEST_F(SettingsHandlersTest, ANewSettingsFileIsTheUsersAloneAndAnOldOneKeepsItsMode) {
    start();
    saved();
    struct stat info {};
    ASSERT_EQ(::stat(ini_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::chmod(ini_path.c_str(), 0644), 0);
    saved();
    ASSERT_EQ(::stat(ini_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

struct UnreadableSettings {
    const char* name;
    // Puts what cannot be read at surf.ini's path; returns a word of the reason given.
    const char* (*make)(const std::string& ini_path);
    // Whether it still stands as it was (compared before the start and after the saves).
    std::string (*look)(const std::string& ini_path);
};

std::string link_look(const std::string& path) {
    std::error_code error;
    return std::filesystem::read_symlink(path, error).string() + "|" +
           (std::filesystem::exists(path) ? "target" : "no target");
}

std::string type_look(const std::string& path) {
    std::error_code error;
    return std::to_string(static_cast<int>(std::filesystem::symlink_status(path, error).type()));
}

class SettingsUnreadableFileTest : public SettingsHandlersTest,
                                   public ::testing::WithParamInterface<UnreadableSettings> {};

// The settings may be in there; saving the defaults over them would lose them. The start says so,
// the first save says it cannot save there, later saves say nothing, and the file stays.
TEST_P(SettingsUnreadableFileTest, IsReportedAtStartAndNeverWrittenOver) {
    const char* reason = GetParam().make(ini_path);
    const std::string before = GetParam().look(ini_path);

    MainWindowModel& m = start();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find(ini_path), std::string::npos) << boxes()[0].text;
    EXPECT_NE(boxes()[0].text.find("cannot be read"), std::string::npos) << boxes()[0].text;
    EXPECT_NE(boxes()[0].text.find(reason), std::string::npos) << boxes()[0].text;
    EXPECT_EQ(m.controls().autorun_seconds, "20");  // the defaults

    m.set_autorun_seconds("33");
    m.save_settings();
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_NE(boxes()[1].text.find(ini_path), std::string::npos) << boxes()[1].text;
    m.save_settings();
    m.start_run();  // a run saves too
    EXPECT_EQ(boxes().size(), 2u) << "the user was told more than once";
    EXPECT_EQ(GetParam().look(ini_path), before);
    EXPECT_FALSE(std::filesystem::exists(ini_path + ".bak"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsUnreadableFileTest,
    ::testing::Values(
        // A dotfiles link whose repository is not there (not checked out, an unmounted disk).
        UnreadableSettings{"LinkToAMissingFile",
                           [](const std::string& path) {
                               std::filesystem::create_symlink("dotfiles/surf.ini", path);
                               return "symbolic link";
                           },
                           link_look},
        UnreadableSettings{"Pipe",
                           [](const std::string& path) {
                               if (testing::pipe_without_writer(path).empty()) ADD_FAILURE();
                               return "pipe";
                           },
                           type_look},
        UnreadableSettings{"Folder",
                           [](const std::string& path) {
                               std::filesystem::create_directory(path);
                               return "folder";
                           },
                           type_look}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the file can be read again, "Restore options" reads it and saves go there again.
TEST_F(SettingsHandlersTest, AFileReadableAgainIsRestoredAndThenSaved) {
    std::filesystem::create_directory(ini_path);
    MainWindowModel& m = start();
    ASSERT_EQ(boxes().size(), 1u);
    std::filesystem::remove(ini_path);
    write_file(ini_path, crlf_lines(default_lines("55")));
    m.restore_options();
    EXPECT_EQ(m.controls().autorun_seconds, "55");
    m.set_autorun_seconds("56");
    EXPECT_EQ(saved(), crlf_lines(default_lines("56")));
    EXPECT_EQ(boxes().size(), 1u);
}
#endif

// The failed saves below are made with the POSIX system's own means (a parent that is a file
// gives ENOTDIR, a file-size limit, permission bits, a killed child process).
#ifndef _WIN32
TEST_F(SettingsHandlersTest, ASaveWhereNothingCanBeWrittenNamesTheFileAndWhy) {
    desktop.folder = root / "a_file/program";
    ScopedEnv no_config{testing::kConfigHomeVariable, root / "a_file/config"};
    start().save_settings();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Pelmorand");
    const std::string text = boxes()[0].text;
    EXPECT_NE(text.find(root / (std::string("a_file/config/") + testing::kConfigFolderName + "/surf.ini")), std::string::npos) << text;
    EXPECT_NE(text.find("Not a directory"), std::string::npos) << text;
}

// Lowers the largest file this process may write, the way a full disk stops a write; root is
// bound by it too. SIGXFSZ is ignored so that the write fails with EFBIG instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t old_handler_;
};

TEST_F(SettingsHandlersTest, ASaveThatCannotBeWrittenWholeKeepsTheOldFile) {
    MainWindowModel& m = start();
    const std::string old = saved();
    m.set_list_path(std::string(4000, 'x'));
    {
        FileSizeLimit full_disk(1024);
        m.save_settings();
    }
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find(ini_path), std::string::npos) << boxes()[0].text;
    EXPECT_EQ(read_whole_file(ini_path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program),
                            std::filesystem::directory_iterator()),
              1);  // the settings file alone: no temporary file is left behind
}

TEST_F(SettingsHandlersTest, AReadOnlyProgramFolderKeepsTheOldFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, whom permission bits do not stop from writing; the "
                        "full-disk and parent-is-a-file cases cover the failed save";
    }
    MainWindowModel& m = start();
    const std::string old = saved();
    ScopedEnv no_config{testing::kConfigHomeVariable, root / "a_file/config"};
    ::chmod(program.c_str(), 0555);
    m.set_autorun_seconds("99");
    m.save_settings();
    ::chmod(program.c_str(), 0755);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(read_whole_file(ini_path), old);
}

// A save killed at any moment leaves surf.ini as the old file or the new one, never a part.
TEST_F(SettingsHandlersTest, ASaveKilledMidwayLeavesAWholeFile) {
    MainWindowModel& m = start();
    const std::string big_a(1 << 20, 'a');
    const std::string big_b(1 << 20, 'b');
    m.set_list_path(big_a);
    const std::string file_a = saved();
    m.set_list_path(big_b);
    const std::string file_b = saved();

    for (int round = 0; round < 12; ++round) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            for (int i = 0;; ++i) {
                m.set_list_path(i % 2 == 0 ? big_a : big_b);
                m.save_settings();
                if (::write(pipe_fds[1], "s", 1) != 1) ::_exit(1);
            }
        }
        ::close(pipe_fds[1]);
        // Let the child finish a few saves, then kill it at a moment that varies by round.
        for (int saves = 0; saves < 1 + round % 3; ++saves) {
            pollfd ready{pipe_fds[0], POLLIN, 0};
            ASSERT_EQ(::poll(&ready, 1, 20000), 1) << "the saving child stopped saving";
            char byte;
            ASSERT_EQ(::read(pipe_fds[0], &byte, 1), 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(150 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipe_fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status));

        const std::optional<std::string> now = read_whole_file(ini_path);
        ASSERT_TRUE(now);
        EXPECT_TRUE(*now == file_a || *now == file_b)
            << "round " << round << ": a file of " << now->size() << " bytes";
    }
    EXPECT_TRUE(boxes().empty());
}

#endif

}  // namespace
}  // namespace pelmorand
