// The built program's command line, as a shell user meets it: --help and --version print and
// end without a display; anything else gets the usage line on stderr and status 2, and no window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pelmorand/version.h"
#include "tests/e2e/support/program_under_test.h"

namespace pelmorand::e2e {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // the exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the built program with `arguments` and no display at all (neither X11 nor Wayland), with
// its standard output and error each in a file of their own.
Outcome run_without_display(const std::vector<std::string>& arguments) {
    const fs::path folder =
        fs::temp_directory_path() / ("pelmorand-cli-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string out_path = (folder / "out").string();
    const std::string err_path = (folder / "err").string();

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&files, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);

    std::vector<std::string> args{ProgramUnderTest::built_program()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + folder.string(), "LANG=C.UTF-8"};
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    Outcome outcome;
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    outcome.out = read_all(out_path);
    outcome.err = read_all(err_path);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return outcome;
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (ProgramUnderTest::built_program().empty()) {
            GTEST_SKIP() << "this build has no program (PELMORAND_GUI off?)";
        }
    }
};

const char* const kUsage =
    "Usage: pelmorand [--run | --stop | --status | --quit] [--help] [--version]\n";

TEST_F(CommandLineTest, HelpPrintsTheUsageAndTheOptionsAndSucceedsWithoutADisplay) {
    for (const char* option : {"--help", "-h"}) {
        const Outcome o = run_without_display({option});
        EXPECT_EQ(o.status, 0) << option << ": " << o.err;
        EXPECT_EQ(o.out.rfind(kUsage, 0), 0U) << o.out;
        EXPECT_NE(o.out.find("--version"), std::string::npos) << o.out;
        EXPECT_EQ(o.err, "") << option;
    }
}

TEST_F(CommandLineTest, VersionPrintsTheProjectVersionAndSucceedsWithoutADisplay) {
    for (const char* option : {"--version", "-V"}) {
        const Outcome o = run_without_display({option});
        EXPECT_EQ(o.status, 0) << option << ": " << o.err;
        EXPECT_EQ(o.out, std::string("pelmorand ") + kVersion + "\n");
        EXPECT_EQ(o.err, "") << option;
    }
}

TEST_F(CommandLineTest, AnythingElseGetsTheUsageLineOnStderrAndStatusTwo) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"-x"}, {"links.txt"}, {"--help", "extra"}}) {
        const Outcome o = run_without_display(arguments);
        EXPECT_EQ(o.status, 2) << arguments.back();
        EXPECT_EQ(o.out, "") << arguments.back();
        EXPECT_NE(o.err.find(kUsage), std::string::npos)
            << o.err;
        EXPECT_NE(o.err.find(arguments.back()), std::string::npos)
            << "names what was wrong: " << o.err;
    }
}

TEST_F(CommandLineTest, RequestsWithNoCopyRunningSayNotRunningAndStatusThree) {
    for (const char* option : {"--status", "--stop", "--quit"}) {
        const Outcome o = run_without_display({option});
        EXPECT_EQ(o.status, 3) << option << ": " << o.err;
        EXPECT_EQ(o.out, "not running\n") << option;
    }
}

TEST_F(CommandLineTest, NoArgumentsAndNoDisplayIsRefusedWithAMessage) {
    const Outcome o = run_without_display({});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("pelmorand: "), std::string::npos) << o.err;
}

}  // namespace
}  // namespace pelmorand::e2e
