#pragma once

#include <QStackedLayout>

// A stacked layout that shows the page whose size limits fit the space it
// is given. Its minimum size is that of its first page.
class SizeAwareLayout : public QStackedLayout {
    Q_OBJECT
  public:
    using QStackedLayout::QStackedLayout;

    // (0, 0) without pages.
    QSize minimumSize() const override;

    // Keeps the current page while it fits, else picks the first page that
    // fits, else the last one that is not too small, else the first; -1
    // without pages.
    int setCurrentIndexForSize(const QSize& size);
};
