#pragma once

#include <QList>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "vinylcontrol/vinylsignalquality.h"

class VinylControl;

// Holds the per-deck timecode decoders (one entry per deck, possibly
// empty) and the state the vinyl-control manager drives: the reload
// request, the signal-quality switch and the reports the decoders leave
// for the manager's poll.
class VinylControlProcessor : public QThread {
    Q_OBJECT
  public:
    explicit VinylControlProcessor(QObject* pParent = nullptr);
    ~VinylControlProcessor() override;

    // Puts a decoder (or none) at the deck's place, growing the list.
    void setDecoder(int deck, std::unique_ptr<VinylControl> pDecoder);
    // Null for an empty or missing place.
    VinylControl* getDecoder(int deck) const;

    // Any thread: asks the decoders to read their settings again and wakes
    // whoever waits for it.
    void requestReloadConfig();
    // True once after each request; waits up to the time for one.
    bool takeReloadRequest(int timeoutMs = 0);

    void setSignalQualityReporting(bool enabled) {
        m_bReportSignalQuality.store(enabled);
    }
    bool isSignalQualityReporting() const {
        return m_bReportSignalQuality.load();
    }
    // Decoders: a report for the next poll; dropped while reporting is
    // off or when the poll is far behind.
    void reportSignalQuality(const VinylSignalQualityReport& report);
    // GUI thread, from the manager's poll: the reports since the last one.
    QList<VinylSignalQualityReport> takeSignalQualityReports();

  private slots:
    // Moves vinyl control to the next deck that has a decoder.
    void toggleDeck(double value);

  private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<VinylControl>> m_decoders; // guarded by m_mutex

    std::mutex m_reloadMutex;
    std::condition_variable m_reloadCondition;
    bool m_bReloadConfig; // guarded by m_reloadMutex

    std::atomic<bool> m_bReportSignalQuality;
    std::mutex m_reportMutex;
    QList<VinylSignalQualityReport> m_reports; // guarded by m_reportMutex
};
