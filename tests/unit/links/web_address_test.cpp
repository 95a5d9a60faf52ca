#include "links/web_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/address_as_written.h"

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
        // Web addresses, handed over with what they need encoded.
        AddressCase{"Http", "http://example.org/a?b=1&c=2#d", "http://example.org/a?b=1&c=2#d"},
        AddressCase{"Https", "https://example.org/", "https://example.org/"},
        AddressCase{"SchemeInCapitals", "HTTP://Example.org/Path", "http://Example.org/Path"},
        AddressCase{"BareWwwHost", "www.example.org/x", "http://www.example.org/x"},
        AddressCase{"BareWwwInCapitals", "WWW.example.org", "http://WWW.example.org"},
        AddressCase{"HostOnly", "http://example.org", "http://example.org"},
        AddressCase{"PortAndUser", "http://u:p@example.org:8080/", "http://u:p@example.org:8080/"},
        AddressCase{"AtSignInTheUserPart", "http://a@b@example.org/", "http://a%40b@example.org/"},
        AddressCase{"Ipv6Literal", "http://[::1]:8080/x", "http://[::1]:8080/x"},
        AddressCase{"EscapesKept", "http://example.org/a%20b%2Fc", "http://example.org/a%20b%2Fc"},
        AddressCase{"LonePercent", "http://example.org/100%", "http://example.org/100%25"},
        AddressCase{"PercentWithoutHexDigits", "http://example.org/%zz", "http://example.org/%25zz"},
        AddressCase{"Parentheses", "http://en.x.org/wiki/A_(b)", "http://en.x.org/wiki/A_%28b%29"},
        AddressCase{"NonAsciiPath", "http://de.wikipedia.org/wiki/K\xc3\xb6ln",
                    "http://de.wikipedia.org/wiki/K%C3%B6ln"},
        AddressCase{"NonAsciiQuery", "https://example.org/?q=\xe2\x82\xac",
                    "https://example.org/?q=%E2%82%AC"},
        AddressCase{"Windows1252Text", "http://example.org/K\xf6ln-\x80",
                    "http://example.org/K%C3%B6ln-%E2%82%AC"},
        AddressCase{"InternationalHost", "http://www.m\xc3\xbcller.de",
                    "http://www.xn--mller-kva.de"},
        AddressCase{"InternationalHostInCapitals", "http://M\xc3\x9cLLER.de/",
                    "http://xn--mller-kva.de/"},
        AddressCase{"BareWwwInternationalHost", "www.m\xc3\xbcller.de/a b",
                    "http://www.xn--mller-kva.de/a%20b"},
        AddressCase{"PathParameter", "http://example.org/a;jsessionid=AB12",
                    "http://example.org/a%3Bjsessionid=AB12"},
        AddressCase{"Blank", "http://example.org/ -x", "http://example.org/%20-x"},
        AddressCase{"BlanksAround", "  http://example.org/  ", "http://example.org/"},
        AddressCase{"LineEndAndTabAround", "\thttp://example.org/x\r\n", "http://example.org/x"},
        AddressCase{"CommandSubstitution", "http://example.org/$(id)",
                    "http://example.org/%24%28id%29"},
        AddressCase{"Backticks", "http://example.org/`id`", "http://example.org/%60id%60"},
        AddressCase{"Semicolon", "http://example.org/;reboot", "http://example.org/%3Breboot"},
        AddressCase{"Pipe", "http://example.org/|sh", "http://example.org/%7Csh"},
        AddressCase{"Quotes", "http://example.org/'x\"y", "http://example.org/%27x%22y"},
        AddressCase{"Braces", "http://example.org/{a}", "http://example.org/%7Ba%7D"},
        AddressCase{"Redirections", "http://example.org/<a>b", "http://example.org/%3Ca%3Eb"},
        AddressCase{"Backslash", "http://example.org/a\\b", "http://example.org/a%5Cb"},
        AddressCase{"BangAndStar", "http://example.org/!*", "http://example.org/%21%2A"},
        AddressCase{"BracketsInThePath", "http://example.org/a[1]", "http://example.org/a%5B1%5D"},
        AddressCase{"SecondHash", "http://example.org/#a#b", "http://example.org/#a%23b"},
        // Not web addresses.
        AddressCase{"Empty", "", std::nullopt},
        AddressCase{"OnlyBlanks", "   ", std::nullopt},
        AddressCase{"SchemeWithoutHost", "http://", std::nullopt},
        AddressCase{"EmptyHost", "http:///etc/passwd", std::nullopt},
        AddressCase{"UserWithoutHost", "http://user@/x", std::nullopt},
        AddressCase{"WwwAlone", "www.", std::nullopt},
        AddressCase{"BlankInTheHost", "http://exa mple.org/", std::nullopt},
        AddressCase{"DollarInTheHost", "http://x$(id).org/", std::nullopt},
        AddressCase{"BadPort", "http://example.org:80a/", std::nullopt},
        AddressCase{"PortOutOfRange", "http://example.org:65536/", std::nullopt},
        AddressCase{"BadIdnaHost", "http://a\xe2\x80\x8f.de/", std::nullopt},
        AddressCase{"BareWwwWithUser", "www.example.org@evil.org", std::nullopt},
        AddressCase{"CommandWithoutScheme", "$(touch /tmp/x)", std::nullopt},
        AddressCase{"Newline", "http://example.org/\nx", std::nullopt},
        AddressCase{"Tab", "http://example.org/\tx", std::nullopt},
        AddressCase{"Nul", std::string("http://example.org/\0x", 21), std::nullopt},
        AddressCase{"Delete", "http://example.org/\x7f", std::nullopt},
        AddressCase{"C1Control", "http://example.org/\xc2\x85", std::nullopt},
        AddressCase{"LocalProgram", "/usr/bin/xcalc", std::nullopt},
        AddressCase{"RelativeProgram", "xcalc", std::nullopt},
        AddressCase{"WindowsProgram", "c:\\windows\\system32\\calc.exe", std::nullopt},
        AddressCase{"FileUrl", "file:///etc/passwd", std::nullopt},
        AddressCase{"Javascript", "javascript:alert(1)", std::nullopt},
        AddressCase{"OtherScheme", "ftp://example.org/", std::nullopt},
        AddressCase{"OptionLookingLink", "--help", std::nullopt},
        AddressCase{"HttpWithoutSlashes", "http:example.org", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Links as people write them come out as one word of printable ASCII that reads back to the
// link as written.
TEST(WebAddressAsWritten, ReadsBackToTheLinkAsWritten) {
    for (const std::string link :
         {"http://de.wikipedia.org/wiki/K\xc3\xb6ln", "http://www.m\xc3\xbc" "ller.de",
          "https://example.org/a;jsessionid=AB12?x=1", "http://example.org/two words",
          "http://example.org/it's", "http://example.org/$HOME|{a}`b`!(c)*<d>\"e\"\\^",
          "https://\xe4\xbe\x8b\xe3\x81\x88.jp/\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88#frag",
          "http://example.org/50%_off"}) {
        const std::optional<std::string> address = web_address(link);
        ASSERT_TRUE(address) << link;
        for (const char c : *address) {
            EXPECT_TRUE(c > ' ' && c < 0x7f && std::string_view("'\"$`;|\\").find(c) ==
                                                   std::string_view::npos)
                << "\"" << *address << "\" holds '" << c << "'";
        }
        EXPECT_EQ(address_as_written(*address), link);
    }
}

}  // namespace
}  // namespace pelmorand
