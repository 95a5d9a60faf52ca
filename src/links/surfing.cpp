#include "links/surfing.h"

#include <cmath>
#include <optional>
#include <string>

#include "links/link_table.h"
#include "links/web_address.h"
#include "platform/browser.h"
#include "platform/random_source.h"

namespace pelmorand {
namespace {
// A pick repeats while it hits the link opened last. A real random source ends that at once;
// this bound only keeps a stuck source from hanging the run tick.
constexpr int kMaxPicks = 1000;
}  // namespace

int32_t pick_next_link(int32_t count, int32_t last_index, RandomSource& random) {
    int32_t index = 0;
    for (int pick = 0;; ++pick) {
        const double r = random.next_fraction();
        index = static_cast<int32_t>(std::floor(r * count + 1));
        if (count <= 1 || index != last_index) break;
        if (pick + 1 >= kMaxPicks) {
            index = last_index % count + 1;  // the next one round
            break;
        }
    }
    // The table has entries 1..100; a fraction outside [0, 1) must not reach past them.
    if (index < 1) index = 1;
    if (index > kMaxLinks) index = kMaxLinks;
    return index;
}

bool open_link(Browser& browser, std::string_view link) {
    const std::optional<WebAddress> address = checked_web_address(link);
    if (!address) return false;
    return browser.open(*address);
}

}  // namespace pelmorand
