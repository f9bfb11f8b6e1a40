#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>

#include "preferences/configkey.h"
#include "track/cue.h"

class ControlObject;
class ControlPushButton;

// The controls of one hot cue of a deck ("hotcue_N_..." with N from 1).
// It only relays its buttons as signals; the deck's cue control carries
// out the operations and attaches the track's cue to it. Runs on the
// thread that changes its controls; the attached cue is guarded by the
// cue control's mutex.
class HotcueControl : public QObject {
    Q_OBJECT
  public:
    // hotcueNumber counts from 0.
    HotcueControl(const QString& group, int hotcueNumber);
    ~HotcueControl() override;

    int getHotcueNumber() const {
        return m_hotcueNumber;
    }
    CuePointer getCue() const {
        return m_pCue;
    }
    // Holds the cue and shows its position; enabled while the position is
    // not -1.
    void setCue(const CuePointer& pCue);
    // Drops the cue: position -1, enabled 0.
    void resetCue();
    // Shows a position without changing the cue.
    void showPosition(double position);
    double getPosition() const;
    // The owner's mask of changed hot cues: after every change of
    // "position" the changing thread sets this hot cue's bit in it.
    void setPositionChangedMask(std::atomic<std::uint64_t>* pMask) {
        m_pPositionChanged = pMask;
    }

    // The held preview of this hot cue; -1 as the start when none.
    bool isPreviewing() const {
        return m_bPreviewing;
    }
    double getPreviewingPosition() const {
        return m_previewingPosition;
    }
    void setPreviewing(bool previewing, double position) {
        m_bPreviewing = previewing;
        m_previewingPosition = position;
    }

  signals:
    void hotcueSet(HotcueControl* pHotcue, double value);
    void hotcueGoto(HotcueControl* pHotcue, double value);
    void hotcueGotoAndPlay(HotcueControl* pHotcue, double value);
    void hotcueGotoAndStop(HotcueControl* pHotcue, double value);
    void hotcueActivate(HotcueControl* pHotcue, double value);
    void hotcueActivatePreview(HotcueControl* pHotcue, double value);
    void hotcueClear(HotcueControl* pHotcue, double value);
    void hotcuePositionChanged(HotcueControl* pHotcue, double newPosition);
    void hotcuePlay(double value);

  private slots:
    void slotHotcueSet(double value);
    void slotHotcueGoto(double value);
    void slotHotcueGotoAndPlay(double value);
    void slotHotcueGotoAndStop(double value);
    void slotHotcueActivate(double value);
    void slotHotcueActivatePreview(double value);
    void slotHotcueClear(double value);
    void slotHotcuePositionChanged(double newPosition);

  private:
    ConfigKey keyOf(const char* suffix) const;
    void notePositionChanged();
    ControlPushButton* makeButton(const char* suffix, void (HotcueControl::*slot)(double));

    const QString m_group;
    const int m_hotcueNumber;
    CuePointer m_pCue;
    ControlObject* m_hotcuePosition;
    ControlObject* m_hotcueEnabled;
    ControlPushButton* m_hotcueSet;
    ControlPushButton* m_hotcueGoto;
    ControlPushButton* m_hotcueGotoAndPlay;
    ControlPushButton* m_hotcueGotoAndStop;
    ControlPushButton* m_hotcueActivate;
    ControlPushButton* m_hotcueActivatePreview;
    ControlPushButton* m_hotcueClear;
    bool m_bPreviewing;
    double m_previewingPosition;
    std::atomic<std::uint64_t>* m_pPositionChanged = nullptr; // borrowed
};
