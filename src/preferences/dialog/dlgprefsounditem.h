#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

#include "soundio/audiopath.h"
#include "soundio/sounddevice.h"
#include "soundio/sounddeviceid.h"
#include "soundio/soundmanagerconfig.h"
#include "ui_dlgprefsounditem.h"

// One audio path of the sound hardware page: its name, the device it uses
// and which of the device's channels. Reads and writes the page's copy of
// the sound setup when the page asks. GUI thread.
class DlgPrefSoundItem : public QWidget, public Ui::DlgPrefSoundItem {
    Q_OBJECT
  public:
    DlgPrefSoundItem(QWidget* pParent,
            AudioPath::AudioPathType type,
            const QList<SoundDevicePointer>& devices,
            bool isInput,
            unsigned int index = 0);
    ~DlgPrefSoundItem() override;

    AudioPath::AudioPathType type() const {
        return m_type;
    }
    unsigned int index() const {
        return m_index;
    }

  signals:
    void settingChanged();

  public slots:
    void refreshDevices(const QList<SoundDevicePointer>& devices);

  private slots:
    void deviceChanged(int index);
    void channelChanged();

  public slots:
    void loadPath(const SoundManagerConfig& config);
    void writePath(SoundManagerConfig* pConfig);
    void save();
    void reload();

  private:
    // The listed device with that id, or null.
    SoundDevicePointer getDevice(const SoundDeviceId& id) const;
    void setDevice(const SoundDeviceId& id);
    void setChannel(unsigned int channelBase, unsigned int channels);
    int channelCount(const SoundDevicePointer& pDevice) const;

    const AudioPath::AudioPathType m_type;
    const unsigned int m_index;
    QList<SoundDevicePointer> m_devices;
    const bool m_isInput;
    SoundDeviceId m_savedDevice;
    // First channel, channel count.
    QPair<unsigned int, unsigned int> m_savedChannel;
    bool m_emitSettingChanged = true;
};
