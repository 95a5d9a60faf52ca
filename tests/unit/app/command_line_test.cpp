// The command line: what each set of arguments asks the program to do.
#include "app/command/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelmorand/version.h"

namespace pelmorand {
namespace {

using Action = CommandLine::Action;
using Request = CommandLine::Request;

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Action action;
    std::string offending;
    Request request = Request::None;
};

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, ReadsTheArguments) {
    const CommandLine line = parse_command_line(GetParam().arguments);
    EXPECT_EQ(line.action, GetParam().action);
    EXPECT_EQ(line.offending, GetParam().offending);
    EXPECT_EQ(line.request, GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        Case{"NoneStartsTheProgram", {}, Action::Start, ""},
        Case{"LongHelp", {"--help"}, Action::ShowHelp, ""},
        Case{"ShortHelp", {"-h"}, Action::ShowHelp, ""},
        Case{"LongVersion", {"--version"}, Action::ShowVersion, ""},
        Case{"ShortVersion", {"-V"}, Action::ShowVersion, ""},
        Case{"HelpWinsOverAVersionBeforeIt", {"--version", "--help"}, Action::ShowHelp, ""},
        Case{"HelpWinsOverAVersionAfterIt", {"--help", "--version"}, Action::ShowHelp, ""},
        Case{"UnknownLongOption", {"--verbose"}, Action::Misused, "--verbose"},
        Case{"UnknownShortOption", {"-x"}, Action::Misused, "-x"},
        Case{"OptionWithAValueIsNotOurs", {"--help=all"}, Action::Misused, "--help=all"},
        Case{"ToolkitOptionIsRefused", {"-platform"}, Action::Misused, "-platform"},
        Case{"AFileNameIsRefused", {"links.txt"}, Action::Misused, "links.txt"},
        Case{"AnEmptyArgumentIsRefused", {""}, Action::Misused, ""},
        Case{"TheFirstBadArgumentIsNamedEvenAfterHelp",
             {"--help", "--bogus", "--worse"},
             Action::Misused,
             "--bogus"},
        Case{"Run", {"--run"}, Action::Start, "", Request::Run},
        Case{"Stop", {"--stop"}, Action::Start, "", Request::Stop},
        Case{"Status", {"--status"}, Action::Start, "", Request::Status},
        Case{"Quit", {"--quit"}, Action::Start, "", Request::Quit},
        Case{"SameRequestTwice", {"--run", "--run"}, Action::Start, "", Request::Run},
        Case{"TwoRequestsAreRefused", {"--run", "--stop"}, Action::Misused, "--stop"},
        Case{"HelpWinsOverARequest", {"--status", "--help"}, Action::ShowHelp, "", Request::Status},
        Case{"RequestWithAValueIsNotOurs", {"--run=now"}, Action::Misused, "--run=now"},
        Case{"ShortRequestIsNotOurs", {"-r"}, Action::Misused, "-r"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLineTexts, UsageHelpAndVersionSayWhatTheyShould) {
    EXPECT_EQ(usage_line(),
              "Usage: pelmorand [--run | --stop | --status | --quit] [--help] [--version]");
    EXPECT_EQ(help_text().rfind(usage_line() + "\n", 0), 0U) << "help starts with the usage";
    for (const char* option : {"--version", "--run", "--stop", "--status", "--quit"}) {
        EXPECT_NE(help_text().find(option), std::string::npos) << option;
    }
    // The desktops it runs on, as the program serves them today: X11 and Wayland's portals.
    EXPECT_NE(help_text().find("X11 session"), std::string::npos);
    EXPECT_NE(help_text().find("Wayland desktop whose portals"), std::string::npos);
    EXPECT_EQ(version_text(), std::string("pelmorand ") + kVersion + "\n");
}

TEST(CommandLineTexts, WindowsHelpSaysWhereTheWindowsProgramKeepsItsFiles) {
    const std::string help = windows_help_text();
    EXPECT_EQ(help.rfind(usage_line() + "\n", 0), 0U) << "help starts with the usage";
    for (const char* option : {"--version", "--run", "--stop", "--status", "--quit"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    EXPECT_NE(help.find("%APPDATA%\\Pelmorand"), std::string::npos);
    EXPECT_NE(help.find("start /wait"), std::string::npos) << "how Command Prompt waits for it";
    for (const char* linux_only : {"X11", "Wayland", "XDG_CONFIG_HOME"}) {
        EXPECT_EQ(help.find(linux_only), std::string::npos) << linux_only;
    }
}

}  // namespace
}  // namespace pelmorand
