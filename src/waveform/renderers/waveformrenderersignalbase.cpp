/*
 * Holds the groundwork that signal renderers share. init() builds the control proxies, setup()
 * turns skin text and the palette into orientation, alignment and colour components, and
 * getGains() combines display settings, the view's gain and the controls into drawing factors.
 * init() and setup() each finish with a subclass hook, so onInit() and onSetup() find the base's
 * state ready. The proxies are owned through raw pointers and released by deleteControls().
 */
#include "waveform/renderers/waveformrenderersignalbase.h"

#include <QDomNode>
#include <QString>

#include "control/controlproxy.h"
#include "control/quietcontrolproxy.h"
#include "skin/skincontext.h"
#include "waveform/renderers/waveformsignalcolors.h"
#include "waveform/renderers/waveformwidgetrenderer.h"
#include "waveform/waveformdisplaysettings.h"

// The null pointers matter: the destructor deletes them even if init() never ran, and getGains()
// tests them before use, giving band gains of 1 until the proxies exist. Colour components stay
// zero until setup().
WaveformRendererSignalBase::WaveformRendererSignalBase(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererAbstract(pWaveformWidgetRenderer),
          m_pEQEnabled(nullptr),
          m_pLowFilterControlObject(nullptr),
          m_pMidFilterControlObject(nullptr),
          m_pHighFilterControlObject(nullptr),
          m_pLowKillControlObject(nullptr),
          m_pMidKillControlObject(nullptr),
          m_pHighKillControlObject(nullptr),
          m_alignment(Qt::AlignCenter),
          m_orientation(Qt::Horizontal),
          m_pColors(nullptr),
          m_axesColor_r(0),
          m_axesColor_g(0),
          m_axesColor_b(0),
          m_axesColor_a(0),
          m_signalColor_r(0),
          m_signalColor_g(0),
          m_signalColor_b(0),
          m_lowColor_r(0),
          m_lowColor_g(0),
          m_lowColor_b(0),
          m_midColor_r(0),
          m_midColor_g(0),
          m_midColor_b(0),
          m_highColor_r(0),
          m_highColor_g(0),
          m_highColor_b(0),
          m_rgbLowColor_r(0),
          m_rgbLowColor_g(0),
          m_rgbLowColor_b(0),
          m_rgbMidColor_r(0),
          m_rgbMidColor_g(0),
          m_rgbMidColor_b(0),
          m_rgbHighColor_r(0),
          m_rgbHighColor_g(0),
          m_rgbHighColor_b(0) {
}

WaveformRendererSignalBase::~WaveformRendererSignalBase() {
    deleteControls();
}

void WaveformRendererSignalBase::deleteControls() {
    delete m_pEQEnabled;
    delete m_pLowFilterControlObject;
    delete m_pMidFilterControlObject;
    delete m_pHighFilterControlObject;
    delete m_pLowKillControlObject;
    delete m_pMidKillControlObject;
    delete m_pHighKillControlObject;
    // Clearing the pointers lets this run repeatedly, from init() and again from the destructor,
    // since deleting null does nothing.
    m_pEQEnabled = nullptr;
    m_pLowFilterControlObject = nullptr;
    m_pMidFilterControlObject = nullptr;
    m_pHighFilterControlObject = nullptr;
    m_pLowKillControlObject = nullptr;
    m_pMidKillControlObject = nullptr;
    m_pHighKillControlObject = nullptr;
}

bool WaveformRendererSignalBase::init() {
    // Without this a second init() would leak the earlier proxies.
    deleteControls();
    const QString group = QString::fromUtf8(m_waveformRenderer->getGroup());
    // The equaliser's controls come with an equaliser effect; without one
    // the proxies stay empty, which is no fault.
    const auto quietProxy = [&group](const char* item) {
        return newQuietControlProxy(ConfigKey(group, QString::fromLatin1(item)));
    };
    m_pEQEnabled = quietProxy("filterWaveformEnable");
    m_pLowFilterControlObject = quietProxy("filterLow");
    m_pMidFilterControlObject = quietProxy("filterMid");
    m_pHighFilterControlObject = quietProxy("filterHigh");
    m_pLowKillControlObject = quietProxy("filterLowKill");
    m_pMidKillControlObject = quietProxy("filterMidKill");
    m_pHighKillControlObject = quietProxy("filterHighKill");
    // The base reports no failure of its own, so the result is the subclass's alone.
    return onInit();
}

void WaveformRendererSignalBase::setup(const QDomNode& node, const SkinContext& context) {
    // Any text other than "vertical", in whatever letter case, means horizontal.
    m_orientation = context.selectString(node, QStringLiteral("Orientation")).toLower() ==
                    QLatin1String("vertical")
            ? Qt::Vertical
            : Qt::Horizontal;

    const QString alignString = context.selectString(node, QStringLiteral("Align")).toLower();
    // Only the edges that suit the orientation are recognised: "left" in a horizontal waveform
    // falls back to centre, just like unknown text.
    if (m_orientation == Qt::Horizontal) {
        if (alignString == QLatin1String("bottom")) {
            m_alignment = Qt::AlignBottom;
        } else if (alignString == QLatin1String("top")) {
            m_alignment = Qt::AlignTop;
        } else {
            m_alignment = Qt::AlignCenter;
        }
    } else {
        if (alignString == QLatin1String("left")) {
            m_alignment = Qt::AlignLeft;
        } else if (alignString == QLatin1String("right")) {
            m_alignment = Qt::AlignRight;
        } else {
            m_alignment = Qt::AlignCenter;
        }
    }

    m_pColors = m_waveformRenderer->getWaveformSignalColors();
    // The components are copies in the range 0 to 1. A later change to the palette does not reach
    // them until setup() runs again. The axes colour is the only one read with its alpha.
    m_pColors->getLowColor().getRgbF(&m_lowColor_r, &m_lowColor_g, &m_lowColor_b);
    m_pColors->getMidColor().getRgbF(&m_midColor_r, &m_midColor_g, &m_midColor_b);
    m_pColors->getHighColor().getRgbF(&m_highColor_r, &m_highColor_g, &m_highColor_b);
    m_pColors->getRgbLowColor().getRgbF(&m_rgbLowColor_r, &m_rgbLowColor_g, &m_rgbLowColor_b);
    m_pColors->getRgbMidColor().getRgbF(&m_rgbMidColor_r, &m_rgbMidColor_g, &m_rgbMidColor_b);
    m_pColors->getRgbHighColor().getRgbF(
            &m_rgbHighColor_r, &m_rgbHighColor_g, &m_rgbHighColor_b);
    m_pColors->getSignalColor().getRgbF(&m_signalColor_r, &m_signalColor_g, &m_signalColor_b);
    m_pColors->getAxesColor().getRgbF(
            &m_axesColor_r, &m_axesColor_g, &m_axesColor_b, &m_axesColor_a);

    // Comes last so that the subclass can read, or replace, the orientation, alignment and colours
    // set above.
    onSetup(node);
}

void WaveformRendererSignalBase::getGains(
        float* pAllGain, float* pLowGain, float* pMidGain, float* pHighGain) {
    // Index 0 is the whole signal; 1, 2 and 3 are low, mid and high.
    const auto visualGain = [](int band) {
        return WaveformDisplaySettings::visualGain(band);
    };
    // Does not depend on the equaliser: a visual gain of 1.5 and a view gain of 0.8 give 1.2.
    if (pAllGain) {
        *pAllGain = static_cast<float>(
                visualGain(0) * static_cast<float>(m_waveformRenderer->getGain()));
    }
    // A caller that wants only the whole-signal gain, as the HSV renderer does, leaves before any
    // control is read.
    if (!pLowGain && !pMidGain && !pHighGain) {
        return;
    }

    float lowGain = 1.0f;
    float midGain = 1.0f;
    float highGain = 1.0f;
    // The visual gains of the bands also apply only inside this branch; with the equaliser display
    // off or its control absent, all three bands stay at 1. valid() tells a proxy with a control
    // behind it from an empty one.
    if (m_pEQEnabled && m_pEQEnabled->valid() && m_pEQEnabled->get() > 0.0) {
        float lowBand = 1.0f;
        float midBand = 1.0f;
        float highBand = 1.0f;
        // The filter values are taken together or not at all; if one proxy is null, each band
        // keeps the neutral factor 1.
        if (m_pLowFilterControlObject && m_pMidFilterControlObject &&
                m_pHighFilterControlObject) {
            lowBand = static_cast<float>(m_pLowFilterControlObject->get());
            midBand = static_cast<float>(m_pMidFilterControlObject->get());
            highBand = static_cast<float>(m_pHighFilterControlObject->get());
        }
        lowGain = static_cast<float>(visualGain(1) * lowBand);
        midGain = static_cast<float>(visualGain(2) * midBand);
        highGain = static_cast<float>(visualGain(3) * highBand);
        // The kill switches are checked after the filters so that they win: a visual gain of 2 and
        // a filter value of 1.5 give 3, and an active kill turns that into 0. Each switch affects
        // its own band only.
        if (m_pLowKillControlObject && m_pLowKillControlObject->get() > 0.0) {
            lowGain = 0.0f;
        }
        if (m_pMidKillControlObject && m_pMidKillControlObject->get() > 0.0) {
            midGain = 0.0f;
        }
        if (m_pHighKillControlObject && m_pHighKillControlObject->get() > 0.0) {
            highGain = 0.0f;
        }
    }
    if (pLowGain) {
        *pLowGain = lowGain;
    }
    if (pMidGain) {
        *pMidGain = midGain;
    }
    if (pHighGain) {
        *pHighGain = highGain;
    }
}
