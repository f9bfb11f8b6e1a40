/*
 * Ties the widgets of the sound hardware page to one working SoundManagerConfig, m_config, and to
 * the controls for delays, mix and latency. No list of path rows is kept in the class. Instead,
 * signals carry the setup and the device lists, and their arguments match the slots of
 * DlgPrefSoundItem: loadPaths fits loadPath, writePaths fits writePath, and the two refresh
 * signals fit refreshDevices.
 */
#pragma once

#include <QList>
#include <memory>

#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "soundio/audiopath.h"
#include "soundio/sounddevice.h"
#include "soundio/soundmanagerconfig.h"
#include "ui_dlgprefsounddlg.h"

class ControlProxy;
class SoundManager;

// The sound hardware page: host API, sample rate, buffer size, device
// synchronisation, engine clock and keylock engine, and one row per audio
// path to choose its device and channels. Edits a copy of the sound
// manager's setup and hands it over on Apply. GUI thread.
class DlgPrefSound : public DlgPreferencePage, public Ui::DlgPrefSoundDlg {
    Q_OBJECT
  public:
    DlgPrefSound(QWidget* pParent, SoundManager* pSoundManager, UserSettingsPointer pConfig);
    // Has to be defined where ControlProxy is a complete type, because the unique_ptr members
    // below cannot delete a class that is only forward-declared here.
    ~DlgPrefSound() override;

  signals:
    void loadPaths(const SoundManagerConfig& config);
    // Passes a pointer so that each connected row can add its own path to the same config. With
    // direct connections in one thread, all rows have written by the time the emit returns.
    void writePaths(SoundManagerConfig* pConfig);
    // Outputs and inputs have separate signals because a DlgPrefSoundItem serves one direction and
    // filters the list by the channel count of that direction.
    void refreshOutputDevices(const QList<SoundDevicePointer>& devices);
    void refreshInputDevices(const QList<SoundDevicePointer>& devices);
    void updatingAPI();
    void updatedAPI();

  public slots:
    void slotUpdate() override;
    void slotApply() override;
    void slotResetToDefaults() override;
    void bufferUnderflow(double count);
    void masterLatencyChanged(double latency);
    void latencyCompensationSpinboxChanged(double value);
    void masterDelaySpinboxChanged(double value);
    void headDelaySpinboxChanged(double value);
    void boothDelaySpinboxChanged(double value);
    void masterMixChanged(int value);
    void masterEnabledChanged(double value);
    void masterOutputModeComboBoxChanged(int value);
    void masterMonoMixdownChanged(double value);
    void micMonitorModeComboBoxChanged(int value);

  private slots:
    // addPath and loadSettings are overloaded, so a connect by member pointer needs QOverload or a
    // cast to pick one.
    void addPath(const AudioOutput& output);
    void addPath(const AudioInput& input);
    void loadSettings();
    void apiChanged(int index);
    void updateAPIs();
    void sampleRateChanged(int index);
    void audioBufferChanged(int index);
    void updateAudioBufferSizes(int sampleRateIndex);
    void showJackBuffer();
    void syncBuffersChanged(int index);
    void engineClockChanged(int index);
    void refreshDevices();
    void settingChanged();
    void deviceSettingChanged();
    void queryClicked();

  public:
    // Nothing was handed over: shows the sound manager's setup again.
    void slotCancel() override;

  private:
    void loadSettings(const SoundManagerConfig& config);
    void insertItem(QWidget* pRow, QVBoxLayout* pLayout);
    void checkLatencyCompensation();

    SoundManager* const m_pSoundManager;
    UserSettingsPointer m_pConfig;
    SoundManagerConfig m_config;
    QList<SoundDevicePointer> m_outputDevices;
    QList<SoundDevicePointer> m_inputDevices;
    std::unique_ptr<ControlProxy> m_pMasterDelay;
    std::unique_ptr<ControlProxy> m_pHeadDelay;
    std::unique_ptr<ControlProxy> m_pBoothDelay;
    std::unique_ptr<ControlProxy> m_pLatencyCompensation;
    std::unique_ptr<ControlProxy> m_pMasterEnabled;
    std::unique_ptr<ControlProxy> m_pMasterMonoMixdown;
    std::unique_ptr<ControlProxy> m_pMicMonitorMode;
    std::unique_ptr<ControlProxy> m_pMasterLatency;
    std::unique_ptr<ControlProxy> m_pUnderflowCount;
    bool m_settingsModified = false;
    bool m_bLatencyChanged = false;
    bool m_bSkipConfigClear = false;
    bool m_loading = false;
};
