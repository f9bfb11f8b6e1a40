#pragma once

#include <QHeaderView>
#include <QMap>
#include <QMenu>
#include <QSignalMapper>

class QAction;
class QContextMenuEvent;
class TrackModel;

// The column header of the track table. Its context menu shows or hides
// columns; the whole layout is stored per track model as the model
// setting "header_state_pb" and restored when the header gets the model.
// GUI thread.
class WTrackTableViewHeader : public QHeaderView {
    Q_OBJECT
  public:
    WTrackTableViewHeader(Qt::Orientation orientation, QWidget* pParent);

    void setModel(QAbstractItemModel* pModel) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

    void saveHeaderState();
    // The stored layout when it is usable, else the model's widths.
    void restoreHeaderState();
    void loadDefaultHeaderState();
    bool hasPersistedHeaderState();
    // Unchecked entries of the column menu.
    int hiddenCount();

  public slots:
    // After the column's menu entry toggled.
    void showOrHideColumn(int column);

  private:
    TrackModel* getTrackModel();
    void clearActions();

    QMenu m_menu;
    QMap<int, QAction*> m_columnActions;
    QSignalMapper m_signalMapper;
};
