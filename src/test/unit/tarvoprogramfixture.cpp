#include "test/unit/tarvoprogramfixture.h"

#include <QDataStream>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <random>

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
