#pragma once

#include <cstdint>
#include <random>

#include "platform/random_source.h"

namespace pelmorand {

// The random fraction every backend hands out: a fixed seed, so every start of the program
// picks the same sequence of links from the same list.
class FixedSeedRandom final : public RandomSource {
public:
    float next_fraction() override {
        // 24 random bits give every float in [0, 1) with a 2^-24 step, never 1.0.
        return static_cast<float>(engine_() >> 8) / 16777216.0F;
    }

private:
    static constexpr uint32_t kSeed = 20011201U;
    std::mt19937 engine_{kSeed};
};

}  // namespace pelmorand
