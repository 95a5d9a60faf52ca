#pragma once

#include <cstdint>

namespace pelmorand {

// A point on the desktop in physical pixels.
struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// A rectangle on the desktop in physical pixels: its top-left corner and its size.
struct ScreenRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ScreenRect&) const = default;
};

}  // namespace pelmorand
