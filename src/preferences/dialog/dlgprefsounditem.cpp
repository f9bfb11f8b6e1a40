/*
 * Keeps the device box and the channel box of one row in step with the device list, and copies the
 * choice to and from a SoundManagerConfig. The channel box depends on the device box: a change of
 * device runs deviceChanged, which refills the channels, so wherever both are set the device comes
 * first. settingChanged reports a change, and m_emitSettingChanged mutes it while values that were
 * found in the boxes are being shown. Entries are looked up by their data, not by their text.
 */
#include "preferences/dialog/dlgprefsounditem.h"

#include <QVariant>

namespace {

// The entry data of a channel choice: first channel (from 0), count.
typedef QPair<unsigned int, unsigned int> ChannelChoice;

// By value: QVariant does not compare these types itself.
template<typename T>
int findEntry(const QComboBox* pBox, const T& value) {
    for (int i = 0; i < pBox->count(); ++i) {
        const QVariant data = pBox->itemData(i);
        // canConvert is asked first because value() turns data of another type into a default T,
        // which for a device id would equal the entry "None".
        if (data.canConvert<T>() && data.value<T>() == value) {
            return i;
        }
    }
    return -1;
}

} // namespace

DlgPrefSoundItem::DlgPrefSoundItem(QWidget* pParent,
        AudioPath::AudioPathType type,
        const QList<SoundDevicePointer>& devices,
        bool isInput,
        unsigned int index)
        : QWidget(pParent),
          m_type(type),
          m_index(index),
          m_devices(devices),
          m_isInput(isInput),
          m_savedChannel(0, 0) {
    setupUi(this);
    typeLabel->setText(AudioPath::getTrName(type, static_cast<unsigned char>(index)));

    // "None" carries a default SoundDeviceId, which stands for no device throughout this class. It
    // stays at index 0, since refreshDevices removes only the entries after it.
    deviceComboBox->addItem(tr("None"), QVariant::fromValue(SoundDeviceId()));
    connect(deviceComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSoundItem::deviceChanged);
    connect(channelComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSoundItem::channelChanged);

    refreshDevices(m_devices);
}

DlgPrefSoundItem::~DlgPrefSoundItem() = default;

int DlgPrefSoundItem::channelCount(const SoundDevicePointer& pDevice) const {
    return m_isInput ? pDevice->getNumInputChannels() : pDevice->getNumOutputChannels();
}

// Rebuilds the device box from a new list and selects the former device again if it is still
// offered; otherwise the row stays on "None". Devices with fewer channels than the path type needs
// are left out.
void DlgPrefSoundItem::refreshDevices(const QList<SoundDevicePointer>& devices) {
    m_devices = devices;
    const SoundDeviceId oldDevice = deviceComboBox->currentData().value<SoundDeviceId>();
    // Going to "None" before removing entries avoids removing the current one, which would make
    // the box select a neighbour and run deviceChanged again each time.
    deviceComboBox->setCurrentIndex(0);
    while (deviceComboBox->count() > 1) {
        deviceComboBox->removeItem(deviceComboBox->count() - 1);
    }
    const int minChannels = AudioPath::channelsNeededForType(m_type);
    for (const SoundDevicePointer& pDevice : qAsConst(m_devices)) {
        if (channelCount(pDevice) < minChannels) {
            continue;
        }
        deviceComboBox->addItem(
                pDevice->getDisplayName(), QVariant::fromValue(pDevice->getDeviceId()));
    }
    const int newIndex = findEntry(deviceComboBox, oldDevice);
    if (newIndex != -1) {
        deviceComboBox->setCurrentIndex(newIndex);
    }
}

// Refills the channel box for the chosen device. It stays empty for "None" and for an id that is
// not in m_devices.
void DlgPrefSoundItem::deviceChanged(int index) {
    channelComboBox->clear();
    const SoundDeviceId selected = deviceComboBox->itemData(index).value<SoundDeviceId>();
    unsigned int numChannels = 0;
    if (selected != SoundDeviceId()) {
        const SoundDevicePointer pDevice = getDevice(selected);
        if (pDevice) {
            numChannels = static_cast<unsigned int>(qMax(0, channelCount(pDevice)));
        }
    }
    if (numChannels > 0) {
        const unsigned int minChannels = AudioPath::channelsNeededForType(m_type);
        // Offers pairs first, then single channels if the type needs only one. With 4 channels and
        // a minimum of 1 the entries are 1 - 2, 3 - 4, 1, 2, 3, 4; with 3 channels the only pair
        // is 1 - 2. The test count > 0 ends the loop for a minimum of 0, as an unsigned count
        // never falls below it.
        for (unsigned int count = 2; count >= minChannels && count > 0; --count) {
            for (unsigned int first = 1; first + count - 1 <= numChannels; first += count) {
                const QString text = count == 1
                        ? tr("Channel %1").arg(first)
                        : tr("Channels %1 - %2").arg(first).arg(first + count - 1);
                // The text counts channels from 1, the data from 0: "Channels 3 - 4" is stored as
                // (2, 2).
                channelComboBox->addItem(text, QVariant::fromValue(ChannelChoice(first - 1, count)));
            }
        }
    }
    if (m_emitSettingChanged) {
        emit settingChanged();
    }
}

