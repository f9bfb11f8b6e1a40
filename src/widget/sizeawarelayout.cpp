/*
 * Chooses the stacked page to show from the pages' minimum and maximum sizes, with both width and
 * height having to fit. The current page is tested first, so a change of size that it still covers
 * causes no switch.
 */
#include "widget/sizeawarelayout.h"

#include <QWidget>

namespace {

bool atLeastMinimum(const QWidget* pPage, const QSize& size) {
    const QSize minimum = pPage->minimumSize();
    return minimum.width() <= size.width() && minimum.height() <= size.height();
}

bool atMostMaximum(const QWidget* pPage, const QSize& size) {
    const QSize maximum = pPage->maximumSize();
    return maximum.width() >= size.width() && maximum.height() >= size.height();
}

} // namespace

QSize SizeAwareLayout::minimumSize() const {
    const QWidget* pFirst = widget(0);
    return pFirst ? pFirst->minimumSize() : QSize(0, 0);
}

int SizeAwareLayout::setCurrentIndexForSize(const QSize& size) {
    const int pages = count();
    if (pages == 0) {
        return -1;
    }
    const int current = currentIndex();
    if (current >= 0) {
        const QWidget* pCurrent = widget(current);
        // The first page is never too small.
        const bool tooSmall = current > 0 && !atLeastMinimum(pCurrent, size);
        // The last page has no upper limit here: once current, it stays however large the space
        // grows.
        if (current < pages - 1) {
            if (!tooSmall && atMostMaximum(pCurrent, size)) {
                return current;
            }
        } else if (!tooSmall) {
            return current;
        }
    }
    for (int i = 0; i < pages; ++i) {
        const QWidget* pPage = widget(i);
        if (atLeastMinimum(pPage, size) && atMostMaximum(pPage, size)) {
            setCurrentIndex(i);
            return i;
        }
    }
    // Reached when the size falls in a gap: with widths 100 to 200 and 300 upwards, 250 fits
    // neither page, and this loop picks the first.
    for (int i = pages - 1; i >= 0; --i) {
        if (atLeastMinimum(widget(i), size)) {
            setCurrentIndex(i);
            return i;
        }
    }
    setCurrentIndex(0);
    return 0;
}
