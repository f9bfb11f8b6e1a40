#include "fuzzsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>
#include <algorithm>
#include <clocale>

#include "sources/audiosourcestereoproxy.h"
#include "sources/soundsourceproxy.h"
#include "track/track.h"
#include "util/errordialoghandler.h"
#include "util/logger.h"
#include "util/samplebuffer.h"

namespace fuzz {

namespace {

// As many frames as the engine's reader asks for at a time.
constexpr SINT kFramesPerRead = 8192;

// The output of the log and of Qt goes nowhere: broken input makes every
// decoder warn, and printing each warning would slow the search tenfold.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {
}

tarvo::IndexRange readRange(const tarvo::AudioSourcePointer& pAudioSource,
        tarvo::IndexRange range,
        tarvo::SampleBuffer* pBuffer) {
    return pAudioSource
            ->readSampleFrames(tarvo::WritableSampleFrames(
                    range, tarvo::SampleBuffer::WritableSlice(*pBuffer)))
            .frameIndexRange();
}

// Reads forward from the start of the range in chunks until a read
// returns nothing or the range ends.
void readForward(const tarvo::AudioSourcePointer& pAudioSource,
        tarvo::IndexRange range,
        tarvo::SampleBuffer* pBuffer) {
    SINT frameIndex = range.start();
    while (frameIndex < range.end()) {
        const SINT length = std::min(kFramesPerRead, range.end() - frameIndex);
        const tarvo::IndexRange read = readRange(
                pAudioSource, tarvo::IndexRange::forward(frameIndex, length), pBuffer);
        if (read.empty() || read.end() <= frameIndex) {
            return;
        }
        frameIndex = read.end();
    }
}

} // namespace

void initialize() {
    static bool s_initialized = false;
    if (s_initialized) {
        return;
    }
    s_initialized = true;
    // TARVO_FUZZ_LOG=N keeps the messages at log level N, for looking into
    // a finding.
    const int logLevel = qEnvironmentVariableIntValue("TARVO_FUZZ_LOG");
    if (logLevel > 0) {
        tarvo::g_logLevel = logLevel;
    } else {
        qInstallMessageHandler(dropMessage);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ErrorDialogHandler::setEnabled(false);
    static int s_argc = 1;
    static char s_program[] = "tarvo-fuzz";
    static char* s_argv[] = {s_program, nullptr};
    new QApplication(s_argc, s_argv); // lives until the process ends
    // The build's own Qt plug-ins (the skin script extensions) are in
    // "plugins" beside this program's folder.
    QCoreApplication::addLibraryPath(QDir::cleanPath(
            QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins")));
    std::setlocale(LC_NUMERIC, "C");
    SoundSourceProxy::registerSoundSourceProviders();
}

QByteArray takeLine(QByteArray* pBytes) {
    const int newline = pBytes->indexOf('\n');
    const QByteArray line = newline < 0 ? *pBytes : pBytes->left(newline);
    *pBytes = newline < 0 ? QByteArray() : pBytes->mid(newline + 1);
    return line;
}

TemporaryInputFile::TemporaryInputFile(
        const uint8_t* data, size_t size, const QString& extension) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tarvo-fuzz-XXXXXX"));
    if (!dir.isValid()) {
        return;
    }
    dir.setAutoRemove(false);
    m_dirPath = dir.path();
    const QString filePath = m_dirPath + QStringLiteral("/input.") + extension;
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                    static_cast<qint64>(size)) {
        return;
    }
    file.close();
    m_filePath = filePath;
}

TemporaryInputFile::~TemporaryInputFile() {
    if (!m_dirPath.isEmpty()) {
        QDir(m_dirPath).removeRecursively();
    }
}

void decodeFile(const uint8_t* data, size_t size, const QString& extension) {
    const TemporaryInputFile input(data, size, extension);
    if (input.filePath().isEmpty()) {
        return;
    }
    const TrackPointer pTrack = Track::createUncached(QFileInfo(input.filePath()));
    SoundSourceProxy proxy(pTrack);
    tarvo::AudioSource::OpenParams openParams;
    openParams.setChannelCount(2);
    tarvo::AudioSourcePointer pAudioSource = proxy.openAudioSource(openParams);
    if (!pAudioSource) {
        return;
    }
    if (pAudioSource->channelCount() != 2) {
        pAudioSource = tarvo::AudioSourcePointer(
                new tarvo::AudioSourceStereoProxy(pAudioSource, kFramesPerRead));
    }
    tarvo::SampleBuffer buffer(pAudioSource->frames2samples(kFramesPerRead));
    const tarvo::IndexRange all = pAudioSource->frameIndexRange();
    readForward(pAudioSource, all, &buffer);
    // Seek into the middle, then back to the start.
    const SINT middle = all.start() + all.length() / 2;
    readRange(pAudioSource,
            tarvo::IndexRange::forward(middle, std::min(kFramesPerRead, all.end() - middle)),
            &buffer);
    readForward(pAudioSource,
            tarvo::IndexRange::forward(all.start(), std::min(3 * kFramesPerRead, all.length())),
            &buffer);
}

} // namespace fuzz
