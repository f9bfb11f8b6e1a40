/*
 * Supplies the version texts of waveforms and their summaries and sorts stored versions into load,
 * delete or leave alone, using one comparison for both kinds that differs only in the prefix.
 */
#include "waveform/waveformfactory.h"

namespace {

WaveformFactory::VersionClass classify(const QString& version, const QString& prefix) {
    // This number has to change together with the current version texts below, or newly stored
    // waveforms would no longer be classed as Use.
    if (version == prefix + QStringLiteral("5.0")) {
        return WaveformFactory::VersionClass::Use;
    }
    if (version == prefix + QStringLiteral("4.0") || version == prefix + QStringLiteral("3.0")) {
        return WaveformFactory::VersionClass::Remove;
    }
    // Any other text, such as Waveform-6.0, leaves the stored analysis alone.
    return WaveformFactory::VersionClass::Keep;
}

} // namespace

QString WaveformFactory::currentWaveformVersion() {
    return QStringLiteral("Waveform-5.0");
}

QString WaveformFactory::currentWaveformDescription() {
    return QStringLiteral("Waveform 5.0");
}

QString WaveformFactory::currentWaveformSummaryVersion() {
    return QStringLiteral("WaveformSummary-5.0");
}

QString WaveformFactory::currentWaveformSummaryDescription() {
    return QStringLiteral("WaveformSummary 5.0");
}

WaveformFactory::VersionClass WaveformFactory::waveformVersionToVersionClass(
        const QString& version) {
    return classify(version, QStringLiteral("Waveform-"));
}

WaveformFactory::VersionClass WaveformFactory::waveformSummaryVersionToVersionClass(
        const QString& version) {
    return classify(version, QStringLiteral("WaveformSummary-"));
}
