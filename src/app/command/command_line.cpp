#include "app/command/command_line.h"

#include "pelmorand/version.h"

namespace pelmorand {

namespace {

struct RequestOption {
    const char* option;
    CommandLine::Request request;
    const char* word;
};
constexpr RequestOption kRequests[] = {
    {"--run", CommandLine::Request::Run, "run"},
    {"--stop", CommandLine::Request::Stop, "stop"},
    {"--status", CommandLine::Request::Status, "status"},
    {"--quit", CommandLine::Request::Quit, "quit"},
};

}  // namespace

const char* request_word(CommandLine::Request request) {
    for (const RequestOption& r : kRequests) {
        if (r.request == request) return r.word;
    }
    return "";
}

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine result;
    for (const std::string& argument : arguments) {
        const RequestOption* asked = nullptr;
        for (const RequestOption& r : kRequests) {
            if (argument == r.option) asked = &r;
        }
        if (asked != nullptr) {
            if (result.request != CommandLine::Request::None && result.request != asked->request) {
                return {CommandLine::Action::Misused, argument, CommandLine::Request::None};
            }
            result.request = asked->request;
        } else if (argument == "--help" || argument == "-h") {
            result.action = CommandLine::Action::ShowHelp;
        } else if (argument == "--version" || argument == "-V") {
            if (result.action == CommandLine::Action::Start) {
                result.action = CommandLine::Action::ShowVersion;
            }
        } else {
            // Options and operands alike: the program opens no file named on its command line,
            // and a mistyped option must not start a program that moves the pointer.
            return {CommandLine::Action::Misused, argument, CommandLine::Request::None};
        }
    }
    return result;
}

std::string usage_line() {
    return "Usage: pelmorand [--run | --stop | --status | --quit] [--help] [--version]";
}

namespace {

// `text` broken into lines of at most `width` characters at blanks.
std::string wrapped(const std::string& text, size_t width) {
    std::string out;
    size_t line_length = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const size_t word_length = end - start;
        if (line_length > 0 && line_length + 1 + word_length > width) {
            out += '\n';
            line_length = 0;
        } else if (line_length > 0) {
            out += ' ';
            ++line_length;
        }
        out.append(text, start, word_length);
        line_length += word_length;
        start = end + 1;
    }
    return out + '\n';
}

}  // namespace

namespace {

// The help text around what differs between the systems: what the program needs of the desktop
// (a paragraph, or "") and where it keeps its files (a paragraph).
std::string help_text_with(const std::string& desktop_needs, const std::string& files) {
    return usage_line() +
           "\n"
           "\n"
           "Keeps an unattended computer looking busy: opens links from a list in the default\n"
           "browser, moves the mouse pointer on a circle and clicks captured screen positions,\n"
           "from RUN or after a time without mouse movement.\n" +
           desktop_needs +
           "\n"
           "Options:\n"
           "  --run          start a run now, as RUN does (with no copy running, start\n"
           "                 the program and run)\n"
           "  --stop         end the running copy's run\n"
           "  --status       print what the running copy does: idle, running since\n"
           "                 HH:MM:SS, autorun in N s or autorun off\n"
           "  --quit         close the running copy without saving, as Exit does\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n"
           "\n"
           "Exit status: 0 done; 2 unknown option; 3 no copy is running (--stop, --status,\n"
           "--quit); 4 --run refused while a click position waits for Enter; 1 other failures.\n"
           "\n" +
           files;
}

}  // namespace

std::string help_text() {
    return help_text_with(
        wrapped(kDesktopNeeds, 80),
        "Settings are kept in surf.ini beside the program when its folder is writable, else\n"
        "in $XDG_CONFIG_HOME/pelmorand (~/.config/pelmorand). A second start brings the\n"
        "running copy's window to the front. Preferences (keep awake, stop on lock, working\n"
        "hours) are kept in pelmorand.ini beside surf.ini.\n");
}

std::string windows_help_text() {
    return help_text_with(
        "",
        "Settings are kept in surf.ini beside the program when its folder is writable, else\n"
        "in %APPDATA%\\Pelmorand. A second start brings the running copy's window to the\n"
        "front. Preferences (keep awake, stop on lock, working hours) are kept in\n"
        "pelmorand.ini beside surf.ini.\n"
        "\n"
        "The answers are printed on the console the command was started from. Command\n"
        "Prompt does not wait for a windowed program: use start /wait pelmorand --status\n"
        "there to read the answer before the next prompt and the exit status from\n"
        "%ERRORLEVEL%; in PowerShell, pipe it: pelmorand --status | Out-String.\n");
}

std::string version_text() {
    return std::string("pelmorand ") + kVersion + "\n";
}

}  // namespace pelmorand
