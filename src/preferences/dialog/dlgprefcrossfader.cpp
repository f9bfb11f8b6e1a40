/*
 * Turns the page's slider, mode buttons and reverse box into the three numbers that describe the
 * fader curve, and draws the result. A change by the user goes through one slot, which recomputes
 * the numbers, writes the settings and redraws; the mixer's controls are touched only by Apply,
 * which also runs once at construction. Loading runs the other way, from settings to widgets, with
 * the widgets' signals blocked. The calibration is derived from the transform, so the two must be
 * renewed together.
 */
#include "preferences/dialog/dlgprefcrossfader.h"

#include <QEvent>
#include <QGraphicsScene>
#include <QPen>
#include <QSignalBlocker>
#include <cmath>

#include "control/controlobject.h"
#include "engine/enginexfader.h"

namespace {

// Has to stay above the keys: within one source file such objects are initialised in the order
// they are written.
const QString kConfigGroup = QString::fromLatin1(EngineXfader::kConfigGroup);
const ConfigKey kModeKey(kConfigGroup, QStringLiteral("xFaderMode"));
const ConfigKey kCurveKey(kConfigGroup, QStringLiteral("xFaderCurve"));
const ConfigKey kCalibrationKey(kConfigGroup, QStringLiteral("xFaderCalibration"));
const ConfigKey kReverseKey(kConfigGroup, QStringLiteral("xFaderReverse"));

// The transform at the slider's ends.
constexpr double kTransformMin = 0.6;
constexpr double kTransformMax = 999.6;

// Scales the gains so that a total of one power unit stays inside the view.
constexpr double kGainScale = 0.71;

// A hyperbola from 0.6 at the left end to 999.6 at the right, so most of the travel goes to gentle
// curves. Halfway, fromTop is 0.5 and the result is 1000 / 500.5 - 0.4, about 1.598; a tenth from
// the top it is still only about 9.5. A slider without a range counts as being at the top.
double transformOfSlider(int value, int minimum, int maximum) {
    const double span = maximum - minimum;
    const double fromTop = span > 0 ? (maximum - value) / span : 0.0;
    return 1000.0 / (fromTop * 999.0 + 1.0) - 1.0 + 0.6;
}

// The slider position whose transform lies nearest the given one.
int sliderOfTransform(double transform, int minimum, int maximum) {
    // The limits keep the divisor below between 1 and 1000. The way back from 1.598 is 1000 /
    // 1.998 = 500.5, less 1 and divided by 999, which is 0.5 again.
    const double clamped = qBound(kTransformMin, transform, kTransformMax);
    const double fromTop = (1000.0 / (clamped + 1.0 - 0.6) - 1.0) / 999.0;
    return qBound(minimum,
            static_cast<int>(std::lround(maximum - fromTop * (maximum - minimum))),
            maximum);
}

// The mixer's controls; nothing (and no warning) without a mixer.
void setControl(const ConfigKey& key, double value) {
    // The false asks for a lookup without a warning.
    if (ControlObject* pControl = ControlObject::getControl(key, false)) {
        pControl->set(value);
    }
}

} // namespace

// Signals are connected first, yet filling the widgets does not set them off, because slotUpdate()
// blocks them. slotUpdate() has to precede slotApply(), which sends whatever the members hold.
DlgPrefCrossfader::DlgPrefCrossfader(QWidget* pParent, UserSettingsPointer pConfig)
        : DlgPreferencePage(pParent),
          m_pConfig(pConfig),
          m_pxfScene(nullptr),
          m_xFaderMode(kModeAdditive),
          m_transform(kTransformMin),
          m_cal(EngineXfader::getPowerCalibration(kTransformMin)) {
    setupUi(this);
    graphicsViewXfader->installEventFilter(this);

    connect(SliderXFader, &QSlider::valueChanged, this, &DlgPrefCrossfader::slotUpdateXFader);
    connect(checkBoxReverse, &QCheckBox::toggled, this, &DlgPrefCrossfader::slotUpdateXFader);
    // The two buttons are exclusive: the one switched on sets the mode.
    for (QRadioButton* pButton : {radioButtonAdditive, radioButtonConstantPower}) {
        // One switch makes both buttons report, one going on and one going off; testing for the
        // one going on stores and redraws once.
        connect(pButton, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) {
                setModeFromButtons();
                slotUpdateXFader();
            }
        });
    }

    slotUpdate();
    // The mixer starts with the stored curve.
    slotApply();
}

