#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QModelIndex>
#include <QPoint>
#include <QTreeView>

#include "widget/wbasewidget.h"

class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QTimerEvent;
class SidebarFeatureModel;

// The tree of library features. Track files dragged onto a row go to that
// row's feature; a branch that a drag rests on for 250 ms opens or closes;
// Up, Down and Return activate the selected row at once. GUI thread only.
class WLibrarySidebar : public QTreeView, public WBaseWidget {
    Q_OBJECT
  public:
    explicit WLibrarySidebar(QWidget* pParent = nullptr);
    ~WLibrarySidebar() override;

    // Activates the selected row and opens or closes it.
    void toggleSelectedItem();
    // The selected row has no children, or it is a top-level feature that
    // shows a track table.
    bool isLeafItemSelected() const;

  public slots:
    // Selects the index alone, opens its parent and scrolls it into view.
    void selectIndex(const QModelIndex& index);
    void slotSetFont(QFont font);

  signals:
    void rightClicked(QPoint globalPos, QModelIndex index);

  protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    bool event(QEvent* pEvent) override;

  private:
    SidebarFeatureModel* featureModel() const;
    // A drag started here that may move: the view's own reordering.
    bool isOwnMoveDrag(const QDropEvent* pEvent) const;
    QModelIndex firstSelectedRow() const;

    QBasicTimer m_expandTimer;
    QModelIndex m_hoverIndex;
};
