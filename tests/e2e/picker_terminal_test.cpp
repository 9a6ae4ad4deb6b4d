#include <gtest/gtest.h>

#include "support/pty_process.h"

namespace movirak {
namespace {

TEST(PickerTerminal, Placeholder) {}

}  // namespace
}  // namespace movirak