void DlgPrefSoundItem::channelChanged() {
    if (m_emitSettingChanged) {
        emit settingChanged();
    }
}

// Shows the first entry of the config that matches this row's type and index. A path that the
// config does not contain is shown as "None".
void DlgPrefSoundItem::loadPath(const SoundManagerConfig& config) {
    if (m_isInput) {
        const QMultiHash<SoundDeviceId, AudioInput> inputs = config.getInputs();
        for (auto it = inputs.cbegin(); it != inputs.cend(); ++it) {
            if (it.value().getType() == m_type && it.value().getIndex() == m_index) {
                setDevice(it.key());
                // setDevice has to run first, because it fills the channel box that setChannel
                // searches.
                setChannel(it.value().getChannelGroup().getChannelBase(),
                        it.value().getChannelGroup().getChannelCount());
                return;
            }
        }
    } else {
        const QMultiHash<SoundDeviceId, AudioOutput> outputs = config.getOutputs();
        for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
            if (it.value().getType() == m_type && it.value().getIndex() == m_index) {
                setDevice(it.key());
                setChannel(it.value().getChannelGroup().getChannelBase(),
                        it.value().getChannelGroup().getChannelCount());
                return;
            }
        }
    }
    setDevice(SoundDeviceId());
}

// Adds this row's choice to the config. "None" adds nothing, so an unused path is simply absent.
void DlgPrefSoundItem::writePath(SoundManagerConfig* pConfig) {
    const SoundDeviceId id = deviceComboBox->currentData().value<SoundDeviceId>();
    if (id == SoundDeviceId()) {
        return;
    }
    const SoundDevicePointer pDevice = getDevice(id);
    if (!pDevice) {
        // The device went away since it was chosen.
        deviceComboBox->setCurrentIndex(0);
        return;
    }
    const ChannelChoice channels = channelComboBox->currentData().value<ChannelChoice>();
    const auto base = static_cast<unsigned char>(channels.first);
    const auto count = static_cast<unsigned char>(channels.second);
    const auto index = static_cast<unsigned char>(m_index);
    if (m_isInput) {
        pConfig->addInput(pDevice->getDeviceId(), AudioInput(m_type, base, count, index));
    } else {
        pConfig->addOutput(pDevice->getDeviceId(), AudioOutput(m_type, base, count, index));
    }
}

void DlgPrefSoundItem::save() {
    m_savedDevice = deviceComboBox->currentData().value<SoundDeviceId>();
    m_savedChannel = channelComboBox->currentData().value<ChannelChoice>();
}

// Returns to the choice kept by save(). The device is selected first so that deviceChanged has
// listed its channels before the saved one is looked up; a device or channel no longer offered
// leaves its box as it is.
void DlgPrefSoundItem::reload() {
    const int device = findEntry(deviceComboBox, m_savedDevice);
    if (device != -1) {
        deviceComboBox->setCurrentIndex(device);
    }
    const int channel = findEntry(channelComboBox, m_savedChannel);
    if (channel != -1) {
        channelComboBox->setCurrentIndex(channel);
    }
}

SoundDevicePointer DlgPrefSoundItem::getDevice(const SoundDeviceId& id) const {
    for (const SoundDevicePointer& pDevice : m_devices) {
        if (pDevice->getDeviceId() == id) {
            return pDevice;
        }
    }
    return SoundDevicePointer();
}

void DlgPrefSoundItem::setDevice(const SoundDeviceId& id) {
    const int index = findEntry(deviceComboBox, id);
    if (index == -1) {
        deviceComboBox->setCurrentIndex(0);
        // Emitted explicitly because setCurrentIndex(0) signals nothing when the box is already on
        // "None". The row now differs from the setup it was asked to show.
        emit settingChanged();
    } else {
        // The muting also covers the signals of the channel box, which deviceChanged empties and
        // refills within this call.
        m_emitSettingChanged = false;
        deviceComboBox->setCurrentIndex(index);
        m_emitSettingChanged = true;
    }
}

// channelBase counts from 0. If the pair is not offered, the first entry is taken and reported as
// a change, since the row no longer shows what was loaded.
void DlgPrefSoundItem::setChannel(unsigned int channelBase, unsigned int channels) {
    const int index =
            findEntry(channelComboBox, ChannelChoice(channelBase, channels));
    if (index == -1) {
        channelComboBox->setCurrentIndex(0);
        emit settingChanged();
    } else {
        m_emitSettingChanged = false;
        channelComboBox->setCurrentIndex(index);
        m_emitSettingChanged = true;
    }
}
