// Every test of the GUI runs on the virtual display.
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

namespace
{
class VirtualDisplayEnvironment : public testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(useVirtualDisplay()); }
};

const auto *const environment = testing::AddGlobalTestEnvironment(new VirtualDisplayEnvironment);
} // namespace
