#pragma once

#include <QtGlobal>
#include <iosfwd>
#include <utility>

#include "util/types.h"

class QDebug;

namespace tarvo {

// A directed, half-open range of frame or sample indices from start towards
// end (end excluded). A backward range covers start, start - 1, ..., end + 1.
// Lengths and shift amounts are never negative.
class IndexRange final {
  public:
    enum class Orientation {
        Empty,
        Forward,
        Backward,
    };

    constexpr IndexRange() = default;

    static constexpr IndexRange between(SINT start, SINT end) {
        return IndexRange(start, end);
    }
    // [start, start + length), ending at the largest SINT at most.
    static IndexRange forward(SINT start, SINT length);
    // [start, start - length), ending at the smallest SINT at most.
    static IndexRange backward(SINT start, SINT length);

    constexpr SINT start() const { return m_start; }
    constexpr SINT end() const { return m_end; }

    constexpr Orientation orientation() const {
        return m_start < m_end
                ? Orientation::Forward
                : (m_end < m_start ? Orientation::Backward : Orientation::Empty);
    }
    constexpr bool empty() const { return m_start == m_end; }
    constexpr SINT length() const {
        return m_start <= m_end ? m_end - m_start : m_start - m_end;
    }

    bool containsIndex(SINT index) const;
    // On a forward or empty range: start below start, end above end (the
    // end itself can be returned), else the index.
    SINT clampIndex(SINT index) const;

    // Move start towards end, or end towards start, by at most length().
    void shrinkFront(SINT shrinkLength);
    void shrinkBack(SINT shrinkLength);

    // The first (or last) indices of the range as a range in the same
    // direction; the range itself loses them.
    IndexRange splitAndShrinkFront(SINT frontLength);
    IndexRange splitAndShrinkBack(SINT backLength);

    friend constexpr bool operator==(IndexRange lhs, IndexRange rhs) {
        return lhs.m_start == rhs.m_start && lhs.m_end == rhs.m_end;
    }
    friend constexpr bool operator!=(IndexRange lhs, IndexRange rhs) {
        return !(lhs == rhs);
    }

  private:
    constexpr IndexRange(SINT start, SINT end)
            : m_start(start),
              m_end(end) {
    }

    SINT m_start = 0;
    SINT m_end = 0;
};

// The same indices in the opposite direction.
IndexRange reverse(IndexRange range);
// The common part of two ranges of the same direction, else [0, 0).
IndexRange intersect(IndexRange lhs, IndexRange rhs);
// The smallest range of the same direction covering both, else [0, 0).
IndexRange span(IndexRange lhs, IndexRange rhs);

// lhs lies inside rhs in the same direction.
bool operator<=(IndexRange lhs, IndexRange rhs);
inline bool operator>=(IndexRange lhs, IndexRange rhs) {
    return rhs <= lhs;
}

// "[start -> end)"
std::ostream& operator<<(std::ostream& os, IndexRange range);
QDebug operator<<(QDebug dbg, IndexRange range);

} // namespace tarvo

Q_DECLARE_TYPEINFO(tarvo::IndexRange, Q_PRIMITIVE_TYPE);
