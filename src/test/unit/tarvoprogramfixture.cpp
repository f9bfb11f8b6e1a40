#include "test/unit/tarvoprogramfixture.h"

#include <QDataStream>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace programtest {

bool writeNoise(StereoFile* pFile, unsigned int seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-32767, 32767);
    const auto frames = static_cast<quint32>(kSeconds * kRate);
    QFile file(pFile->path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + 4 * frames);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(kRate) << quint32(4 * kRate)
        << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(4 * frames);
    for (quint32 i = 0; i < frames; ++i) {
        const auto l = static_cast<qint16>(value(random) * kAmplitude);
        const auto r = static_cast<qint16>(value(random) * kAmplitude);
        out << l << r;
        pFile->left.push_back(l / 32768.0f);
        pFile->right.push_back(r / 32768.0f);
    }
    return out.status() == QDataStream::Ok;
}
double rms(const float* pSamples, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += double(pSamples[i]) * pSamples[i];
    }
    return count ? std::sqrt(sum / count) : 0.0;
}
Match findInFile(const std::vector<float>& file, const float* pRecorded, std::size_t count) {
    Match best;
    double bestResidual = 1e9;
    for (std::size_t k = 0; k + count <= file.size(); ++k) {
        double fr = 0.0;
        double ff = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            fr += double(file[k + i]) * pRecorded[i];
            ff += double(file[k + i]) * file[k + i];
        }
        if (ff <= 0.0 || fr <= 0.0) {
            continue;
        }
        const double gain = fr / ff;
        double residual = 0.0;
        for (std::size_t i = 0; i < count && residual < bestResidual; ++i) {
            const double d = pRecorded[i] - gain * file[k + i];
            residual += d * d;
        }
        if (residual < bestResidual) {
            bestResidual = residual;
            best.offset = static_cast<long>(k);
            best.gain = gain;
        }
    }
    return best;
}

double relativeError(const std::vector<float>& file,
        long offset,
        double gain,
        const float* pRecorded,
        std::size_t count) {
    double error = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        error = std::max(error, std::fabs(pRecorded[i] - gain * file[offset + i]));
    }
    return error / rms(file.data() + offset, count);
}

} // namespace programtest

namespace {

// How far from a dropped cycle the recording may be disturbed: the
// server's periods about it and the program's buffers.
constexpr std::size_t kAroundADrop = 8192;

// Where in the recording the server dropped cycles. Past the probe's
// marks the places of later drops are unknown: from the last mark on.
struct Drops {
    std::vector<std::size_t> at;
    std::size_t unknownFrom = std::numeric_limits<std::size_t>::max();

    // The drops since the probe had counted first of them.
    static Drops since(const JackProbe& probe, int first) {
        Drops drops;
        const std::vector<std::size_t> marks = probe.xrunRecordedFrames();
        for (std::size_t i = static_cast<std::size_t>(first); i < marks.size(); ++i) {
            drops.at.push_back(marks[i]);
        }
        if (probe.xruns() > JackProbe::kMaxXrunMarks) {
            drops.unknownFrom = drops.at.empty() ? 0 : drops.at.back();
        }
        return drops;
    }

    bool near(std::size_t from, std::size_t count) const {
        if (from + count + kAroundADrop > unknownFrom) {
            return true;
        }
        for (const std::size_t frame : at) {
            if (from < frame + kAroundADrop && frame < from + count + kAroundADrop) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

void TarvoProgramTest::expectDeckOneHeard(JackProbe* pProbe, const QElapsedTimer* pSinceStart) {
    const int xrunsBefore = pProbe->xruns();
    pProbe->startRecording();
    ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("d")}));
    // Three seconds of the main mix once deck 1 is heard.
    std::size_t heardAt = 0;
    ASSERT_TRUE(waitForEvents(
            [&] {
                const std::size_t recorded = pProbe->recorded();
                for (; heardAt < recorded; ++heardAt) {
                    if (std::fabs(pProbe->left()[heardAt]) > 1e-3f) {
                        return true;
                    }
                }
                return false;
            },
            kStartMs))
            << "deck 1 is not heard";
    const qint64 firstSoundMs = pSinceStart ? pSinceStart->elapsed() : -1;
    ASSERT_TRUE(waitForEvents([&] { return pProbe->recorded() >= heardAt + 3 * kRate; }, kStartMs));
    pProbe->stopRecording();
    std::printf("The first sound of deck 1 came %lld ms after the program started\n",
            static_cast<long long>(firstSoundMs));

    // Past the start's ramp the recording is deck 1's file, at unity gain,
    // on both channels, a quarter second at a time. A busy machine can
    // make the server drop cycles (its xruns): the quarters about a drop
    // are left out, every other one must be the file.
    const std::size_t window = kRate / 4;
    const Drops drops = Drops::since(*pProbe, xrunsBefore);
    int windows = 0;
    int matching = 0;
    int leftOut = 0;
    // What the quarters that were not the file held, for the failure.
    std::string misses;
    // A deck plays at unity gain, or at its track's ReplayGain when the
    // analysis had it before the deck started (a slow machine's case).
    const double replayGain = storedReplayGain();
    for (std::size_t from = heardAt + kRate / 2; from + window <= pProbe->recorded();
            from += window) {
        ++windows;
        if (drops.near(from, window)) {
            ++leftOut;
            continue;
        }
        const Match match = findInFile(m_files[0].left, pProbe->left().data() + from, 64);
        if (match.offset < 0 ||
                static_cast<std::size_t>(match.offset) + window > m_files[0].left.size()) {
            misses += " [quarter " + std::to_string(windows) + ": not found, rms " +
                    std::to_string(rms(pProbe->left().data() + from, window)) + "]";
            continue;
        }
        const double gain = replayGain > 0.0 &&
                        std::fabs(replayGain - match.gain) <= 0.01 * replayGain
                ? replayGain
                : 1.0;
        const bool isTheFile = std::fabs(gain - match.gain) <= 0.01 * gain &&
                relativeError(m_files[0].left,
                        match.offset,
                        gain,
                        pProbe->left().data() + from,
                        window) < 0.01 &&
                relativeError(m_files[0].right,
                        match.offset,
                        gain,
                        pProbe->right().data() + from,
                        window) < 0.01 &&
                std::fabs(gain * rms(m_files[0].left.data() + match.offset, window) -
                        rms(pProbe->left().data() + from, window)) < 0.01 * kAmplitude;
        if (isTheFile) {
            ++matching;
        } else {
            misses += " [quarter " + std::to_string(windows) + ": gain " +
                    std::to_string(match.gain) + " (ReplayGain " + std::to_string(replayGain) +
                    "), error " +
                    std::to_string(relativeError(m_files[0].left, match.offset, gain,
                            pProbe->left().data() + from, window)) +
                    "]";
        }
    }
    const int xruns = pProbe->xruns() - xrunsBefore;
    ASSERT_GT(windows - leftOut, 0) << "every quarter was near one of " << xruns
                                    << " dropped cycles";
    EXPECT_EQ(windows - leftOut, matching) << xruns << " cycles were dropped;" << misses;
    std::printf("%d of %d quarter seconds were the file, %d left out about %d dropped cycles\n",
            matching,
            windows,
            leftOut,
            xruns);

}
