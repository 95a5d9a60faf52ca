#include "links/surfing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_desktop.h"

namespace pelmorand {
namespace {

TEST(OpenLink, HandsOnlyWebAddressesToTheBrowserAndReportsWhetherItWasOpened) {
    testing::FakeDesktop desktop;
    Desktop d = desktop;
    EXPECT_TRUE(open_link(d.browser, "https://example.org/a"));
    EXPECT_TRUE(open_link(d.browser, "www.example.org"));
    EXPECT_FALSE(open_link(d.browser, "/bin/sh"));
    EXPECT_FALSE(open_link(d.browser, ""));
    desktop.url_opener_works = false;
    EXPECT_FALSE(open_link(d.browser, "http://example.org/"));
    EXPECT_EQ(desktop.urls(),
              (std::vector<std::string>{"https://example.org/a", "http://www.example.org",
                                        "http://example.org/"}));
}

struct PickCase {
    const char* name;
    int32_t count;
    int32_t last_index;
    std::vector<float> fractions;
    int32_t expected;
};

class PickNextLink : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickNextLink, PicksFromTheTableAndAvoidsTheLastOne) {
    const PickCase& c = GetParam();
    testing::FakeDesktop desktop;
    desktop.fractions.assign(c.fractions.begin(), c.fractions.end());
    Desktop d = desktop;
    EXPECT_EQ(pick_next_link(c.count, c.last_index, d.random), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickNextLink,
    ::testing::Values(PickCase{"first_of_ten", 10, 0, {0.0F}, 1},
                      PickCase{"last_of_ten", 10, 0, {0.99F}, 10},
                      PickCase{"repeat_is_picked_again", 10, 5, {0.45F, 0.45F, 0.75F}, 8},
                      PickCase{"one_link_repeats", 1, 1, {0.0F}, 1},
                      PickCase{"empty_table_gives_the_first_entry", 0, 0, {0.5F}, 1},
                      PickCase{"fraction_beyond_one_stays_in_the_table", 100, 0, {1.5F}, 100},
                      PickCase{"negative_fraction_stays_in_the_table", 10, 0, {-0.5F}, 1},
                      // A source stuck on the last link gives up and takes the next one round.
                      PickCase{"stuck_source_moves_on", 3, 1, {}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmorand
