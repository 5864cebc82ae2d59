/*
 * Pins down how numbers that carry their own tolerance compare, compute, convert and round. A
 * ValueKey pairs a double with a tolerance, a TimeKey is such a key with a tolerance of 0.001, and
 * PairF holds two keys of 1e-9. Between two keys the larger tolerance decides, while a plain
 * number changes the rule depending on the side it stands on. The tests share no state, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/Rational.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

namespace {

TEST(ValueKey, ComparisonsUseTheLargerTolerance) {
    const ValueKey a(1.0, 1e-9);
    const ValueKey b(1.0000000005, 1e-9);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a <= b);
    EXPECT_FALSE(b > a);
    EXPECT_TRUE(b >= a);

    EXPECT_TRUE(TimeKey(1.0) == TimeKey(1.0005));
    // The tolerances differ here and the larger one wins: the gap of 0.0005 is far outside 1e-9
    // but inside 0.001.
    EXPECT_TRUE(ValueKey(1.0, 1e-9) == TimeKey(1.0005));
    EXPECT_FALSE(TimeKey(1.0) == TimeKey(1.0011));
    EXPECT_TRUE(TimeKey(1.0) < TimeKey(1.0011));
    // The band is strict: a difference equal to the tolerance is not equal.
    EXPECT_FALSE(ValueKey(0.0, 0.5) == ValueKey(0.5, 0.5));
}

TEST(ValueKey, MixedComparisonsWithPlainNumbers) {
    // A plain number on the left uses 1e-9 only, whatever the key's tolerance.
    EXPECT_FALSE(1.0005 == TimeKey(1.0));
    EXPECT_TRUE(1.0005 != TimeKey(1.0));
    EXPECT_TRUE(1.0000000001 == TimeKey(1.0));
    // The gap of 0.5 lies inside the key's 0.7, so two keys of that width would be equal. With the
    // plain number on the left only 1e-9 counts, and 0.5 is simply smaller.
    EXPECT_TRUE(0.5 < ValueKey(1.0, 0.7));
    EXPECT_TRUE(1.5 > ValueKey(1.0, 0.7));
    // key < number has no tolerance at all.
    EXPECT_TRUE(ValueKey(1.0, 0.5) < 1.2);
    // key > int goes through a tolerant key of the int.
    EXPECT_FALSE(ValueKey(1.0000000001) > 1);
    EXPECT_TRUE(ValueKey(1.1) > 1);
    // The gap of 0.2 is inside the key's own 0.5, so the two count as equal and the key is not
    // greater.
    EXPECT_FALSE(ValueKey(1.2, 0.5) > 1);
}

TEST(ValueKey, NaNComparesFalse) {
    const ValueKey nan(std::numeric_limits<double>::quiet_NaN());
    // NaN is not equal even to itself, so a test with == cannot find it; IsFinite can.
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan < ValueKey(1.0));
    EXPECT_FALSE(nan > ValueKey(1.0));
    EXPECT_FALSE(nan.IsFinite());
}

TEST(ValueKey, ArithmeticTolerances) {
    const ValueKey wide(2.0, 0.01);
    const ValueKey narrow(4.0, 1e-6);
    EXPECT_DOUBLE_EQ((wide + narrow).value, 6.0);
    EXPECT_DOUBLE_EQ((wide + narrow).tolerance, 0.01);
    EXPECT_DOUBLE_EQ((narrow / wide).value, 2.0);
    EXPECT_DOUBLE_EQ((narrow / wide).tolerance, 0.01);
    EXPECT_DOUBLE_EQ((wide * 3.0).tolerance, 0.01);
    // The int acts like a key of 1e-9, so the larger tolerance lifts the key's 1e-12 to 1e-9.
    EXPECT_DOUBLE_EQ((ValueKey(1.0, 1e-12) * 3).tolerance, 1e-9);
    EXPECT_DOUBLE_EQ((ValueKey(9.0, 1e-12) / 3).value, 3.0);
    // A plain number on the left gives the default tolerance.
    EXPECT_DOUBLE_EQ((3.0 - wide).value, 1.0);
    EXPECT_DOUBLE_EQ((3.0 - wide).tolerance, 1e-9);
    // Negation does not carry the tolerance over: 0.01 falls back to 1e-9.
    EXPECT_DOUBLE_EQ((-wide).tolerance, 1e-9);
    ValueKey sum = wide;
    sum += narrow;
    EXPECT_DOUBLE_EQ(sum.value, 6.0);
    EXPECT_DOUBLE_EQ(sum.tolerance, 0.01);
}

// Assigning replaces the number only, so a TimeKey stays at 0.001 whatever is put into it. Copy
// construction of a ValueKey takes the tolerance along as well.
TEST(ValueKey, AssignmentKeepsTheTargetsTolerance) {
    TimeKey time(5.0);
    time = ValueKey(2.0, 1e-9);
    EXPECT_DOUBLE_EQ(time.value, 2.0);
    EXPECT_DOUBLE_EQ(time.tolerance, 0.001);
    ValueKey key(1.0, 0.25);
    key = 7.0;
    EXPECT_DOUBLE_EQ(key.tolerance, 0.25);
    const ValueKey copy(key);
    EXPECT_DOUBLE_EQ(copy.tolerance, 0.25);
    EXPECT_DOUBLE_EQ(TimeKey(ValueKey(3.0, 0.5)).tolerance, 0.001);

    const PairF pair(TimeKey(1.0), TimeKey(2.0));
    EXPECT_DOUBLE_EQ(pair.x.tolerance, 1e-9);
    EXPECT_DOUBLE_EQ(pair.y.tolerance, 1e-9);
}

TEST(ValueKey, IntegerRounding) {
    struct Case {
        double value;
        double tolerance;
        int64_t expected;
    };
    // Rounding cuts toward zero, except that a value within its tolerance of the next integer away
    // from zero moves to it. With 0.5, 2.6 is 0.4 short of 3 and gives 3, while 2.4 is 0.6 short
    // and gives 2. Values out of range stop at the int64 limits, and NaN gives 0.
    const Case cases[] = {
        {2.9999999999, 1e-9, 3},
        {2.5, 1e-9, 2},
        {-2.9999999999, 1e-9, -3},
        {-2.5, 1e-9, -2},
        {-1e-12, 1e-9, 0},
        {2.6, 0.5, 3},
        {2.4, 0.5, 2},
        {0.0, 0.0, 0},
        {1e300, 1e-9, INT64_MAX},
        {-1e300, 1e-9, INT64_MIN},
        {std::numeric_limits<double>::infinity(), 1e-9, INT64_MAX},
        {-std::numeric_limits<double>::infinity(), 1e-9, INT64_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 1e-9, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueKey(c.value, c.tolerance).ToInt64(), c.expected) << c.value;
    }
    EXPECT_EQ(ValueKey(1e12).ToInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(ValueKey(-1e12).ToInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(ValueKey(std::nan("")).ToInt(), 0);
}

TEST(TimeKey, MicrosecondKey) {
    struct Case {
        double milliseconds;
        int64_t expected;
    };
    // In microseconds the same cut applies with a narrow band: 0.0019996 ms is 1.9996, only 0.0004
    // short, and gives 2, but 0.99999 ms is 999.99, short by 0.01, and gives 999.
    const Case cases[] = {
        {1.0004, 1000},    {0.0019996, 2},      {-0.0015, -1}, {1.0, 1000},
        {1.0006, 1000},    {0.99999, 999},      {-0.5, -500},  {0.0009999995, 1},
        {1.0009995, 1001}, {-1.9999995, -2000}, {-0.0005, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeKey(c.milliseconds).ToMicroseconds(), c.expected) << c.milliseconds;
    EXPECT_EQ(TimeKey(std::nan("")).ToMicroseconds(), 0);
    EXPECT_EQ(TimeKey(1e300).ToMicroseconds(), INT64_MAX);
    EXPECT_EQ(TimeKey(-1.5).ToWholeMilliseconds(), -1);
    EXPECT_EQ(TimeKey(2.5).ToWholeMilliseconds(), 2);
}

TEST(ValueKey, SignIntegerAndLimits) {
    // Sign has no zero result here: zero itself and negatives within the tolerance of zero give 1,
    // so -0.1 with 0.5 is still positive.
    EXPECT_EQ(ValueKey(-1e-12).Sign(), 1);
    EXPECT_EQ(ValueKey(-1e-3).Sign(), -1);
    EXPECT_EQ(ValueKey(-0.1, 0.5).Sign(), 1);
    EXPECT_EQ(ValueKey(0.0).Sign(), 1);
    // IsInteger is exact and ignores the tolerance, although ToInt64 would turn this same value
    // into 3.
    EXPECT_FALSE(ValueKey(2.9999999999).IsInteger());
    EXPECT_TRUE(ValueKey(-3.0).IsInteger());
    EXPECT_TRUE(ValueKey::Max().IsFinite());
    EXPECT_TRUE(ValueKey::Lowest().IsFinite());
    EXPECT_FALSE(ValueKey(std::numeric_limits<double>::infinity()).IsFinite());
    EXPECT_DOUBLE_EQ(ValueKey(-2.0, 0.5).Abs().value, 2.0);
    EXPECT_DOUBLE_EQ(ValueKey(-2.0, 0.5).Abs().tolerance, 1e-9);
    EXPECT_DOUBLE_EQ(ValueKey::Select(false, ValueKey(1, 0.1), ValueKey(2, 0.2)).tolerance, 0.2);
}

TEST(PairF, OperationsAndEquality) {
    const PairF a(1.0, 2.0);
    const PairF b(3.0, 5.0);
    EXPECT_TRUE(a + b == PairF(4.0, 7.0));
    EXPECT_TRUE(b - a == PairF(2.0, 3.0));
    // Multiplication goes component by component, 1 * 3 and 2 * 5; it is not a dot product.
    EXPECT_TRUE(a * b == PairF(3.0, 10.0));
    EXPECT_TRUE(b / ValueKey(2.0) == PairF(1.5, 2.5));
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(PairF(1.0, 2.0000000001) == a);
    EXPECT_TRUE(PairF(2.9999999999, 4.2).ToIntegral() == PairF(3.0, 4.0));
    EXPECT_TRUE(PairF::FromIntPair({1920, 1080}) == PairF(1920, 1080));
    EXPECT_TRUE(PairF(1920, 1080).IsInteger());
    EXPECT_FALSE(PairF(1920, 1080.5).IsInteger());
}

TEST(Rational, ValueOrFraction) {
    // A third field of -1 leaves the fraction to decide: 30000 / 1001.
    EXPECT_NEAR(RationalToValueKey({30000, 1001, ValueKey(-1)}).value, 29.97002997002997, 1e-12);
    EXPECT_DOUBLE_EQ(RationalToValueKey({0, 1, ValueKey(0)}).value, 0.0);
    EXPECT_DOUBLE_EQ(RationalToValueKey({25, 0, ValueKey(0)}).value, 0.0);
    // A usable third field wins over the fraction, so the result is 24 and not 30 / 1, and it
    // keeps its tolerance of 0.5.
    const ValueKey exact = RationalToValueKey({30, 1, ValueKey(24.0, 0.5)});
    EXPECT_DOUBLE_EQ(exact.value, 24.0);
    EXPECT_DOUBLE_EQ(exact.tolerance, 0.5);
}

}  // namespace
