#pragma once

#include <QHash>
#include <QList>
#include <QPixmap>
#include <list>

#include "library/tableitemdelegate.h"
#include "track/coverinforelative.h"

// The cover column of the track table. A cell shows its cover only when
// the cover cache holds a pixmap of exactly the cell's width; otherwise the
// row waits for the cache's answer and is repainted then. While the view
// asks for cached covers only (fast scrolling), no loads start and the
// skipped rows are repainted when that mode ends. GUI thread.
class CoverArtDelegate : public TableItemDelegate {
    Q_OBJECT
  public:
    explicit CoverArtDelegate(QTableView* pTableView);
    ~CoverArtDelegate() override;

    void paintItem(QPainter* pPainter,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;

  signals:
    void coverReadyForCell(int row, int column);

  private slots:
    void slotOnlyCachedCoverArt(bool b);
    void slotCoverFound(const QObject* pRequestor,
            CoverInfoRelative info,
            QPixmap pixmap,
            bool fromCache);

  private:
    bool m_bOnlyCachedCover;
    int m_iCoverColumn;
    int m_iCoverSourceColumn;
    int m_iCoverTypeColumn;
    int m_iCoverLocationColumn;
    int m_iCoverHashColumn;
    int m_iTrackLocationColumn;
    int m_iIdColumn;
    // Painting is const to the view, but remembers which rows to repaint.
    mutable QList<int> m_cacheMissRows;
    mutable QHash<quint16, std::list<int>> m_hashToRow;
};
