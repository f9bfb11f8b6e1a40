#pragma once

#include <QObject>
#include <QString>

class ControlObject;

// Scratching by position: while scratch_position_enable is on, the deck's
// speed is driven so that the audio follows scratch_position; a fast
// release keeps the deck spinning and slowing down. The deck's rate
// control runs it every callback. Engine thread; the two controls are set
// from the GUI or controller threads.
class PositionScratchController : public QObject {
    Q_OBJECT
  public:
    explicit PositionScratchController(const QString& group);
    ~PositionScratchController() override;

    void process(double currentSample, double releaseRate, int bufferSize, double baseRate);
    bool isEnabled() const {
        return m_bScratching;
    }
    double getRate() const {
        return m_dRate;
    }
    void notifySeek(double currentSample) {
        m_dLastPlayPos = currentSample;
    }

  private:
    // Proportional-derivative controller.
    class VelocityController {
      public:
        void setPD(double p, double d) {
            m_p = p;
            m_d = d;
        }
        void reset(double lastError) {
            m_lastError = lastError;
        }
        double observation(double error) {
            const double output = m_p * error + m_d * (error - m_lastError);
            m_lastError = error;
            return output;
        }

      private:
        double m_lastError = 0.0;
        double m_p = 0.0;
        double m_d = 0.0;
    };

    // First-order filter that follows a falling magnitude at once.
    class RateIIFilter {
      public:
        void setFactor(double factor) {
            m_factor = factor;
        }
        void reset(double last) {
            m_last = last;
        }
        double filter(double x);

      private:
        double m_factor = 1.0;
        double m_last = 0.0;
    };

    const QString m_group;
    ControlObject* m_pScratchEnable;
    ControlObject* m_pScratchPosition;
    ControlObject* m_pMasterSampleRate; // looked up, may be missing
    VelocityController m_velocityController;
    RateIIFilter m_rateIIFilter;
    bool m_bScratching;
    bool m_bEnableInertia;
    double m_dLastPlayPos;
    double m_dPositionDeltaSum;
    double m_dTargetDelta;
    double m_dStartScratchPosition;
    double m_dRate;
    double m_dMoveDelay;
    double m_dMouseSampleTime;
};
