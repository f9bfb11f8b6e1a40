/*
 * Steers the deck's rate with a feedback loop so that the distance played since the scratch began
 * follows the distance scratch_position has moved. The state runs from idle to scratching while
 * the enable control is on, then either straight back to idle or through a coasting phase after a
 * fast release. Distances are counted in callbacks' worth of audio at the base rate. The last play
 * position must be kept current by process and notifySeek, or a jump would count as scratch
 * movement.
 */
#include "engine/positionscratchcontroller.h"

#include <algorithm>
#include <cmath>

#include "control/controlobject.h"

namespace {

// How often scratch_position is sampled, in seconds.
constexpr double kSampleInterval = 0.016;
// The pointer counts as stopped after this long unchanged, in seconds.
constexpr double kMoveDelayMax = 0.04;
constexpr double kThrowThreshold = 2.5;
constexpr double kP = 0.3;
constexpr double kD = -0.15;
constexpr double kDefaultSampleRate = 44100.0;

} // namespace

// Smooths a rise or a small fall, but takes over a fall in magnitude of 0.1 or more. With factor
// 0.4 and a last value of 1.0, an input of 2.0 gives 1.4 and an input of 0.5 gives 0.5.
double PositionScratchController::RateIIFilter::filter(double x) {
    if (std::fabs(x) - std::fabs(m_last) > -0.1) {
        m_last = (1.0 - m_factor) * m_last + m_factor * x;
    } else {
        m_last = x;
    }
    return m_last;
}

PositionScratchController::PositionScratchController(const QString& group)
        : m_group(group),
          m_pScratchEnable(new ControlObject(ConfigKey(group, "scratch_position_enable"))),
          m_pScratchPosition(new ControlObject(ConfigKey(group, "scratch_position"))),
          m_pMasterSampleRate(ControlObject::getControl(ConfigKey("[Master]", "samplerate"), false)),
          m_bScratching(false),
          m_bEnableInertia(false),
          m_dLastPlayPos(0.0),
          m_dPositionDeltaSum(0.0),
          m_dTargetDelta(0.0),
          m_dStartScratchPosition(0.0),
          m_dRate(0.0),
          m_dMoveDelay(0.0),
          m_dMouseSampleTime(0.0) {
}

PositionScratchController::~PositionScratchController() {
    delete m_pScratchPosition;
    delete m_pScratchEnable;
}

void PositionScratchController::process(
        double currentSample, double releaseRate, int bufferSize, double baseRate) {
    const bool enabled = m_pScratchEnable->get() != 0.0;
    if (!m_bScratching && !enabled) {
        return;
    }
    double sampleRate = m_pMasterSampleRate ? m_pMasterSampleRate->get() : 0.0;
    if (sampleRate <= 0.0) {
        sampleRate = kDefaultSampleRate;
    }
    // Seconds of this callback, and callbacks per sampling interval.
    const double dt = bufferSize / sampleRate * 0.5;
    // The half above stands for two samples per frame: 1024 samples at 44100 Hz last 0.0116 s,
    // which gives 2 callbacks per interval.
    const double callbacksPerSample = std::ceil(kSampleInterval / dt);

    m_dMouseSampleTime += dt;
    double scratchPosition = 0.0;
    if (m_dMouseSampleTime >= kSampleInterval || !m_bScratching) {
        scratchPosition = m_pScratchPosition->get();
        // Zero also tells the code below that scratchPosition was read in this call.
        m_dMouseSampleTime = 0.0;
    }

    double d = kD;
    m_rateIIFilter.setFactor(dt > 0.032 ? 1.0 : 0.4);

    if (m_bScratching) {
        if (m_bEnableInertia) {
            // A throw at rate 100 stops within about one second.
            const double threshold = std::max(std::fabs(releaseRate), 0.01);
            // Raising to the power dt makes the decay per second independent of the buffer size.
            // The floor of 0.01 lets a coast end even at release rate 0.
            m_dRate *= std::pow(threshold * 0.01, dt);
            if (std::fabs(m_dRate) < threshold || enabled) {
                m_bScratching = false;
                m_bEnableInertia = false;
            }
        } else if (enabled) {
            m_dPositionDeltaSum += (currentSample - m_dLastPlayPos) / (bufferSize * baseRate);
            // Between samples the rate is held and only the played distance grows.
            if (m_dMouseSampleTime == 0.0) {
                const double targetDelta =
                        (scratchPosition - m_dStartScratchPosition) / (bufferSize * baseRate);
                // A repeated value may only mean a slow pointer. At 0.0232 s per interval the
                // first repeat is ignored and the second, at 0.0464 s, counts as a stop.
                if (targetDelta == m_dTargetDelta) {
                    m_dMoveDelay += callbacksPerSample * dt;
                    if (m_dMoveDelay < kMoveDelayMax) {
                        // Keep the previous rate.
                        m_dLastPlayPos = currentSample;
                        return;
                    }
                    // The pointer has stopped.
                    d = 0.0;
                    // Back at its starting point, the pointer must give a rate of exactly 0, so
                    // leftover error is cleared.
                    if (targetDelta == 0.0) {
                        m_velocityController.reset(0.0);
                        m_rateIIFilter.reset(0.0);
                        m_dPositionDeltaSum = 0.0;
                    }
                } else {
                    m_dMoveDelay = 0.0;
                    m_dTargetDelta = targetDelta;
                }
                m_velocityController.setPD(kP, d);
                // The output covers a whole sampling interval and is spread over its callbacks: a
                // steady error of 2 gives 0.6, or 0.3 for each of 2 callbacks.
                m_dRate = m_velocityController.observation(
                                  m_rateIIFilter.filter(m_dTargetDelta - m_dPositionDeltaSum)) /
                        callbacksPerSample;
                if (std::fabs(m_dRate) < 0.01) {
                    m_dRate = 0.0;
                }
            }
        } else {
            // Released: a fast throw coasts.
            if (std::fabs(m_dRate) > kThrowThreshold) {
                m_bEnableInertia = true;
            } else {
                m_bScratching = false;
            }
        }
    } else if (enabled) {
        m_bScratching = true;
        m_bEnableInertia = false;
        m_dMoveDelay = 0.0;
        m_dRate = releaseRate;
        // The standing error of the P part at the release rate.
        m_dPositionDeltaSum = -(releaseRate / kP) * callbacksPerSample;
        m_velocityController.setPD(kP, d);
        // Preloading the error avoids a jerk at the touch: release rate 1 with 2 callbacks gives
        // 6.67, and 0.3 * 6.67 / 2 is 1 again.
        m_velocityController.reset(-m_dPositionDeltaSum);
        m_rateIIFilter.reset(-m_dPositionDeltaSum);
        m_dStartScratchPosition = scratchPosition;
        m_dTargetDelta = 0.0;
    }
    m_dLastPlayPos = currentSample;
}
