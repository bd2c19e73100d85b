#include "host/common/unixframe.h"

#include "option/option.h"

#include <gtest/gtest.h>

TEST(UnixFrame, MillisecondsCountFromCreationAndSleepingAdvancesThem) {
    Option options;
    UnixFrame frame(options);
    const unsigned long first = frame.getMilliSec();
    EXPECT_LT(first, 1000u); // zero point at creation
    frame.waitMilliSec(5);
    const unsigned long second = frame.getMilliSec();
    EXPECT_GE(second, first + 5);
}
