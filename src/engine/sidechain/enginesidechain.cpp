#include "engine/sidechain/enginesidechain.h"

#include <QDebug>
#include <QtGlobal>
#include <chrono>

#include "engine/sidechain/sidechainconsumer.h"
#include "util/sampleutil.h"
#include "util/stat.h"
#include "util/trace.h"

namespace {

// Numbers the side-chain threads of the process, from 1.
QAtomicInt s_threadCounter(0);

const QString kStatTag = QStringLiteral("EngineSideChain");

// The engine signals without the wait mutex, so a signal can come just
// before the thread waits; the thread then looks again after this long
// instead of waiting for the next write, which may never come.
constexpr std::chrono::milliseconds kMissedSignalRecheck(20);

} // namespace

EngineSideChain::EngineSideChain(UserSettingsPointer pConfig)
        : m_pConfig(pConfig),
          m_bStopThread(false),
          m_bThreadDone(false),
          m_sampleFifo(kFifoSize),
          m_pWorkBuffer(SampleUtil::alloc(kFifoSize)),
          m_overruns(0),
          m_reportedOverruns(0) {
    start(QThread::HighPriority);
}

EngineSideChain::~EngineSideChain() {
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_bStopThread = true;
    }
    m_waitCondition.notify_all();
    waitForThreadDone();
    wait();

    std::lock_guard<std::mutex> lock(m_consumerMutex);
    while (!m_consumers.isEmpty()) {
        SideChainConsumer* pConsumer = m_consumers.takeLast();
        pConsumer->shutdown();
        delete pConsumer;
    }
    SampleUtil::free(m_pWorkBuffer);
}

void EngineSideChain::addSideChainConsumer(SideChainConsumer* pConsumer) {
    std::lock_guard<std::mutex> lock(m_consumerMutex);
    m_consumers.append(pConsumer);
}

void EngineSideChain::writeSamples(const CSAMPLE* pBuffer, SINT iFrames) {
    Trace sidechain("EngineSideChain::writeSamples");
    const SINT samples = iFrames * 2;
    const SINT written = m_sampleFifo.write(pBuffer, samples);
    if (written < samples) {
        // Reported to the statistics by the side-chain thread: reporting
        // allocates.
        m_overruns.fetch_add(1, std::memory_order_relaxed);
    }
    if (m_sampleFifo.writeAvailable() < kWakeThreshold) {
        Trace wakeup("EngineSideChain::writeSamples wake up");
        // Without the wait mutex: the engine never waits. A signal that
        // comes just before the thread waits is repeated by the next write,
        // since the FIFO stays above the threshold until it is drained.
        m_waitCondition.notify_all();
    }
}

void EngineSideChain::receiveBuffer(AudioInput input,
        const CSAMPLE* pBuffer,
        unsigned int iFrames) {
    if (input.getType() != AudioPath::RECORD_BROADCAST) {
        qDebug() << "WARNING: AudioInput type is not RECORD_BROADCAST. Ignoring incoming buffer.";
        return;
    }
    writeSamples(pBuffer, static_cast<SINT>(iFrames));
}

void EngineSideChain::reportOverruns() {
    const int overruns = m_overruns.load(std::memory_order_relaxed);
    for (; m_reportedOverruns < overruns; ++m_reportedOverruns) {
        Stat::track(QStringLiteral("EngineSideChain::writeSamples buffer overrun"),
                Stat::COUNTER,
                Stat::COUNT,
                1);
    }
}

void EngineSideChain::drainFifo() {
    reportOverruns();
    SINT count;
    while ((count = m_sampleFifo.read(m_pWorkBuffer, kFifoSize)) > 0) {
        Trace process("EngineSideChain::process");
        std::lock_guard<std::mutex> lock(m_consumerMutex);
        for (SideChainConsumer* pConsumer : qAsConst(m_consumers)) {
            pConsumer->process(m_pWorkBuffer, count);
        }
    }
}

void EngineSideChain::run() {
    QThread::currentThread()->setObjectName(
            QStringLiteral("EngineSideChain %1").arg(s_threadCounter.fetchAndAddRelaxed(1) + 1));

    Stat::track(kStatTag, Stat::EVENT_START, Stat::COUNT, 0.0);
    while (true) {
        {
            std::unique_lock<std::mutex> lock(m_waitMutex);
            Stat::track(kStatTag, Stat::EVENT_END, Stat::COUNT, 0.0);
            // The stop flag is checked under the mutex right before the
            // wait, so a stop request cannot slip in between.
            const auto ready = [this] {
                return m_bStopThread || m_sampleFifo.writeAvailable() < kWakeThreshold;
            };
            while (!m_waitCondition.wait_for(lock, kMissedSignalRecheck, ready)) {
            }
            if (m_bStopThread) {
                break;
            }
        }
        Stat::track(kStatTag, Stat::EVENT_START, Stat::COUNT, 0.0);
        drainFifo();
    }
    // The tail that did not reach the threshold still belongs to the
    // recording.
    drainFifo();

    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_bThreadDone = true;
    m_waitCondition.notify_all();
}

void EngineSideChain::waitForThreadDone() {
    // QThread::wait alone orders nothing that the thread sanitizer sees;
    // this hand-over does, so the members outlive every use by the thread.
    std::unique_lock<std::mutex> lock(m_waitMutex);
    m_waitCondition.wait(lock, [this] { return m_bThreadDone || !isRunning(); });
}
