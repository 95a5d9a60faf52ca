#include "links/web_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/address_as_written.h"
#include "tests/support/web_address_cases.h"

namespace pelmorand {
namespace {

using testing::WebAddressCase;

class WebAddress : public ::testing::TestWithParam<WebAddressCase> {};

TEST_P(WebAddress, DecidesWhatReachesTheBrowser) {
    EXPECT_EQ(web_address(GetParam().link), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Links, WebAddress, ::testing::ValuesIn(testing::web_address_cases()),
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
