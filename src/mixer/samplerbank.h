#pragma once

#include <QObject>
#include <QString>

#include <memory>

class ControlProxy;
class ControlPushButton;
class PlayerManager;

// The questions the sampler bank asks the user. Tests put in their own;
// the default asks through file dialogs and warning boxes, and cancels
// without a window system or while the error-dialog switch is off.
class SamplerBankDialogs {
  public:
    virtual ~SamplerBankDialogs() = default;
    // The chosen file; empty when cancelled.
    virtual QString getOpenFileName(const QString& title, const QString& filter) = 0;
    // The chosen file and the filter it was chosen with; empty when
    // cancelled.
    virtual QString getSaveFileName(
            const QString& title, const QString& filter, QString* pSelectedFilter) = 0;
    virtual void warning(const QString& title, const QString& text) = 0;
};

// Saves which track each sampler holds into an XML file and restores it,
// on request of the [Sampler] buttons SaveSamplerBank and LoadSamplerBank
// or directly. Main thread.
//
// File: document type "SamplerBank", root "samplerbank", one element
// "sampler" per existing sampler with the attribute "group" and, when it
// holds a track, "location" (the absolute file path).
class SamplerBank : public QObject {
    Q_OBJECT
  public:
    // A bank may raise the sampler count up to this; a number above it is
    // refused rather than creating that many players.
    static constexpr int kMaxSamplersFromBank = 64;

    // pPlayerManager may be null (then nothing can be saved or loaded).
    explicit SamplerBank(PlayerManager* pPlayerManager,
            std::unique_ptr<SamplerBankDialogs> pDialogs = nullptr);
    ~SamplerBank() override;

    bool saveSamplerBankToPath(const QString& samplerBankPath);
    // Nothing is changed when the file cannot be read or is not a bank.
    bool loadSamplerBankFromPath(const QString& samplerBankPath);

  private slots:
    void slotSaveSamplerBank(double value);
    void slotLoadSamplerBank(double value);

  private:
    PlayerManager* m_pPlayerManager;
    std::unique_ptr<SamplerBankDialogs> m_pDialogs;
    std::unique_ptr<ControlPushButton> m_pSaveButton;
    std::unique_ptr<ControlPushButton> m_pLoadButton;
    std::unique_ptr<ControlProxy> m_pCONumSamplers;
};
