#include "recording/recordingmanager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStorageInfo>
#include <algorithm>
#include <limits>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "encoder/encoderfactory.h"
#include "engine/sidechain/enginesidechain.h"
#include "recording/enginerecord.h"
#include "recording/recordingfolder.h"
#include "recording/recordingstatus.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("RecordingManager");

using namespace tarvo::recording;

constexpr unsigned int kNoTimeSplit = 2147483647u;
constexpr quint64 kDefaultSplitSize = 680000000u;
constexpr qint64 kFreeSpaceCheckBytes = 1048576;
constexpr qint64 kLowFreeSpace = 1073741824;

struct SplitChoice {
    const char* pName;
    quint64 size;
    unsigned int seconds;
};

constexpr SplitChoice kSplitChoices[] = {
        {"650 MB (CD)", 680000000u, kNoTimeSplit},
        {"700 MB (CD)", 730000000u, kNoTimeSplit},
        {"1 GB", 1070000000u, kNoTimeSplit},
        {"2 GB", 2140000000u, kNoTimeSplit},
        {"4 GB", 4280000000u, kNoTimeSplit},
        {"60 Minutes", 4280000000u, 3600},
        {"74 Minutes (CD)", 4280000000u, 4440},
        {"80 Minutes (CD)", 4280000000u, 4800},
        {"120 Minutes", 4280000000u, 7200},
};

qint64 volumeFreeSpace(const QString& folder) {
    QStorageInfo storage(folder);
    if (!storage.isValid()) {
        return -1;
    }
    return storage.bytesAvailable();
}

} // namespace

RecordingManager::RecordingManager(UserSettingsPointer pConfig, EngineSideChain* pSideChain)
        : m_pStatusControl(std::make_unique<ControlObject>(ConfigKey(kGroup, kStatusItem))),
          m_pToggleRecording(
                  std::make_unique<ControlPushButton>(ConfigKey(kGroup, kToggleItem))),
          m_pCoRecStatus(new ControlProxy(kGroup, kStatusItem, this)),
          m_pConfig(pConfig),
          m_bRecording(false),
          m_iFreeSpaceWarned(false),
          m_dfSilence(0),
          m_iNumberOfBytesRecorded(0),
          m_iNumberOfBytesRecordedSplit(0),
          m_split_size(kDefaultSplitSize),
          m_split_time(kNoTimeSplit),
          m_iNumberSplits(0),
          m_secondsRecorded(0),
          m_secondsRecordedSplit(0),
          m_freeSpace(volumeFreeSpace) {
    connect(m_pToggleRecording.get(),
            &ControlObject::valueChanged,
            this,
            &RecordingManager::slotToggleRecording);
    if (pSideChain) {
        auto* pRecorder = new EngineRecord(m_pConfig);
        connect(pRecorder, &EngineRecord::isRecording, this, &RecordingManager::slotIsRecording);
        connect(pRecorder,
                &EngineRecord::bytesRecorded,
                this,
                &RecordingManager::slotBytesRecorded);
        connect(pRecorder,
                &EngineRecord::durationRecorded,
                this,
                &RecordingManager::slotDurationRecorded);
        pSideChain->addSideChainConsumer(pRecorder);
    }
}

RecordingManager::~RecordingManager() = default;

void RecordingManager::setFreeSpaceProvider(FreeSpaceProvider provider) {
    m_freeSpace = std::move(provider);
}

void RecordingManager::slotSetRecording(bool recording) {
    if (recording && !m_bRecording) {
        startRecording();
    } else if (!recording && m_bRecording) {
        stopRecording();
    }
}

void RecordingManager::slotToggleRecording(double value) {
    if (value > 0) {
        if (m_bRecording) {
            stopRecording();
        } else {
            startRecording();
        }
    }
}

void RecordingManager::startRecording() {
    const QString encodingType =
            EncoderFactory::getFactory().getRecordingFormat(m_pConfig).internalName;
    m_iNumberOfBytesRecordedSplit = 0;
    m_iNumberOfBytesRecorded = 0;
    m_secondsRecorded = 0;
    m_secondsRecordedSplit = 0;
    m_iFreeSpaceWarned = false;
    m_dfSilence = 0;

    const QString fileSize = m_pConfig->getValueString(ConfigKey(kGroup, "FileSize"));
    m_split_size = kDefaultSplitSize;
    m_split_time = kNoTimeSplit;
    for (const auto& choice : kSplitChoices) {
        if (fileSize == QLatin1String(choice.pName)) {
            m_split_size = choice.size;
            m_split_time = choice.seconds;
            break;
        }
    }
    if (m_split_time == kNoTimeSplit) {
        kLogger.debug() << "Split size is:" << m_split_size;
    } else {
        kLogger.debug() << "Split time is:" << m_split_time;
    }
    m_iNumberSplits = 1;

    QString dateTime = QDateTime::currentDateTime().toString(
            QStringLiteral("yyyy-MM-dd_hh'h'mm'm'ss's'"));
    const QString extension = encodingType.toLower();
    setRecordingDir();
    // A second start within the same second must not overwrite the
    // recording of the first.
    const auto taken = [this, &extension](const QString& name) {
        const QString base = m_recordingDir + QLatin1Char('/') + name;
        return QFileInfo::exists(base + QLatin1Char('.') + extension) ||
                QFileInfo::exists(base + QStringLiteral(".cue"));
    };
    const QString stamp = dateTime;
    for (int n = 2; taken(dateTime); ++n) {
        dateTime = stamp + QLatin1Char('_') + QString::number(n);
    }
    m_recordingFile = QStringLiteral("%1.%2").arg(dateTime, extension);
    m_recording_base_file = m_recordingDir + QLatin1Char('/') + dateTime;
    m_recordingLocation = m_recording_base_file + QLatin1Char('.') + extension;

    m_pConfig->setValue(ConfigKey(kGroup, "Path"), m_recordingLocation);
    m_pConfig->setValue(ConfigKey(kGroup, "CuePath"), m_recording_base_file + QStringLiteral(".cue"));
    m_pCoRecStatus->set(kStatusReady);
}

void RecordingManager::stopRecording() {
    kLogger.debug() << "Recording stopped";
    m_pCoRecStatus->set(kStatusOff);
    m_recordingFile.clear();
    m_recordingLocation.clear();
    m_iNumberOfBytesRecorded = 0;
    m_secondsRecorded = 0;
}

void RecordingManager::setRecordingDir() {
    QDir recordDir(recordingFolder(m_pConfig));
    if (!recordDir.exists()) {
        if (recordDir.mkpath(recordDir.absolutePath())) {
            kLogger.debug() << "Created folder" << recordDir.absolutePath() << "for recordings";
        } else {
            kLogger.debug() << "Failed to create folder" << recordDir.absolutePath()
                            << "for recordings";
        }
    }
    m_recordingDir = recordDir.absolutePath();
    kLogger.debug() << "Recordings folder set to" << m_recordingDir;
}

void RecordingManager::splitContinueRecording() {
    ++m_iNumberSplits;
    m_secondsRecorded += m_secondsRecordedSplit;
    m_iNumberOfBytesRecordedSplit = 0;
    m_secondsRecordedSplit = 0;

    const QString encodingType =
            EncoderFactory::getFactory().getRecordingFormat(m_pConfig).internalName;
    const QString part = QStringLiteral("part") + QString::number(m_iNumberSplits);
    m_recordingLocation = m_recording_base_file + part + QLatin1Char('.') + encodingType.toLower();
    m_pConfig->setValue(ConfigKey(kGroup, "Path"), m_recordingLocation);
    m_pConfig->setValue(ConfigKey(kGroup, "CuePath"), m_recording_base_file + part + QStringLiteral(".cue"));
    m_recordingFile = QFileInfo(m_recordingLocation).fileName();
    m_pCoRecStatus->set(kStatusSplit);
}

void RecordingManager::slotIsRecording(bool recording, bool error) {
    m_bRecording = recording;
    emit isRecording(recording);
    if (error) {
        ErrorDialogHandler* pHandler = ErrorDialogHandler::instance();
        ErrorDialogProperties* pProps = pHandler->newDialogProperties();
        pProps->setType(ErrorDialogHandler::DLG_WARNING);
        pProps->setTitle(tr("Recording"));
        pProps->setText(QStringLiteral("<html>") +
                tr("Could not create audio file for recording!") + QStringLiteral("<p>") +
                tr("Ensure there is enough free disk space and you have write permission "
                   "for the Recordings folder.") +
                QStringLiteral("<p>") +
                tr("You can change the location of the Recordings folder in "
                   "Preferences -> Recording.") +
                QStringLiteral("</p></html>"));
        pHandler->requestErrorDialog(pProps);
    }
}

void RecordingManager::slotBytesRecorded(int bytes) {
    // Counted in 64 bits: a recording may pass 2 GiB.
    const quint64 added = bytes > 0 ? static_cast<quint64>(bytes) : 0;
    m_iNumberOfBytesRecorded += added;
    m_iNumberOfBytesRecordedSplit += added;
    if (m_iNumberOfBytesRecordedSplit >= m_split_size) {
        kLogger.debug() << "Splitting after " << m_iNumberOfBytesRecorded << " bytes written";
        splitContinueRecording();
    }
    // The int signal stops at its largest value rather than wrapping.
    emit bytesRecorded(static_cast<int>(std::min<quint64>(
            m_iNumberOfBytesRecorded, std::numeric_limits<int>::max())));

    m_dfSilence -= static_cast<qint64>(added);
    if (m_dfSilence > 0) {
        return;
    }
    setRecordingDir();
    const qint64 freeSpace = m_freeSpace(m_recordingDir);
    m_dfSilence = kFreeSpaceCheckBytes;
    if (freeSpace < 0) {
        kLogger.debug() << "can't determine free space";
    } else if (freeSpace > kLowFreeSpace) {
        m_iFreeSpaceWarned = false;
    } else if (!m_iFreeSpaceWarned) {
        m_iFreeSpaceWarned = true;
        warnFreespace();
    }
}

void RecordingManager::warnFreespace() {
    kLogger.warning() << "RecordingManager: less than 1 GiB free space";
    ErrorDialogHandler* pHandler = ErrorDialogHandler::instance();
    ErrorDialogProperties* pProps = pHandler->newDialogProperties();
    pProps->setType(ErrorDialogHandler::DLG_WARNING);
    pProps->setTitle(tr("Low Disk Space Warning"));
    pProps->setText(tr("There is less than 1 GiB of useable space in the recording folder"));
    pProps->setKey(QStringLiteral("RecordingManager::warnFreespace"));
    pProps->addButton(QMessageBox::Ok);
    pProps->setDefaultButton(QMessageBox::Ok);
    pProps->setEscapeButton(QMessageBox::Ok);
    pProps->setModal(false);
    pHandler->requestErrorDialog(pProps);
}

void RecordingManager::slotDurationRecorded(qulonglong seconds) {
    if (seconds == m_secondsRecordedSplit) {
        return;
    }
    m_secondsRecordedSplit = static_cast<unsigned int>(seconds);
    if (m_secondsRecordedSplit >= m_split_time) {
        kLogger.debug() << "Splitting after " << seconds << " seconds";
        splitContinueRecording();
    }
    emit durationRecorded(formatDuration(
            static_cast<quint64>(m_secondsRecorded) + m_secondsRecordedSplit));
}

QString RecordingManager::formatDuration(quint64 seconds) {
    return QStringLiteral("%1:%2")
            .arg(seconds / 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
