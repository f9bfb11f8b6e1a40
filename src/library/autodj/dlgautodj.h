/*
 * Declares a Qt widget in two roles: as a LibraryView it answers requests about focus, selection
 * and loading, and as a panel it has slots for button, spin box and processor state changes.
 * Requests leave through signals that carry a track and, where needed, a player group. The child
 * widgets are handed out by const accessors as plain pointers, while the processor and the queue
 * model are held in QPointers.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "library/autodj/autodjprocessor.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "widget/libraryview.h"

class PlaylistTableModel;
class QLabel;
class QPushButton;
class QSpinBox;
class TrackCollection;
class WTrackTableView;

// The Auto DJ pane: the queue table, the buttons that drive the processor,
// the transition time and the length of the selected tracks. GUI thread.
class DlgAutoDJ : public QWidget, public virtual LibraryView {
    Q_OBJECT
  public:
    DlgAutoDJ(QWidget* pParent,
            UserSettingsPointer pConfig,
            AutoDJProcessor* pProcessor,
            TrackCollection* pTrackCollection);
    ~DlgAutoDJ() override;

    // Refreshes the queue table.
    void activateView() override;
    bool isViewFocused() const override;
    void loadSelection() override;
    void loadSelectionIntoGroup(QString group, bool play = false) override;
    void moveSelectionBy(int delta) override;

    WTrackTableView* tableView() const {
        return m_pTrackTableView;
    }
    QPushButton* toggleButton() const {
        return m_pEnableButton;
    }
    QPushButton* fadeButton() const {
        return m_pFadeNowButton;
    }
    QPushButton* skipButton() const {
        return m_pSkipButton;
    }
    QPushButton* shuffleButton() const {
        return m_pShuffleButton;
    }
    QPushButton* addRandomTrackButton() const {
        return m_pAddRandomButton;
    }
    QSpinBox* transitionSpinBox() const {
        return m_pTransitionSpinBox;
    }
    QLabel* selectionLabel() const {
        return m_pSelectionLabel;
    }

  public slots:
    void shufflePlaylistButton(bool buttonChecked);
    void skipNextButton(bool buttonChecked);
    void fadeNowButton(bool buttonChecked);
    void toggleAutoDJButton(bool enable);
    void transitionTimeChanged(int time);
    void transitionSliderChanged(int value);
    void autoDJStateChanged(AutoDJProcessor::AutoDJState state);
    void updateSelectionInfo();
    // QObject::installEventFilter() is not virtual, so this slot hides it: a call through a
    // QObject or QWidget pointer does not come here.
    void installEventFilter(QObject* pFilter);

  signals:
    void addRandomButton(bool buttonChecked);
    void loadTrack(TrackPointer pTrack);
    void loadTrackToPlayer(TrackPointer pTrack, QString group, bool play);
    void trackSelected(TrackPointer pTrack);

  private:
    // Owned by the feature, which may go before the library pane.
    const QPointer<AutoDJProcessor> m_pAutoDJProcessor;
    WTrackTableView* m_pTrackTableView;
    // The QPointer turns null when the model is destroyed, so test it before use; the plain widget
    // pointers around it give no such sign.
    const QPointer<PlaylistTableModel> m_pAutoDJTableModel;
    QPushButton* m_pEnableButton;
    QPushButton* m_pFadeNowButton;
    QPushButton* m_pSkipButton;
    QPushButton* m_pShuffleButton;
    QPushButton* m_pAddRandomButton;
    QSpinBox* m_pTransitionSpinBox;
    QLabel* m_pSelectionLabel;
};
