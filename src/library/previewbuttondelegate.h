#pragma once

#include <QPersistentModelIndex>
#include <QPushButton>

#include "library/tableitemdelegate.h"
#include "track/trackpointer.h"

class ControlProxy;

// The play button of the preview column, as the style sheet of
// "LibraryPreviewButton" draws it.
class LibraryPreviewButton : public QPushButton {
    Q_OBJECT
  public:
    explicit LibraryPreviewButton(QWidget* pParent = nullptr)
            : QPushButton(pParent) {
        setObjectName(QStringLiteral("LibraryPreviewButton"));
    }

    // Draws the button as it looks now onto the painter.
    void paint(QPainter* pPainter);
};

// The preview column: a play button per row that loads the row's track into
// the first preview deck and plays it, plays it again from the cue point
// or stops it. The cell under the pointer holds a real button; the others
// are painted with a hidden one.
class PreviewButtonDelegate : public TableItemDelegate {
    Q_OBJECT
  public:
    PreviewButtonDelegate(QTableView* pTableView, int column);
    ~PreviewButtonDelegate() override;

    QWidget* createEditor(QWidget* pParent,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;
    void setEditorData(QWidget* pEditor, const QModelIndex& index) const override;
    void setModelData(QWidget* pEditor,
            QAbstractItemModel* pModel,
            const QModelIndex& index) const override;
    void paintItem(QPainter* pPainter,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* pEditor,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;

  signals:
    void loadTrackToPlayer(TrackPointer Track, QString group, bool play);
    void buttonSetChecked(bool);

  public slots:
    void cellEntered(QModelIndex index);
    void buttonClicked();
    void previewDeckPlayChanged(double v);

  private:
    bool previewDeckPlays() const;

    const QString m_group;
    ControlProxy* m_pPreviewDeckPlay;
    ControlProxy* m_pCueGotoAndPlay;
    LibraryPreviewButton* m_pButton;
    bool m_isOneCellInEditMode;
    QPersistentModelIndex m_currentEditedCellIndex;
    int m_column;
};
