// The program's wiring fills the control makers at start-up; this test program does the same, so
// the crop and transform effects make their controls as they do in the program.
#include <gtest/gtest.h>

#include "src/effects/controls/RegisterControlMakers.h"

namespace {

class ControlMakersEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterControlMakers(); }
};

const auto* const kControlMakers = ::testing::AddGlobalTestEnvironment(new ControlMakersEnvironment);

}  // namespace
