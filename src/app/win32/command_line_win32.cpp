#include "app/win32/command_line_win32.h"

#include <shellapi.h>
#include <windows.h>

#include "app/win32/console_output.h"
#include "pelmorand/version.h"
#include "platform/win32/wide_text.h"

namespace pelmorand {

std::vector<std::string> program_arguments() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> out;
    if (arguments == nullptr) return out;
    for (int i = 1; i < count; ++i) out.push_back(to_utf8(arguments[i]));
    ::LocalFree(arguments);
    return out;
}

std::optional<int> follow_command_line(const CommandLine& command_line,
                                       const std::optional<CopyChannel>& channel) {
    switch (command_line.action) {
        case CommandLine::Action::ShowHelp:
            write_standard(StandardStream::Output, windows_help_text());
            return 0;
        case CommandLine::Action::ShowVersion:
            write_standard(StandardStream::Output, version_text());
            return 0;
        case CommandLine::Action::Misused:
            write_standard(StandardStream::Error, "pelmorand: unknown argument '" +
                                                      command_line.offending + "'\n" +
                                                      usage_line() + "\n");
            return 2;
        case CommandLine::Action::Start: break;
    }
    if (command_line.request == CommandLine::Request::None) return std::nullopt;
    RequestAnswer answer;
    AskOutcome outcome = AskOutcome::NoAnswer;  // without a channel no copy can be asked
    if (channel) outcome = ask_running_copy(*channel, command_line.request, answer);
    const std::optional<AskReport> report = report_of(command_line.request, outcome, answer);
    if (!report) return std::nullopt;
    write_standard(StandardStream::Output, report->out);
    write_standard(StandardStream::Error, report->err);
    return report->status;
}

}  // namespace pelmorand
