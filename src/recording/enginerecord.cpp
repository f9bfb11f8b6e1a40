#include "recording/enginerecord.h"

#include <QDateTime>
#include <QFileInfo>

#include "control/controlproxy.h"
#include "encoder/encoderfactory.h"
#include "mixer/playerinfo.h"
#include "recording/recordingstatus.h"
#include "track/track.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EngineRecord");

using namespace tarvo::recording;

constexpr int kDefaultSamplerate = 44100;
// How much audio a killed recording may lose from what its header and the
// file hold.
constexpr quint64 kHeaderIntervalSeconds = 2;

// Cue sheet positions: minutes, seconds and frames of 1/75 s.
QString cueIndex(quint64 frames, int samplerate) {
    const quint64 cueFrames = frames * 75 / static_cast<quint64>(samplerate);
    return QStringLiteral("%1:%2:%3")
            .arg(cueFrames / (75 * 60), 2, 10, QLatin1Char('0'))
            .arg((cueFrames / 75) % 60, 2, 10, QLatin1Char('0'))
            .arg(cueFrames % 75, 2, 10, QLatin1Char('0'));
}

// A quote would end the cue sheet's text early.
QString cueText(const QString& text) {
    QString result = text;
    result.replace(QLatin1Char('"'), QLatin1Char('\''));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return result;
}

QString cueFileType(const QString& formatName) {
    if (formatName == QLatin1String("AIFF")) {
        return QStringLiteral("AIFF");
    } else if (formatName == QLatin1String("MP3")) {
        return QStringLiteral("MP3");
    }
    return QStringLiteral("WAVE");
}

} // namespace

EngineRecord::EngineRecord(UserSettingsPointer pConfig)
        : m_pConfig(pConfig),
          m_pRecordingStatus(std::make_unique<ControlProxy>(kGroup, kStatusItem)),
          m_pSamplerate(std::make_unique<ControlProxy>("[Master]", "samplerate")),
          m_recording(false),
          m_cueEnabled(false),
          m_samplerate(kDefaultSamplerate),
          m_frames(0),
          m_headerFrames(0),
          m_lastSeconds(0),
          m_blockBytes(0),
          m_cueTrackNumber(0) {
}

EngineRecord::~EngineRecord() {
    closeFiles();
}

void EngineRecord::shutdown() {
    if (m_recording) {
        closeFiles();
        emit isRecording(false, false);
    }
}

void EngineRecord::process(const float* pSamples, int count) {
    const double status = m_pRecordingStatus->get();
    if (status == kStatusOff) {
        if (m_recording) {
            // This block was produced before the stop was seen: it is the
            // recording's tail.
            writeSamples(pSamples, count);
            closeFiles();
            emit isRecording(false, false);
        }
        m_failedPath.clear();
        return;
    }
    // Started or split: the manager names the file to record into.
    const QString path = m_pConfig->getValueString(ConfigKey(kGroup, "Path"));
    if (!m_recording || path != m_file.fileName()) {
        if (path == m_failedPath) {
            return;
        }
        const bool split = m_recording;
        closeFiles();
        if (!openFiles(path)) {
            m_failedPath = path;
            emit isRecording(false, true);
            return;
        }
        if (!split) {
            emit isRecording(true, false);
        }
    }
    writeSamples(pSamples, count);
}

void EngineRecord::writeSamples(const float* pSamples, int count) {
    if (m_cueEnabled) {
        updateCue();
    }
    m_blockBytes = 0;
    m_pEncoder->encodeBuffer(pSamples, count);
    m_frames += static_cast<quint64>(count / 2);
    const quint64 headerInterval = kHeaderIntervalSeconds * static_cast<quint64>(m_samplerate);
    if (m_frames >= m_headerFrames + headerInterval) {
        m_headerFrames = m_frames;
        m_pEncoder->updateHeader();
        // Past a crash of the program the file holds what its header says.
        m_file.flush();
    }
    if (m_blockBytes > 0) {
        emit bytesRecorded(static_cast<int>(m_blockBytes));
    }
    const qulonglong seconds = m_frames / static_cast<quint64>(m_samplerate);
    if (seconds != m_lastSeconds) {
        m_lastSeconds = seconds;
        emit durationRecorded(seconds);
    }
}

