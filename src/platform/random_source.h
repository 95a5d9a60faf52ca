#pragma once

#include "platform/capability.h"

namespace pelmorand {

// The pseudo-random numbers that pick links.
class RandomSource : public Capability {
public:
    // Next number of a uniform sequence in [0, 1). The seed is fixed, so every start of the
    // program yields the same sequence.
    virtual float next_fraction() = 0;
};

}  // namespace pelmorand
