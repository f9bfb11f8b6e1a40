#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class ControlObject;
class ControlPushButton;

// The controls of one beat-loop size: its buttons signal the deck's
// looping control, which marks the size active while its loop runs.
class BeatLoopingControl : public QObject {
    Q_OBJECT
  public:
    BeatLoopingControl(const QString& group, double size);
    ~BeatLoopingControl() override;

    double getSize() const {
        return m_dBeatLoopSize;
    }
    bool isActive() const {
        return m_bActive;
    }
    // "beatloop_<size>_enabled" and "beatloop_<size>" follow.
    void activate();
    void deactivate();

  public slots:
    void slotLegacy(double value);
    void slotActivate(double value);
    void slotActivateRoll(double value);
    void slotToggle(double value);

  signals:
    void activateBeatLoop(BeatLoopingControl* pControl);
    void deactivateBeatLoop(BeatLoopingControl* pControl);
    void activateBeatLoopRoll(BeatLoopingControl* pControl);
    void deactivateBeatLoopRoll(BeatLoopingControl* pControl);

  private:
    const double m_dBeatLoopSize;
    std::atomic<bool> m_bActive; // written by the slots and the engine thread
    std::unique_ptr<ControlPushButton> m_pLegacy;
    std::unique_ptr<ControlPushButton> m_pActivate;
    std::unique_ptr<ControlPushButton> m_pToggle;
    std::unique_ptr<ControlPushButton> m_pActivateRoll;
    std::unique_ptr<ControlObject> m_pEnabled;
};