DlgPrefCrossfader::~DlgPrefCrossfader() {
    // The scene has no parent and a view does not own its scene, so it is freed here.
    delete m_pxfScene;
}

// The event is only observed and goes on to the view, which already has its new size at this
// point.
bool DlgPrefCrossfader::eventFilter(QObject* pObject, QEvent* pEvent) {
    if (pObject == graphicsViewXfader && pEvent->type() == QEvent::Resize) {
        drawXfaderDisplay();
    }
    return DlgPreferencePage::eventFilter(pObject, pEvent);
}

void DlgPrefCrossfader::setModeFromButtons() {
    m_xFaderMode = radioButtonConstantPower->isChecked() ? kModeConstantPower : kModeAdditive;
}

void DlgPrefCrossfader::slotUpdate() {
    // A mode other than the two known ones is shown as additive, as the
    // mixer treats it.
    const double mode = m_pConfig->getValue(kModeKey, kModeAdditive);
    m_xFaderMode = mode == kModeConstantPower ? kModeConstantPower : kModeAdditive;
    double transform = m_pConfig->getValue(kCurveKey, kTransformMin);
    // NaN would pass through the range limits unchanged, and rounding it to an integer has no
    // defined result.
    if (!std::isfinite(transform)) {
        transform = kTransformMin;
    }
    {
        // Unblocked, the slider's signal would run slotUpdateXFader(), which would write the
        // reverse box to the settings before its stored value had been loaded.
        const QSignalBlocker blockAdditive(radioButtonAdditive);
        const QSignalBlocker blockPower(radioButtonConstantPower);
        const QSignalBlocker blockSlider(SliderXFader);
        const QSignalBlocker blockReverse(checkBoxReverse);
        radioButtonAdditive->setChecked(m_xFaderMode == kModeAdditive);
        radioButtonConstantPower->setChecked(m_xFaderMode == kModeConstantPower);
        // Slider steps are coarser than stored values. On a slider from 0 to 100 a stored 2.0
        // lands on 58, which reads back as about 1.978; that is the value drawn and sent to the
        // mixer.
        SliderXFader->setValue(sliderOfTransform(
                transform, SliderXFader->minimum(), SliderXFader->maximum()));
        checkBoxReverse->setChecked(m_pConfig->getValue(kReverseKey, false));
    }
    // The transform the slider gives, so that display and store agree.
    m_transform = transformOfSlider(
            SliderXFader->value(), SliderXFader->minimum(), SliderXFader->maximum());
    m_cal = EngineXfader::getPowerCalibration(m_transform);
    drawXfaderDisplay();
}

void DlgPrefCrossfader::slotResetToDefaults() {
    {
        // Blocked so that the three changes are stored and drawn once, by the call at the end. The
        // defaults reach the settings right away, the mixer only with Apply.
        const QSignalBlocker blockAdditive(radioButtonAdditive);
        const QSignalBlocker blockPower(radioButtonConstantPower);
        const QSignalBlocker blockSlider(SliderXFader);
        const QSignalBlocker blockReverse(checkBoxReverse);
        radioButtonAdditive->setChecked(true);
        SliderXFader->setValue(SliderXFader->minimum());
        checkBoxReverse->setChecked(false);
    }
    setModeFromButtons();
    slotUpdateXFader();
}

void DlgPrefCrossfader::slotApply() {
    setControl(kModeKey, m_xFaderMode);
    setControl(kCurveKey, m_transform);
    // Sent along with the curve but not stored, since it can be worked out from the transform at
    // any time.
    setControl(kCalibrationKey, m_cal);
    setControl(kReverseKey, checkBoxReverse->isChecked() ? 1.0 : 0.0);
}

// Stores m_xFaderMode as it stands, so a change of the buttons must go through
// setModeFromButtons() first.
void DlgPrefCrossfader::slotUpdateXFader() {
    m_transform = transformOfSlider(
            SliderXFader->value(), SliderXFader->minimum(), SliderXFader->maximum());
    m_cal = EngineXfader::getPowerCalibration(m_transform);
    m_pConfig->setValue(kModeKey, QString::number(m_xFaderMode));
    m_pConfig->setValue(kCurveKey, QString::number(m_transform, 'g', 6));
    m_pConfig->setValue(kReverseKey,
            checkBoxReverse->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    drawXfaderDisplay();
}

void DlgPrefCrossfader::drawXfaderDisplay() {
    const int width = graphicsViewXfader->width();
    const int height = graphicsViewXfader->height();

    // The view may still be showing this scene; a QGraphicsScene detaches itself from its views
    // when it is destroyed.
    delete m_pxfScene;
    m_pxfScene = new QGraphicsScene();
    m_pxfScene->setSceneRect(0, 0, width, height);
    m_pxfScene->setBackgroundBrush(Qt::black);

    const QPen gridPen(Qt::green);
    // Whole-number division: a height of 110 gives lines at 27, 54 and 81.
    const int rowStep = height / 4;
    for (int row = 1; row <= 3; ++row) {
        m_pxfScene->addLine(QLineF(0, row * rowStep, width, row * rowStep), gridPen);
    }
    for (int column = 1; column <= 5; ++column) {
        // Five lines make six equal columns, so the third one marks the fader's centre.
        const double x = column * width / 6.0;
        m_pxfScene->addLine(QLineF(x, 0, x, height), gridPen);
    }

    // Positions run over width - 4 points; a narrower view has no room
    // for a curve (and would divide by zero).
    const int steps = width - 5;
    if (steps > 0) {
        const QPen totalPen(Qt::red);
        const QPen sidePen(Qt::white);
        const bool reverse = checkBoxReverse->isChecked();
        QPointF previousTotal;
        QPointF previous1;
        QPointF previous2;
        for (int i = 0; i <= steps; ++i) {
            // Maps the points evenly onto -1 to 1. A width of 300 gives 295 steps, hence 296
            // points drawn at x = 1 to 296.
            const double position = i * 2.0 / steps - 1.0;
            double gain1 = 0.0;
            double gain2 = 0.0;
            EngineXfader::getXfadeGains(
                    position, m_transform, m_cal, m_xFaderMode, reverse, &gain1, &gain2);
            // Taken from the unscaled gains, so it must come before the next two lines, or the
            // scale would count twice.
            const double total = std::sqrt(gain1 * gain1 + gain2 * gain2) * kGainScale;
            gain1 *= kGainScale;
            gain2 *= kGainScale;
            const double x = i + 1;
            // Gains grow upwards while y grows downwards, and 3 points of lift keep a gain of 0
            // off the lower edge. At height 100 a total power of 1 is drawn at y = 26 and a silent
            // side at 97.
            const QPointF pointTotal(x, (1.0 - total) * height - 3);
            const QPointF point1(x, (1.0 - gain1) * height - 3);
            const QPointF point2(x, (1.0 - gain2) * height - 3);
            // The first point has no predecessor to be joined to.
            if (i > 0) {
                m_pxfScene->addLine(QLineF(previousTotal, pointTotal), totalPen);
                m_pxfScene->addLine(QLineF(previous1, point1), sidePen);
                m_pxfScene->addLine(QLineF(previous2, point2), sidePen);
            }
            previousTotal = pointTotal;
            previous1 = point1;
            previous2 = point2;
        }
    }

    graphicsViewXfader->setScene(m_pxfScene);
    graphicsViewXfader->show();
    graphicsViewXfader->repaint();
}
