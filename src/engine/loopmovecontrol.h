#pragma once

#include <QObject>
#include <QString>
#include <memory>

class ControlPushButton;

// The buttons that move the loop forward or backward by one size.
class LoopMoveControl : public QObject {
    Q_OBJECT
  public:
    LoopMoveControl(const QString& group, double size);
    ~LoopMoveControl() override;

  public slots:
    void slotMoveForward(double value);
    void slotMoveBackward(double value);

  signals:
    void loopMove(double beats);

  private:
    const double m_dLoopMoveSize;
    std::unique_ptr<ControlPushButton> m_pMoveForward;
    std::unique_ptr<ControlPushButton> m_pMoveBackward;
};
