/*
 * Declares a QObject that owns two push buttons and reports their presses as signed jumps in
 * beats.
 */
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class ControlPushButton;

// The forward and backward beat-jump buttons of one size.
class BeatJumpControl : public QObject {
    Q_OBJECT
  public:
    BeatJumpControl(const QString& group, double size);
    ~BeatJumpControl() override;

  public slots:
    void slotJumpForward(double pressed);
    void slotJumpBackward(double pressed);

  signals:
    // A size of 4 gives 4 for forward and -4 for backward.
    void beatJump(double beats);

  private:
    const double m_dBeatJumpSize;
    std::unique_ptr<ControlPushButton> m_pJumpForward;
    std::unique_ptr<ControlPushButton> m_pJumpBackward;
};
