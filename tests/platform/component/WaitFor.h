#pragma once
// Waiting on a state with a time-out, reported through GoogleTest (QTest's own QTRY macros
// only return from the function on failure, which GoogleTest would count as a pass).

#include <QTest>

#define EXPECT_EVENTUALLY_EQ(actual, expected)                                            \
    do {                                                                                  \
        static_cast<void>(QTest::qWaitFor([&] { return (actual) == (expected); }, 30000)); \
        EXPECT_EQ(actual, expected);                                                      \
    } while (0)

#define EXPECT_EVENTUALLY_TRUE(condition)                                                       \
    do {                                                                                        \
        static_cast<void>(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, 30000)); \
        EXPECT_TRUE(condition);                                                                 \
    } while (0)
