#include "links/web_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelmorand {
namespace {

struct AddressCase {
    const char* name;
    std::string link;
    std::optional<std::string> address;
};

class WebAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddress, DecidesWhatReachesTheBrowser) {
    EXPECT_EQ(web_address(GetParam().link), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Links, WebAddress,
    ::testing::Values(
        AddressCase{"Http", "http://example.org/a?b=1&c=2#d", "http://example.org/a?b=1&c=2#d"},
        AddressCase{"Https", "https://example.org/", "https://example.org/"},
        AddressCase{"SchemeInCapitals", "HTTP://Example.org/Path", "http://Example.org/Path"},
        AddressCase{"BareWwwHost", "www.example.org/x", "http://www.example.org/x"},
        AddressCase{"BareWwwInCapitals", "WWW.example.org", "http://WWW.example.org"},
        AddressCase{"PercentAndParentheses", "http://en.x.org/wiki/A_(b)%20c",
                    "http://en.x.org/wiki/A_(b)%20c"},
        AddressCase{"PortAndUser", "http://u@example.org:8080/", "http://u@example.org:8080/"},
        AddressCase{"Empty", "", std::nullopt},
        AddressCase{"SchemeWithoutHost", "http://", std::nullopt},
        AddressCase{"EmptyHost", "http:///etc/passwd", std::nullopt},
        AddressCase{"WwwAlone", "www.", std::nullopt},
        AddressCase{"CommandSubstitution", "$(touch /tmp/x)", std::nullopt},
        AddressCase{"CommandSubstitutionInAUrl", "http://example.org/$(id)", std::nullopt},
        AddressCase{"Backticks", "http://example.org/`id`", std::nullopt},
        AddressCase{"Semicolon", "http://example.org/;reboot", std::nullopt},
        AddressCase{"Pipe", "http://example.org/|sh", std::nullopt},
        AddressCase{"SingleQuote", "http://example.org/'x", std::nullopt},
        AddressCase{"DoubleQuote", "http://example.org/\"x", std::nullopt},
        AddressCase{"Blank", "http://example.org/ -x", std::nullopt},
        AddressCase{"LeadingBlank", " http://example.org/", std::nullopt},
        AddressCase{"Newline", "http://example.org/\nx", std::nullopt},
        AddressCase{"Tab", "http://example.org/\tx", std::nullopt},
        AddressCase{"NonAscii", "http://example.org/\xc3\xa4", std::nullopt},
        AddressCase{"LocalProgram", "/usr/bin/xcalc", std::nullopt},
        AddressCase{"RelativeProgram", "xcalc", std::nullopt},
        AddressCase{"WindowsProgram", "c:\\windows\\system32\\calc.exe", std::nullopt},
        AddressCase{"FileUrl", "file:///etc/passwd", std::nullopt},
        AddressCase{"Javascript", "javascript:alert(1)", std::nullopt},
        AddressCase{"OtherScheme", "ftp://example.org/", std::nullopt},
        AddressCase{"OptionLookingLink", "--help", std::nullopt},
        AddressCase{"HttpWithoutSlashes", "http:example.org", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmorand
