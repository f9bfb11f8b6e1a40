/*
 * Connects the widgets of the waveform page to the WaveformWidgetFactory, which takes most
 * settings as soon as a widget changes. The overview type and the beat grid alpha are also written
 * to the config here. slotUpdate goes the other way and shows the factory's state with widget
 * signals blocked, so that displaying a value does not set it again. The library is used only to
 * measure and delete cached waveforms. Both the factory and the library may be null, in which case
 * the steps that need them are skipped.
 */
#include "preferences/dialog/dlgprefwaveform.h"

#include <QSignalBlocker>
#include <QSqlDatabase>

#include "library/dao/analysisdao.h"
#include "library/library.h"
#include "util/db/dbconnectionpooled.h"
#include "waveform/waveformdisplaysettings.h"
#include "waveform/waveformwidgetfactory.h"

namespace {

const QString kConfigGroup = QStringLiteral("[Waveform]");
const ConfigKey kOverviewTypeKey(kConfigGroup, QStringLiteral("WaveformOverviewType"));
const ConfigKey kBeatGridAlphaKey(kConfigGroup, QStringLiteral("beatGridAlpha"));

// The entries of the overview box: filtered, HSV, RGB.
constexpr int kOverviewTypeCount = 3;
constexpr int kDefaultOverviewType = 2;

constexpr WaveformWidgetType::Type kDefaultWaveformType = WaveformWidgetType::RGBWaveform;
constexpr int kDefaultFrameRate = 60;
constexpr int kZoomCount = 10;
constexpr int kDefaultZoom = 3;
constexpr bool kDefaultZoomSync = true;
constexpr double kDefaultVisualGain = 1.0;
constexpr bool kDefaultOverviewNormalized = false;
constexpr int kDefaultEndOfTrackWarningSeconds =
        WaveformDisplaySettings::kDefaultEndOfTrackWarningSeconds;
constexpr int kDefaultBeatGridAlpha = 90;
constexpr int kDefaultPlayMarkerPercent = 50;

constexpr double kBytesPerMiB = 1048576.0;

// Can return null, so callers test the result before use.
WaveformWidgetFactory* factory() {
    return WaveformWidgetFactory::instance();
}

} // namespace

DlgPrefWaveform::DlgPrefWaveform(
        QWidget* pParent, UserSettingsPointer pConfig, Library* pLibrary)
        : DlgPreferencePage(pParent),
          m_pConfig(pConfig),
          m_pLibrary(pLibrary) {
    setupUi(this);

    if (WaveformWidgetFactory* pFactory = factory()) {
        // The position in the box doubles as the handle index that setWidgetTypeFromHandle and
        // findHandleIndexFromType work with. Sorting the box or leaving out a type would select
        // the wrong waveform.
        for (const WaveformWidgetTypeHandle& handle : pFactory->getAvailableTypes()) {
            waveformTypeComboBox->addItem(handle.getDisplayName());
        }
        connect(pFactory,
                &WaveformWidgetFactory::waveformMeasured,
                this,
                &DlgPrefWaveform::slotWaveformMeasured);
    }
    // The first entry is zoom 1.
    for (int zoom = 1; zoom <= kZoomCount; ++zoom) {
        defaultZoomComboBox->addItem(QString::number(zoom));
    }

    // Connected after the box is filled, because the first entry added becomes current and would
    // otherwise switch the factory to that type.
    connect(waveformTypeComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefWaveform::slotSetWaveformType);
    // Activated, so that choosing the same entry again also rebuilds.
    connect(waveformOverviewComboBox,
            QOverload<int>::of(&QComboBox::activated),
            this,
            &DlgPrefWaveform::slotSetWaveformOverviewType);
    connect(frameRateSpinBox,
            QOverload<int>::of(&QSpinBox::valueChanged),
            this,
            &DlgPrefWaveform::slotSetFrameRate);
    connect(defaultZoomComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefWaveform::slotSetDefaultZoom);
    connect(synchronizeZoomCheckBox,
            &QCheckBox::toggled,
            this,
            &DlgPrefWaveform::slotSetZoomSynchronization);
    connect(playMarkerPositionSlider,
            &QSlider::valueChanged,
            this,
            &DlgPrefWaveform::slotSetPlayMarkerPosition);
    connect(beatGridAlphaSpinBox,
            QOverload<int>::of(&QSpinBox::valueChanged),
            this,
            &DlgPrefWaveform::slotSetBeatGridAlpha);
    connect(endOfTrackWarningTimeSpinBox,
            QOverload<int>::of(&QSpinBox::valueChanged),
            this,
            &DlgPrefWaveform::slotSetWaveformEndRender);
    connect(allVisualGain,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefWaveform::slotSetVisualGainAll);
    connect(lowVisualGain,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefWaveform::slotSetVisualGainLow);
    connect(midVisualGain,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefWaveform::slotSetVisualGainMid);
    connect(highVisualGain,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefWaveform::slotSetVisualGainHigh);
    connect(normalizeOverviewCheckBox,
            &QCheckBox::toggled,
            this,
            &DlgPrefWaveform::slotSetNormalizeOverview);
    connect(clearCachedWaveforms,
            &QPushButton::clicked,
            this,
            &DlgPrefWaveform::slotClearCachedWaveforms);

    slotUpdate();
}

DlgPrefWaveform::~DlgPrefWaveform() = default;

// Returns the overview type from the config as an index into its box. A missing entry, a text that
// is no number and a number outside 0 to 2 all give the default: "0" yields 0, while "5" yields 2.
int DlgPrefWaveform::storedOverviewType() const {
    bool ok = false;
    const int type = m_pConfig->getValueString(kOverviewTypeKey).toInt(&ok);
    return ok && type >= 0 && type < kOverviewTypeCount ? type : kDefaultOverviewType;
}

// Shows the current state in the widgets. The blockers last until the method returns; without them
// each setter would run its slot and send the value, perhaps clamped or rounded by the widget,
// back to the factory or the config.
void DlgPrefWaveform::slotUpdate() {
    const QSignalBlocker blockType(waveformTypeComboBox);
    const QSignalBlocker blockOverview(waveformOverviewComboBox);
    const QSignalBlocker blockFrameRate(frameRateSpinBox);
    const QSignalBlocker blockZoom(defaultZoomComboBox);
    const QSignalBlocker blockSync(synchronizeZoomCheckBox);
    const QSignalBlocker blockMarker(playMarkerPositionSlider);
    const QSignalBlocker blockAlpha(beatGridAlphaSpinBox);
    const QSignalBlocker blockEnd(endOfTrackWarningTimeSpinBox);
    const QSignalBlocker blockAll(allVisualGain);
    const QSignalBlocker blockLow(lowVisualGain);
    const QSignalBlocker blockMid(midVisualGain);
    const QSignalBlocker blockHigh(highVisualGain);
    const QSignalBlocker blockNormalize(normalizeOverviewCheckBox);

    waveformOverviewComboBox->setCurrentIndex(storedOverviewType());
    if (WaveformWidgetFactory* pFactory = factory()) {
        // No entry is selected when the factory's type is none it offers.
        waveformTypeComboBox->setCurrentIndex(
                pFactory->findHandleIndexFromType(pFactory->getType()));
        frameRateSpinBox->setValue(pFactory->getFrameRate());
        // Entry 0 is zoom 1, so zoom 3 selects index 2. With ten entries, a zoom of 12 is held at
        // index 9.
        defaultZoomComboBox->setCurrentIndex(
                qBound(0, pFactory->getDefaultZoom() - 1, defaultZoomComboBox->count() - 1));
        synchronizeZoomCheckBox->setChecked(pFactory->isZoomSync());
        // The factory holds a fraction, the slider a percentage. Rounding matters because 0.29 *
        // 100.0 falls just short of 29 in double arithmetic and would be cut to 28.
        playMarkerPositionSlider->setValue(
                qRound(pFactory->getPlayMarkerPosition() * 100.0));
        beatGridAlphaSpinBox->setValue(pFactory->getBeatGridAlpha());
        endOfTrackWarningTimeSpinBox->setValue(pFactory->getEndOfTrackWarningTime());
        // Index 0 is the overall gain, followed by low, mid and high. The slotSetVisualGain
        // methods use the same numbers and have to stay in step.
        allVisualGain->setValue(pFactory->getVisualGain(0));
        lowVisualGain->setValue(pFactory->getVisualGain(1));
        midVisualGain->setValue(pFactory->getVisualGain(2));
        highVisualGain->setValue(pFactory->getVisualGain(3));
        normalizeOverviewCheckBox->setChecked(pFactory->isOverviewNormalized());
    }
    calculateCachedWaveformDiskUsage();
}

void DlgPrefWaveform::slotApply() {
    // The factory stores its settings as they change; these two are the
    // page's own.
    // Entries that read as what is shown already stay as they are.
    m_pConfig->setValueIfChanged(
            kOverviewTypeKey, waveformOverviewComboBox->currentIndex(), kDefaultOverviewType);
    m_pConfig->setValueIfChanged(
            kBeatGridAlphaKey, beatGridAlphaSpinBox->value(), kDefaultBeatGridAlpha);
}

// Takes effect at once, without Apply. The slots are called directly instead of setting the
// widgets, since a widget that already shows the default emits no signal and its slot would not
// run.
void DlgPrefWaveform::slotResetToDefaults() {
    WaveformWidgetFactory* pFactory = factory();
    if (pFactory) {
        const int typeIndex = pFactory->findHandleIndexFromType(kDefaultWaveformType);
        // The default type may not be among those available, and then the present one is kept.
        if (typeIndex >= 0) {
            slotSetWaveformType(typeIndex);
        }
    }
    slotSetFrameRate(kDefaultFrameRate);
    // The slot expects a box index and adds 1 again, so the default zoom of 3 is passed as 2.
    slotSetDefaultZoom(kDefaultZoom - 1);
    slotSetZoomSynchronization(kDefaultZoomSync);
    slotSetVisualGainAll(kDefaultVisualGain);
    slotSetVisualGainLow(kDefaultVisualGain);
    slotSetVisualGainMid(kDefaultVisualGain);
    slotSetVisualGainHigh(kDefaultVisualGain);
    slotSetNormalizeOverview(kDefaultOverviewNormalized);
    slotSetWaveformEndRender(kDefaultEndOfTrackWarningSeconds);
    slotSetBeatGridAlpha(kDefaultBeatGridAlpha);
    slotSetPlayMarkerPosition(kDefaultPlayMarkerPercent);
    // The view is rebuilt only when the overview type really changes.
    if (storedOverviewType() != kDefaultOverviewType) {
        slotSetWaveformOverviewType(kDefaultOverviewType);
    } else {
        // Still written, because a missing or invalid entry also reads as the default. A stored
        // "5" is replaced by 2 here without rebuilding the view.
        m_pConfig->setValue(kOverviewTypeKey, kDefaultOverviewType);
    }
    // Brings the widgets in line, as the calls above changed only the factory and the config.
    slotUpdate();
}

void DlgPrefWaveform::slotSetWaveformEndRender(int endTime) {
    if (WaveformWidgetFactory* pFactory = factory()) {
        pFactory->setEndOfTrackWarningTime(endTime);
    }
}

void DlgPrefWaveform::slotSetFrameRate(int frameRate) {
    if (WaveformWidgetFactory* pFactory = factory()) {
        pFactory->setFrameRate(frameRate);
    }
}

void DlgPrefWaveform::slotSetWaveformType(int index) {
    // The box reports -1 when no entry is selected, which is no valid handle.
    if (index < 0) {
        return;
    }
    if (WaveformWidgetFactory* pFactory = factory()) {
        pFactory->setWidgetTypeFromHandle(index);
    }
}

void DlgPrefWaveform::slotSetWaveformOverviewType(int index) {
    // Stored before the signal goes out: directly connected receivers run inside the emit and
    // would otherwise still read the former type.
    m_pConfig->setValue(kOverviewTypeKey, index);
    emit rebootTarvoView();
}

void DlgPrefWaveform::slotSetDefaultZoom(int index) {
    if (WaveformWidgetFactory* pFactory = factory()) {
        pFactory->setDefaultZoom(index + 1);
    }
}

void DlgPrefWaveform::slotSetZoomSynchronization(bool checked) {
    if (WaveformWidgetFactory* pFactory = factory()) {
        pFactory->setZoomSync(checked);
    }
}

void DlgPrefWaveform::slotSetVisualGainAll(double gain) {
    if (WaveformWidgetFactory* pFactory = factory()) {
        pFactory->setVisualGain(0, gain);
    }
}

void DlgPrefWaveform::slotSetVisualGainLow(double gain) {
    if (WaveformWidgetFactory* pFactory = factory()) {
        pFactory->setVisualGain(1, gain);
    }
}

void DlgPrefWaveform::slotSetVisualGainMid(double gain) {
    if (WaveformWidgetFactory* pFactory = factory()) {
        pFactory->setVisualGain(2, gain);
    }
}

void DlgPrefWaveform::slotSetVisualGainHigh(double gain) {
    if (WaveformWidgetFactory* pFactory = factory()) {
        pFactory->setVisualGain(3, gain);
    }
}

void DlgPrefWaveform::slotSetNormalizeOverview(bool normalize) {
    if (WaveformWidgetFactory* pFactory = factory()) {
        pFactory->setOverviewNormalized(normalize);
    }
}

// Shows the measured rate with two decimals and the dropped frames, for example "59.94 : dropped
// frames 2".
void DlgPrefWaveform::slotWaveformMeasured(float frameRate, int droppedFrames) {
    frameRateAverage->setText(QString::number(frameRate, 'f', 2) + QStringLiteral(" : ") +
            tr("dropped frames") + QLatin1Char(' ') + QString::number(droppedFrames));
}

// Deletes the detailed waveforms and the summaries, the same two kinds that the disk usage counts,
// then shows the new total.
void DlgPrefWaveform::slotClearCachedWaveforms() {
    if (m_pLibrary) {
        const AnalysisDao analysisDao(m_pConfig);
        const QSqlDatabase database = DbConnectionPooled(m_pLibrary->dbConnectionPool());
        analysisDao.deleteAnalysesByType(database, AnalysisDao::AnalysisWaveform);
        analysisDao.deleteAnalysesByType(database, AnalysisDao::AnalysisWaveformSummary);
    }
    calculateCachedWaveformDiskUsage();
}

// Stores the alpha in the config as well as passing it to the factory, so it is kept even when
// there is no factory.
void DlgPrefWaveform::slotSetBeatGridAlpha(int alpha) {
    m_pConfig->setValue(kBeatGridAlphaKey, alpha);
    if (WaveformWidgetFactory* pFactory = factory()) {
        pFactory->setBeatGridAlpha(alpha);
    }
}

void DlgPrefWaveform::slotSetPlayMarkerPosition(int position) {
    if (WaveformWidgetFactory* pFactory = factory()) {
        // Dividing by 100.0 keeps the fraction: 50 becomes 0.5, where an integer division would
        // give 0.
        pFactory->setPlayMarkerPosition(position / 100.0);
    }
}

// Adds up the sizes of both kinds of cached waveform. Without a library the sum stays 0 and the
// label reads 0.00 MiB.
void DlgPrefWaveform::calculateCachedWaveformDiskUsage() {
    quint64 bytes = 0;
    if (m_pLibrary) {
        const AnalysisDao analysisDao(m_pConfig);
        const QSqlDatabase database = DbConnectionPooled(m_pLibrary->dbConnectionPool());
        bytes += analysisDao.getDiskUsageInBytes(database, AnalysisDao::AnalysisWaveformSummary);
        bytes += analysisDao.getDiskUsageInBytes(database, AnalysisDao::AnalysisWaveform);
    }
    // The divisor is a double, so the fraction survives: 5767168 bytes are shown as 5.50.
    waveformDiskUsage->setText(tr("Cached waveforms occupy %1 MiB on disk.")
                                       .arg(bytes / kBytesPerMiB, 0, 'f', 2));
}