bool EngineRecord::openFiles(const QString& path) {
    m_format = EncoderFactory::getFactory().getRecordingFormat(m_pConfig);
    const int samplerate = static_cast<int>(m_pSamplerate->get());
    m_samplerate = samplerate > 0 ? samplerate : kDefaultSamplerate;
    m_frames = 0;
    m_headerFrames = 0;
    m_lastSeconds = 0;

    m_file.setFileName(path);
    if (path.isEmpty() || !m_file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        kLogger.warning() << "Could not open" << path << "for recording:" << m_file.errorString();
        m_file.setFileName(QString());
        return false;
    }
    m_pEncoder = EncoderFactory::getFactory().getNewEncoder(m_format, m_pConfig, this);
    QString errorMessage;
    if (m_pEncoder->initEncoder(m_samplerate, errorMessage) != 0) {
        kLogger.warning() << "Could not start the encoder:" << errorMessage;
        m_pEncoder.reset();
        m_file.close();
        m_file.remove();
        m_file.setFileName(QString());
        return false;
    }
    m_recording = true;

    m_cueEnabled = m_pConfig->getValue(ConfigKey(kGroup, "CueEnabled"), false);
    if (m_cueEnabled && !openCueFile()) {
        // The audio matters more than its cue sheet.
        m_cueEnabled = false;
    }
    return true;
}

void EngineRecord::closeFiles() {
    if (m_pEncoder) {
        m_pEncoder->flush();
        // The WAV family completes its headers when it is destroyed.
        m_pEncoder.reset();
    }
    if (m_file.isOpen()) {
        m_file.close();
    }
    if (m_cueFile.isOpen()) {
        m_cueFile.close();
    }
    m_recording = false;
    m_pCurrentTrack.reset();
}

bool EngineRecord::openCueFile() {
    const QString cuePath = m_pConfig->getValueString(ConfigKey(kGroup, "CuePath"));
    m_cueFile.setFileName(cuePath);
    if (cuePath.isEmpty() || !m_cueFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        kLogger.warning() << "Could not open the cue file" << cuePath;
        return false;
    }
    m_cueTrackNumber = 0;
    writeCueHeader();
    // A track that plays on into the next file starts that file's sheet.
    m_pCurrentTrack.reset();
    return true;
}

void EngineRecord::writeCueHeader() {
    const QString header = QStringLiteral("REM DATE %1\nREM COMMENT \"Tarvo\"\nFILE \"%2\" %3\n")
                                   .arg(QDateTime::currentDateTime().toString(
                                                QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                           cueText(QFileInfo(m_file.fileName()).fileName()),
                                           cueFileType(m_format.internalName));
    m_cueFile.write(header.toUtf8());
}

void EngineRecord::updateCue() {
    TrackPointer pTrack = PlayerInfo::instance().getCurrentPlayingTrack();
    if (!pTrack || pTrack == m_pCurrentTrack) {
        return;
    }
    m_pCurrentTrack = pTrack;
    writeCueTrack(pTrack);
}

void EngineRecord::writeCueTrack(const TrackPointer& pTrack) {
    ++m_cueTrackNumber;
    const QString entry = QStringLiteral(
            "  TRACK %1 AUDIO\n    TITLE \"%2\"\n    PERFORMER \"%3\"\n    INDEX 01 %4\n")
                                  .arg(m_cueTrackNumber, 2, 10, QLatin1Char('0'))
                                  .arg(cueText(pTrack->getTitle()),
                                          cueText(pTrack->getArtist()),
                                          cueIndex(m_frames, m_samplerate));
    m_cueFile.write(entry.toUtf8());
    m_cueFile.flush();
}

void EngineRecord::write(const unsigned char* pHeader,
        const unsigned char* pBody,
        int headerLen,
        int bodyLen) {
    if (headerLen > 0 && pHeader) {
        m_file.write(reinterpret_cast<const char*>(pHeader), headerLen);
        m_blockBytes += headerLen;
    }
    if (bodyLen > 0 && pBody) {
        m_file.write(reinterpret_cast<const char*>(pBody), bodyLen);
        m_blockBytes += bodyLen;
    }
}

qint64 EngineRecord::tell() {
    return m_file.pos();
}

void EngineRecord::seek(qint64 position) {
    m_file.seek(position);
}

qint64 EngineRecord::filelength() {
    return m_file.size();
}
