// The real program on a real X server with openbox, played by XTest.
#include <gtest/gtest.h>

#include "tests/e2e/support/program_under_test.h"

namespace pelmorand::e2e {
namespace {

TEST(ProgramTest, Placeholder) { GTEST_SKIP() << "the program's cases follow"; }

}  // namespace
}  // namespace pelmorand::e2e
