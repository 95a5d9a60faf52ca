// Fuzzes the command channel's lines with any bytes, as the running copy reads a later start's
// request and the later start reads the answer: only the exact line of a request is one, and
// every answer that is read, or written from any text, reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/command/request_protocol.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pelmorand;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // A request is taken from its own line alone, and is never None.
    if (const std::optional<CommandLine::Request> request = request_of_line(bytes)) {
        check(*request != CommandLine::Request::None);
        check(request_line(*request) == bytes);
        check(bytes.size() <= kLongestRequestLine);
    }

    // An answer that is read is written back so that it reads the same, within the longest line.
    if (const std::optional<RequestAnswer> answer = answer_of_line(bytes)) {
        check(answer->status >= 0 && answer->status <= 125);
        const std::string line = answer_line(*answer);
        check(line.size() <= kLongestAnswerLine);
        const std::optional<RequestAnswer> again = answer_of_line(line);
        check(again && again->status == answer->status && again->text == answer->text);
    }

    // Any text (and a status the first byte chooses) is written as one line that reads back:
    // the same status, the text less its line breaks and what goes past the longest line.
    const int status = size == 0 ? 0 : data[0] % 126;
    const std::string line = answer_line({status, std::string(bytes)});
    check(line.size() <= kLongestAnswerLine && line.back() == '\n');
    check(line.find_first_of("\r\n") == line.size() - 1);
    const std::optional<RequestAnswer> back = answer_of_line(line);
    check(back && back->status == status);
    check(back->text.size() <= bytes.size());
    for (size_t i = 0; i < back->text.size(); ++i) {
        check(back->text[i] == bytes[i] ||
              ((bytes[i] == '\n' || bytes[i] == '\r') && back->text[i] == ' '));
    }
    return 0;
}
