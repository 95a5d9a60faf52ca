#include "app/command/request_protocol.h"

namespace pelmorand {
namespace {

constexpr std::string_view kRequestPrefix = "request ";
constexpr int kHighestStatus = 125;

}  // namespace

std::string request_line(CommandLine::Request request) {
    if (request == CommandLine::Request::None) return "";
    return std::string(kRequestPrefix) + request_word(request) + '\n';
}

std::optional<CommandLine::Request> request_of_line(std::string_view line) {
    using Request = CommandLine::Request;
    for (const Request request : {Request::Run, Request::Stop, Request::Status, Request::Quit}) {
        if (line == request_line(request)) return request;
    }
    return std::nullopt;
}

std::string answer_line(const RequestAnswer& answer) {
    std::string line = std::to_string(answer.status) + ' ' + answer.text;
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    if (line.size() > kLongestAnswerLine - 1) line.resize(kLongestAnswerLine - 1);
    return line + '\n';
}

std::optional<RequestAnswer> answer_of_line(std::string_view line) {
    if (line.size() > kLongestAnswerLine || line.empty() || line.back() != '\n') {
        return std::nullopt;
    }
    line.remove_suffix(1);
    const std::string_view::size_type blank = line.find(' ');
    // One to three digits: no sign, no leading blank, nothing a number reader would skip.
    if (blank == std::string_view::npos || blank == 0 || blank > 3) return std::nullopt;
    int status = 0;
    for (const char digit : line.substr(0, blank)) {
        if (digit < '0' || digit > '9') return std::nullopt;
        status = status * 10 + (digit - '0');
    }
    if (status > kHighestStatus) return std::nullopt;
    const std::string_view text = line.substr(blank + 1);
    if (text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos) {
        return std::nullopt;
    }
    return RequestAnswer{status, std::string(text)};
}

std::optional<AskReport> report_of(CommandLine::Request request, AskOutcome outcome,
                                   const RequestAnswer& answer) {
    switch (outcome) {
        case AskOutcome::NotRunning:
            if (request == CommandLine::Request::Run) return std::nullopt;
            return AskReport{3, "not running\n", ""};
        case AskOutcome::NoAnswer:
            return AskReport{1, "",
                             "pelmorand: a copy of the program is running but does not answer\n"};
        case AskOutcome::Answered: break;
    }
    if (answer.status != 0) return AskReport{answer.status, "", "pelmorand: " + answer.text + '\n'};
    if (request == CommandLine::Request::Status) return AskReport{0, answer.text + '\n', ""};
    return AskReport{0, "", ""};
}

}  // namespace pelmorand
