/*
 * Computes on directed ranges, where comparing start with end decides which way each operation
 * works. The shrinking methods change the range in place, and the splitting ones build on them to
 * return the part cut off. The free functions take ranges by value and build new ones; containment
 * is derived from intersect.
 */
#include "util/indexrange.h"

#include <QDebug>
#include <algorithm>
#include <limits>
#include <ostream>

#include "util/assert.h"

namespace tarvo {

IndexRange IndexRange::forward(SINT start, SINT length) {
    DEBUG_ASSERT(length >= 0);
    // Compared by subtraction, since start + length could itself overflow. Three below the largest
    // SINT, a length of 5 is cut to 3.
    if (start > std::numeric_limits<SINT>::max() - length) {
        return between(start, std::numeric_limits<SINT>::max());
    }
    return between(start, start + length);
}

IndexRange IndexRange::backward(SINT start, SINT length) {
    DEBUG_ASSERT(length >= 0);
    if (start < std::numeric_limits<SINT>::min() + length) {
        return between(start, std::numeric_limits<SINT>::min());
    }
    return between(start, start - length);
}

bool IndexRange::containsIndex(SINT index) const {
    if (m_start <= m_end) {
        return m_start <= index && index < m_end;
    }
    // Backward, the start is the highest index and belongs to the range: [5 -> 2) holds 5, 4 and
    // 3.
    return m_end < index && index <= m_start;
}

SINT IndexRange::clampIndex(SINT index) const {
    if (m_start <= m_end) {
        if (index < m_start) {
            return m_start;
        }
        if (index > m_end) {
            return m_end;
        }
        return index;
    }
    // Backward, the bounds swap roles: [5 -> 2) clamps 9 to 5 and 0 to 2, the excluded end.
    if (index > m_start) {
        return m_start;
    }
    if (index < m_end) {
        return m_end;
    }
    return index;
}

void IndexRange::shrinkFront(SINT shrinkLength) {
    DEBUG_ASSERT(shrinkLength >= 0);
    // Shrinking by more than the length would carry start past end and flip the direction.
    DEBUG_ASSERT(shrinkLength <= length());
    if (m_start <= m_end) {
        m_start += shrinkLength;
    } else {
        m_start -= shrinkLength;
    }
}

void IndexRange::shrinkBack(SINT shrinkLength) {
    DEBUG_ASSERT(shrinkLength >= 0);
    DEBUG_ASSERT(shrinkLength <= length());
    if (m_start <= m_end) {
        m_end -= shrinkLength;
    } else {
        m_end += shrinkLength;
    }
}

IndexRange IndexRange::splitAndShrinkFront(SINT frontLength) {
    const SINT oldStart = m_start;
    shrinkFront(frontLength);
    // The start has moved on by now: taking 2 off [0 -> 5) returns [0 -> 2) and leaves [2 -> 5).
    return between(oldStart, m_start);
}

IndexRange IndexRange::splitAndShrinkBack(SINT backLength) {
    const SINT oldEnd = m_end;
    shrinkBack(backLength);
    return between(m_end, oldEnd);
}

IndexRange reverse(IndexRange range) {
    switch (range.orientation()) {
    case IndexRange::Orientation::Forward:
        // Both bounds shift by one because the excluded end changes sides: [2 -> 5) holds 2, 3, 4
        // and becomes [4 -> 1).
        return IndexRange::between(range.end() - 1, range.start() - 1);
    case IndexRange::Orientation::Backward:
        return IndexRange::between(range.end() + 1, range.start() + 1);
    case IndexRange::Orientation::Empty:
        break;
    }
    return range;
}

IndexRange intersect(IndexRange lhs, IndexRange rhs) {
    const bool lhsBackward = lhs.orientation() == IndexRange::Orientation::Backward;
    const bool rhsBackward = rhs.orientation() == IndexRange::Orientation::Backward;
    const bool rhsForward = rhs.orientation() == IndexRange::Orientation::Forward;
    if (!lhsBackward && !rhsBackward) {
        const SINT start = std::max(lhs.start(), rhs.start());
        const SINT end = std::min(lhs.end(), rhs.end());
        // Ranges that only touch give an empty range at that place, [0 -> 2) and [2 -> 4) giving
        // [2 -> 2); ranges with a gap fall through to [0, 0).
        if (start <= end) {
            return IndexRange::between(start, end);
        }
    } else if (lhsBackward && !rhsForward) {
        // Backward, the lower start and the higher end bound the common part: [9 -> 3) and [7 ->
        // 1) give [7 -> 3).
        const SINT start = std::min(lhs.start(), rhs.start());
        const SINT end = std::max(lhs.end(), rhs.end());
        if (start >= end) {
            return IndexRange::between(start, end);
        }
    }
    return IndexRange();
}

IndexRange span(IndexRange lhs, IndexRange rhs) {
    const bool lhsBackward = lhs.orientation() == IndexRange::Orientation::Backward;
    const bool rhsBackward = rhs.orientation() == IndexRange::Orientation::Backward;
    const bool rhsForward = rhs.orientation() == IndexRange::Orientation::Forward;
    if (!lhsBackward && !rhsBackward) {
        // A gap between the two is covered as well: [0 -> 2) and [5 -> 8) give [0 -> 8).
        return IndexRange::between(
                std::min(lhs.start(), rhs.start()),
                std::max(lhs.end(), rhs.end()));
    }
    if (lhsBackward && !rhsForward) {
        return IndexRange::between(
                std::max(lhs.start(), rhs.start()),
                std::min(lhs.end(), rhs.end()));
    }
    return IndexRange();
}

bool operator<=(IndexRange lhs, IndexRange rhs) {
    return intersect(lhs, rhs) == lhs;
}

std::ostream& operator<<(std::ostream& os, IndexRange range) {
    return os << '[' << range.start() << " -> " << range.end() << ')';
}

QDebug operator<<(QDebug dbg, IndexRange range) {
    // Restores the caller's quoting and spacing, which noquote would otherwise change for whatever
    // is streamed next.
    const QDebugStateSaver saver(dbg);
    dbg.noquote() << QStringLiteral("[%1 -> %2)").arg(range.start()).arg(range.end());
    return dbg;
}

} // namespace tarvo
