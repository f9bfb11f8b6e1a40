/*
 * Pins down the behaviour of IndexRange, a directed half-open range of integers: the start belongs
 * to it, the end does not, and the end may lie below the start. The order of the arguments to
 * between() sets the direction, so most tests run the same operation once forward and once
 * backward. The shrinking tests change a range in place and check what is left, while reverse(),
 * intersect() and span() are checked by the range they return. Many expectations rest on the
 * equality operator, which has a test of its own.
 */
#include <gtest/gtest.h>

#include "util/indexrange.h"

namespace tarvo {

class IndexRangeTest : public testing::Test {
};

TEST_F(IndexRangeTest, empty) {
    EXPECT_TRUE(IndexRange().empty());
    EXPECT_TRUE(IndexRange::between(0, 0).empty());
    EXPECT_TRUE(IndexRange::between(1, 1).empty());
    EXPECT_TRUE(IndexRange::between(-1, -1).empty());
    EXPECT_FALSE(IndexRange::between(0, 1).empty());
    // An end below the start makes a backward range, not an empty one: this one holds just the
    // index 1.
    EXPECT_FALSE(IndexRange::between(1, 0).empty());
    EXPECT_FALSE(IndexRange::between(-1, 1).empty());
    EXPECT_FALSE(IndexRange::between(1, -1).empty());
}

// Only the order of start and end counts, not their signs: -4 to 9 runs forward, -4 to -10
// backward.
TEST_F(IndexRangeTest, orientation) {
    EXPECT_EQ(IndexRange::Orientation::Empty, IndexRange().orientation());
    EXPECT_EQ(IndexRange::Orientation::Empty, IndexRange::between(1, 1).orientation());
    EXPECT_EQ(IndexRange::Orientation::Empty, IndexRange::between(-1, -1).orientation());
    EXPECT_EQ(IndexRange::Orientation::Forward, IndexRange::between(-4, 9).orientation());
    EXPECT_EQ(IndexRange::Orientation::Backward, IndexRange::between(-4, -10).orientation());
}

// The length is the distance between start and end whatever the direction, so it is never negative
// here: 1 to -2 holds 1, 0 and -1, which makes 3.
TEST_F(IndexRangeTest, length) {
    EXPECT_EQ(0, IndexRange().length());
    EXPECT_EQ(0, IndexRange::between(1, 1).length());
    EXPECT_EQ(0, IndexRange::between(-1, -1).length());
    EXPECT_EQ(1, IndexRange::between(2, 1).length());
    EXPECT_EQ(3, IndexRange::between(1, -2).length());
    EXPECT_EQ(1, IndexRange::between(-1, -2).length());
    EXPECT_EQ(1, IndexRange::between(0, 1).length());
    EXPECT_EQ(5, IndexRange::between(0, 5).length());
    EXPECT_EQ(6, IndexRange::between(1, 7).length());
    EXPECT_EQ(2, IndexRange::between(-1, 1).length());
    EXPECT_EQ(7, IndexRange::between(-2, 5).length());
    EXPECT_EQ(1, IndexRange::between(-2, -1).length());
}

TEST_F(IndexRangeTest, containsIndex) {
    EXPECT_FALSE(IndexRange().containsIndex(0));
    // An empty range does not even contain the position at which it lies.
    EXPECT_FALSE(IndexRange::between(1, 1).containsIndex(1));
    EXPECT_FALSE(IndexRange::between(-1, 1).containsIndex(-2));
    EXPECT_TRUE(IndexRange::between(-1, 1).containsIndex(-1));
    EXPECT_TRUE(IndexRange::between(-1, 1).containsIndex(0));
    // The end is excluded in both directions: -1 to 1 holds -1 and 0, while 1 to -1 holds 1 and 0.
    EXPECT_FALSE(IndexRange::between(-1, 1).containsIndex(1));
    EXPECT_FALSE(IndexRange::between(1, -1).containsIndex(2));
    EXPECT_TRUE(IndexRange::between(1, -1).containsIndex(1));
    EXPECT_TRUE(IndexRange::between(1, -1).containsIndex(0));
    EXPECT_FALSE(IndexRange::between(1, -1).containsIndex(-1));
}

TEST_F(IndexRangeTest, clampIndex) {
    EXPECT_EQ(-1, IndexRange::between(-1, 1).clampIndex(-2));
    EXPECT_EQ(-1, IndexRange::between(-1, 1).clampIndex(-1));
    EXPECT_EQ(0, IndexRange::between(-1, 1).clampIndex(0));
    // Clamping may return the end, although containsIndex(1) is false for this range. A clamped
    // index is therefore not necessarily an index inside the range.
    EXPECT_EQ(1, IndexRange::between(-1, 1).clampIndex(1));
    EXPECT_EQ(1, IndexRange::between(-1, 1).clampIndex(2));
    // An empty range still has a position, and any index tried here, below or above, is clamped to
    // it.
    EXPECT_EQ(-1, IndexRange::between(-1, -1).clampIndex(-2));
    EXPECT_EQ(-1, IndexRange::between(-1, -1).clampIndex(2));
    EXPECT_EQ(0, IndexRange::between(0, 0).clampIndex(-2));
    EXPECT_EQ(0, IndexRange::between(0, 0).clampIndex(2));
    EXPECT_EQ(1, IndexRange::between(1, 1).clampIndex(-2));
    EXPECT_EQ(1, IndexRange::between(1, 1).clampIndex(2));
}

TEST_F(IndexRangeTest, startend) {
    EXPECT_EQ(-1, IndexRange::between(-1, 1).start());
    EXPECT_EQ(1, IndexRange::between(-1, 1).end());
    EXPECT_EQ(1, IndexRange::between(1, -1).start());
    EXPECT_EQ(-1, IndexRange::between(1, -1).end());
    // Start and end of an empty range keep the value they were given and are not reset to 0.
    EXPECT_EQ(-1, IndexRange::between(-1, -1).start());
    EXPECT_EQ(-1, IndexRange::between(-1, -1).end());
    EXPECT_EQ(0, IndexRange::between(0, 0).start());
    EXPECT_EQ(0, IndexRange::between(0, 0).end());
    EXPECT_EQ(1, IndexRange::between(1, 1).start());
    EXPECT_EQ(1, IndexRange::between(1, 1).end());
}

// Shrinking the front moves the start towards the end by the given count: -4 becomes -1 in the
// forward range, 9 becomes 6 in the backward one. The end stays where it is.
TEST_F(IndexRangeTest, shrinkFront) {
    auto r1 = IndexRange::between(-4, 9);
    r1.shrinkFront(3);
    EXPECT_EQ(IndexRange::between(-1, 9), r1);
    r1.shrinkFront(0);
    EXPECT_EQ(IndexRange::between(-1, 9), r1);
    // After the first step 10 indices are left (-1 to 9), and taking them all is allowed. Only
    // emptiness is checked, not the position where the empty range ends up.
    r1.shrinkFront(r1.length());
    EXPECT_TRUE(r1.empty());

    auto r2 = IndexRange::between(9, -4);
    r2.shrinkFront(3);
    EXPECT_EQ(IndexRange::between(6, -4), r2);
    r2.shrinkFront(0);
    EXPECT_EQ(IndexRange::between(6, -4), r2);
    r2.shrinkFront(r2.length());
    EXPECT_TRUE(r2.empty());
}

// The part cut off is returned and the rest stays in the object. Both keep the direction and meet
// at the cut: -4 to 9 splits into -4 to -1 and -1 to 9, so no index is lost or held twice.
TEST_F(IndexRangeTest, splitAndShrinkFront) {
    auto r1 = IndexRange::between(-4, 9);
    EXPECT_EQ(IndexRange::between(-4, -1), r1.splitAndShrinkFront(3));
    EXPECT_EQ(IndexRange::between(-1, 9), r1);
    // Splitting off nothing returns an empty range and leaves the object as it was.
    EXPECT_TRUE(r1.splitAndShrinkFront(0).empty());
    EXPECT_EQ(IndexRange::between(-1, 9), r1);
    // The expectation macro evaluates its arguments once, so the split happens once, and length()
    // is read before the range changes.
    EXPECT_EQ(IndexRange::between(-1, 9), r1.splitAndShrinkFront(r1.length()));
    EXPECT_TRUE(r1.empty());

    auto r2 = IndexRange::between(9, -4);
    EXPECT_EQ(IndexRange::between(9, 6), r2.splitAndShrinkFront(3));
    EXPECT_EQ(IndexRange::between(6, -4), r2);
    EXPECT_TRUE(r2.splitAndShrinkFront(0).empty());
    EXPECT_EQ(IndexRange::between(6, -4), r2);
    EXPECT_EQ(IndexRange::between(6, -4), r2.splitAndShrinkFront(r2.length()));
    EXPECT_TRUE(r2.empty());
}

// The mirror image of shrinkFront(): the end moves towards the start, from 9 to 6 going forward
// and from -4 to -1 going backward, while the start stays.
TEST_F(IndexRangeTest, shrinkBack) {
    auto r1 = IndexRange::between(-4, 9);
    r1.shrinkBack(3);
    EXPECT_EQ(IndexRange::between(-4, 6), r1);
    r1.shrinkBack(0);
    EXPECT_EQ(IndexRange::between(-4, 6), r1);
    r1.shrinkBack(r1.length());
    EXPECT_TRUE(r1.empty());

    auto r2 = IndexRange::between(9, -4);
    r2.shrinkBack(3);
    EXPECT_EQ(IndexRange::between(9, -1), r2);
    r2.shrinkBack(0);
    EXPECT_EQ(IndexRange::between(9, -1), r2);
    r2.shrinkBack(r2.length());
    EXPECT_TRUE(r2.empty());
}

TEST_F(IndexRangeTest, splitAndShrinkBack) {
    auto r1 = IndexRange::between(-4, 9);
    // The returned tail runs in the direction of the whole range, so the backward case below
    // yields -1 to -4 and not -4 to -1.
    EXPECT_EQ(IndexRange::between(6, 9), r1.splitAndShrinkBack(3));
    EXPECT_EQ(IndexRange::between(-4, 6), r1);
    EXPECT_TRUE(r1.splitAndShrinkBack(0).empty());
    EXPECT_EQ(IndexRange::between(-4, 6), r1);
    EXPECT_EQ(IndexRange::between(-4, 6), r1.splitAndShrinkBack(r1.length()));
    EXPECT_TRUE(r1.empty());

    auto r2 = IndexRange::between(9, -4);
    EXPECT_EQ(IndexRange::between(-1, -4), r2.splitAndShrinkBack(3));
    EXPECT_EQ(IndexRange::between(9, -1), r2);
    EXPECT_TRUE(r2.splitAndShrinkBack(0).empty());
    EXPECT_EQ(IndexRange::between(9, -1), r2);
    EXPECT_EQ(IndexRange::between(9, -1), r2.splitAndShrinkBack(r2.length()));
    EXPECT_TRUE(r2.empty());
}

TEST_F(IndexRangeTest, equal) {
    EXPECT_TRUE(IndexRange() == IndexRange::between(0, 0));
    EXPECT_TRUE(IndexRange::between(-1, 3) == IndexRange::between(-1, 3));
    EXPECT_TRUE(IndexRange::between(3, -1) == IndexRange::between(3, -1));
    // Empty ranges are equal only if they lie at the same position, so an expected between(0, 0)
    // elsewhere checks more than emptiness.
    EXPECT_FALSE(IndexRange::between(0, 0) == IndexRange::between(1, 1));
    EXPECT_TRUE(IndexRange::between(0, 0) != IndexRange::between(1, 1));
    // Direction is part of equality: the reverse holds the same indices, but as 2 to -2.
    EXPECT_FALSE(IndexRange::between(-1, 3) == reverse(IndexRange::between(-1, 3)));
    EXPECT_TRUE(IndexRange::between(-1, 3) != reverse(IndexRange::between(-1, 3)));
}

// The operator asks whether the left range lies within the right one; it does not compare lengths
// or starts.
TEST_F(IndexRangeTest, lessOrEqual) {
    EXPECT_TRUE(IndexRange::between(-2, 1) <= IndexRange::between(-2, 2));
    EXPECT_TRUE(IndexRange::between(1, -2) <= IndexRange::between(2, -2));
    // Both ranges have length 3, but -2 is not in the right one, so the result is false.
    EXPECT_FALSE(IndexRange::between(-2, 1) <= IndexRange::between(-1, 2));
    EXPECT_FALSE(IndexRange::between(1, -2) <= IndexRange::between(2, -1));
    EXPECT_FALSE(IndexRange::between(-2, 1) <= IndexRange::between(0, 1));
    EXPECT_FALSE(IndexRange::between(-2, 1) <= IndexRange::between(1, 2));
    EXPECT_FALSE(IndexRange::between(-2, 1) <= IndexRange::between(1, 1));
}

// The same relation seen from the other side: the left range has to cover the right one.
TEST_F(IndexRangeTest, greaterOrEqual) {
    EXPECT_TRUE(IndexRange::between(-2, 2) >= IndexRange::between(-2, 1));
    EXPECT_FALSE(IndexRange::between(-1, 2) >= IndexRange::between(-2, 1));
    EXPECT_FALSE(IndexRange::between(2, -1) >= IndexRange::between(1, -2));
    EXPECT_FALSE(IndexRange::between(0, 1) >= IndexRange::between(-2, 1));
    EXPECT_FALSE(IndexRange::between(1, 2) >= IndexRange::between(-2, 1));
    // An empty range does not cover a range that has indices, even if it lies at that range's end.
    EXPECT_FALSE(IndexRange::between(1, 1) >= IndexRange::between(-2, 1));
}

TEST_F(IndexRangeTest, reverse) {
    EXPECT_EQ(IndexRange(), reverse(IndexRange()));
    EXPECT_EQ(IndexRange::between(1, 1), reverse(IndexRange::between(1, 1)));
    EXPECT_EQ(IndexRange::between(-1, -1), reverse(IndexRange::between(-1, -1)));
    // As the end is excluded, swapping the two bounds would be off by one. The indices -4 to 8
    // read backward start at 8 and end before -5.
    EXPECT_EQ(IndexRange::between(8, -5), reverse(IndexRange::between(-4, 9)));
    EXPECT_EQ(IndexRange::between(-9, -3), reverse(IndexRange::between(-4, -10)));
}

// The result keeps the common direction of its operands. Going forward it runs from the larger
// start to the smaller end, going backward from the smaller start to the larger end.
TEST_F(IndexRangeTest, intersect) {
    // Ranges that merely touch share no index, yet the empty result has a defined position, the
    // bound where they meet.
    EXPECT_EQ(IndexRange::between(0, 0),
            intersect(IndexRange::between(-1, 0), IndexRange::between(0, 1)));
    EXPECT_EQ(IndexRange::between(-1, 1),
            intersect(IndexRange::between(-1, 1), IndexRange::between(-1, 1)));
    EXPECT_EQ(IndexRange::between(-1, 1),
            intersect(IndexRange::between(-2, 1), IndexRange::between(-1, 2)));
    // With a gap between the operands only emptiness is expected; the position of the result is
    // left open.
    EXPECT_TRUE(intersect(IndexRange::between(-2, -1), IndexRange::between(1, 2)).empty());
    EXPECT_EQ(IndexRange::between(0, 0),
            intersect(IndexRange::between(0, -1), IndexRange::between(1, 0)));
    EXPECT_EQ(IndexRange::between(1, -1),
            intersect(IndexRange::between(1, -1), IndexRange::between(1, -1)));
    EXPECT_EQ(IndexRange::between(1, -1),
            intersect(IndexRange::between(2, -1), IndexRange::between(1, -2)));
    EXPECT_TRUE(intersect(IndexRange::between(-1, -2), IndexRange::between(2, 1)).empty());
}

// The result is the smallest range that covers both operands, in the direction they share.
TEST_F(IndexRangeTest, span) {
    EXPECT_EQ(IndexRange::between(-1, 1),
            span(IndexRange::between(-1, 0), IndexRange::between(0, 1)));
    EXPECT_EQ(IndexRange::between(-1, 1),
            span(IndexRange::between(-1, 1), IndexRange::between(-1, 1)));
    EXPECT_EQ(IndexRange::between(-2, 2),
            span(IndexRange::between(-2, 1), IndexRange::between(-1, 2)));
    // A gap is filled: -1 and 0 are in neither operand but belong to the result, so a span is not
    // a plain union.
    EXPECT_EQ(IndexRange::between(-2, 2),
            span(IndexRange::between(-2, -1), IndexRange::between(1, 2)));
    EXPECT_EQ(IndexRange::between(1, -1),
            span(IndexRange::between(0, -1), IndexRange::between(1, 0)));
    EXPECT_EQ(IndexRange::between(1, -1),
            span(IndexRange::between(1, -1), IndexRange::between(1, -1)));
    EXPECT_EQ(IndexRange::between(2, -2),
            span(IndexRange::between(1, -2), IndexRange::between(2, -1)));
    EXPECT_EQ(IndexRange::between(2, -2),
            span(IndexRange::between(-1, -2), IndexRange::between(2, 1)));
}

} // namespace tarvo
