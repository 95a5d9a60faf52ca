// Links and what the web-address rule makes of them: the web-address tests' table, shared with
// the tests that carry these links through a list (HTML list, convert.txt, text list).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelmorand::testing {

struct WebAddressCase {
    const char* name;
    std::string link;
    std::optional<std::string> address;  // what reaches the browser; nothing when refused
};

inline const std::vector<WebAddressCase>& web_address_cases() {
    static const std::vector<WebAddressCase> cases{
        // Web addresses, handed over with what they need encoded.
        WebAddressCase{"Http", "http://example.org/a?b=1&c=2#d", "http://example.org/a?b=1&c=2#d"},
        WebAddressCase{"Https", "https://example.org/", "https://example.org/"},
        WebAddressCase{"SchemeInCapitals", "HTTP://Example.org/Path", "http://Example.org/Path"},
        WebAddressCase{"BareWwwHost", "www.example.org/x", "http://www.example.org/x"},
        WebAddressCase{"BareWwwInCapitals", "WWW.example.org", "http://WWW.example.org"},
        WebAddressCase{"HostOnly", "http://example.org", "http://example.org"},
        WebAddressCase{"PortAndUser", "http://u:p@example.org:8080/",
                       "http://u:p@example.org:8080/"},
        WebAddressCase{"AtSignInTheUserPart", "http://a@b@example.org/",
                       "http://a%40b@example.org/"},
        WebAddressCase{"Ipv6Literal", "http://[::1]:8080/x", "http://[::1]:8080/x"},
        WebAddressCase{"EscapesKept", "http://example.org/a%20b%2Fc",
                       "http://example.org/a%20b%2Fc"},
        WebAddressCase{"LonePercent", "http://example.org/100%", "http://example.org/100%25"},
        WebAddressCase{"PercentWithoutHexDigits", "http://example.org/%zz",
                       "http://example.org/%25zz"},
        WebAddressCase{"Parentheses", "http://en.x.org/wiki/A_(b)",
                       "http://en.x.org/wiki/A_%28b%29"},
        WebAddressCase{"NonAsciiPath", "http://de.wikipedia.org/wiki/K\xc3\xb6ln",
                       "http://de.wikipedia.org/wiki/K%C3%B6ln"},
        WebAddressCase{"NonAsciiQuery", "https://example.org/?q=\xe2\x82\xac",
                       "https://example.org/?q=%E2%82%AC"},
        WebAddressCase{"Windows1252Text", "http://example.org/K\xf6ln-\x80",
                       "http://example.org/K%C3%B6ln-%E2%82%AC"},
        WebAddressCase{"InternationalHost", "http://www.m\xc3\xbcller.de",
                       "http://www.xn--mller-kva.de"},
        WebAddressCase{"InternationalHostInCapitals", "http://M\xc3\x9cLLER.de/",
                       "http://xn--mller-kva.de/"},
        WebAddressCase{"BareWwwInternationalHost", "www.m\xc3\xbcller.de/a b",
                       "http://www.xn--mller-kva.de/a%20b"},
        WebAddressCase{"PathParameter", "http://example.org/a;jsessionid=AB12",
                       "http://example.org/a%3Bjsessionid=AB12"},
        WebAddressCase{"Blank", "http://example.org/ -x", "http://example.org/%20-x"},
        WebAddressCase{"BlanksAround", "  http://example.org/  ", "http://example.org/"},
        WebAddressCase{"LineEndAndTabAround", "\thttp://example.org/x\r\n", "http://example.org/x"},
        WebAddressCase{"CommandSubstitution", "http://example.org/$(id)",
                       "http://example.org/%24%28id%29"},
        WebAddressCase{"Backticks", "http://example.org/`id`", "http://example.org/%60id%60"},
        WebAddressCase{"Semicolon", "http://example.org/;reboot", "http://example.org/%3Breboot"},
        WebAddressCase{"Pipe", "http://example.org/|sh", "http://example.org/%7Csh"},
        WebAddressCase{"Quotes", "http://example.org/'x\"y", "http://example.org/%27x%22y"},
        WebAddressCase{"Braces", "http://example.org/{a}", "http://example.org/%7Ba%7D"},
        WebAddressCase{"Redirections", "http://example.org/<a>b", "http://example.org/%3Ca%3Eb"},
        WebAddressCase{"Backslash", "http://example.org/a\\b", "http://example.org/a%5Cb"},
        WebAddressCase{"BangAndStar", "http://example.org/!*", "http://example.org/%21%2A"},
        WebAddressCase{"BracketsInThePath", "http://example.org/a[1]",
                       "http://example.org/a%5B1%5D"},
        WebAddressCase{"CommasInAMapLink", "http://maps.example.org/@52.5,13.4,12z",
                       "http://maps.example.org/@52.5,13.4,12z"},
        WebAddressCase{"SecondHash", "http://example.org/#a#b", "http://example.org/#a%23b"},
        // Not web addresses.
        WebAddressCase{"Empty", "", std::nullopt},
        WebAddressCase{"OnlyBlanks", "   ", std::nullopt},
        WebAddressCase{"SchemeWithoutHost", "http://", std::nullopt},
        WebAddressCase{"EmptyHost", "http:///etc/passwd", std::nullopt},
        WebAddressCase{"UserWithoutHost", "http://user@/x", std::nullopt},
        WebAddressCase{"WwwAlone", "www.", std::nullopt},
        WebAddressCase{"BlankInTheHost", "http://exa mple.org/", std::nullopt},
        WebAddressCase{"DollarInTheHost", "http://x$(id).org/", std::nullopt},
        WebAddressCase{"BadPort", "http://example.org:80a/", std::nullopt},
        WebAddressCase{"PortOutOfRange", "http://example.org:65536/", std::nullopt},
        WebAddressCase{"BadIdnaHost", "http://a\xe2\x80\x8f.de/", std::nullopt},
        WebAddressCase{"BareWwwWithUser", "www.example.org@evil.org", std::nullopt},
        WebAddressCase{"CommandWithoutScheme", "$(touch /tmp/x)", std::nullopt},
        WebAddressCase{"Newline", "http://example.org/\nx", std::nullopt},
        WebAddressCase{"Tab", "http://example.org/\tx", std::nullopt},
        WebAddressCase{"Nul", std::string("http://example.org/\0x", 21), std::nullopt},
        WebAddressCase{"Delete", "http://example.org/\x7f", std::nullopt},
        WebAddressCase{"C1Control", "http://example.org/\xc2\x85", std::nullopt},
        WebAddressCase{"LocalProgram", "/usr/bin/xcalc", std::nullopt},
        WebAddressCase{"RelativeProgram", "xcalc", std::nullopt},
        WebAddressCase{"WindowsProgram", "c:\\windows\\system32\\calc.exe", std::nullopt},
        WebAddressCase{"FileUrl", "file:///etc/passwd", std::nullopt},
        WebAddressCase{"Javascript", "javascript:alert(1)", std::nullopt},
        WebAddressCase{"OtherScheme", "ftp://example.org/", std::nullopt},
        WebAddressCase{"OptionLookingLink", "--help", std::nullopt},
        WebAddressCase{"HttpWithoutSlashes", "http:example.org", std::nullopt}};
    return cases;
}

}  // namespace pelmorand::testing
