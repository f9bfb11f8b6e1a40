#pragma once

#include <QDomDocument>
#include <QString>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "skin/skincontext.h"
#include "test/unit/waveformrenderfixture.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

// A renderer of the fixture's deck with layers under test, set up from a
// skin node of the test, sized, given the generated track and prepared for
// one frame; painted into an image or any paint device.
class WaveformLayerFixture : public WaveformRenderFixture {
  protected:
    // Opaque band colours that tell the layers apart in a picture.
    static QString bandColors() {
        return QStringLiteral(
                "<SignalColor>#ffffff</SignalColor>"
                "<SignalLowColor>#ff0000</SignalLowColor>"
                "<SignalMidColor>#00ff00</SignalMidColor>"
                "<SignalHighColor>#0000ff</SignalHighColor>"
                "<AxesColor>#ffff00</AxesColor>"
                "<PlayPosColor>#ff00ff</PlayPosColor>"
                "<BgColor>#000000</BgColor>");
    }

    WaveformLayerFixture()
            : m_context(config(), QStringLiteral("skin.xml")),
              m_renderer(kGroup) {
        // A display gain of 1.
        ControlObject::set(ConfigKey(kGroup, "total_gain"), 0.5);
    }

    QDomElement node(const QString& children) {
        m_document.setContent(
                QStringLiteral("<Visual>") + children + QStringLiteral("</Visual>"));
        return m_document.documentElement();
    }

    // init, setup, resize and setTrack in the order a widget calls them.
    void build(WaveformWidgetRenderer* pRenderer, const QString& children, int width, int height) {
        pRenderer->init();
        pRenderer->setup(node(children), m_context);
        pRenderer->resize(width, height, 1.0f);
        pRenderer->setTrack(m_pTrack);
    }
    void build(const QString& children, int width, int height) {
        build(&m_renderer, children, width, height);
    }

    void prepare(WaveformWidgetRenderer* pRenderer, double playPosition) {
        setPlayPosition(playPosition);
        pRenderer->onPreRender(&m_vsyncThread);
    }
    void prepare(double playPosition) {
        prepare(&m_renderer, playPosition);
    }

    // Controls the deck does not have itself (equaliser display and kills),
    // deleted with the test.
    void addControl(const char* item, double value) {
        m_controls.push_back(std::make_unique<ControlObject>(ConfigKey(kGroup, item)));
        m_controls.back()->set(value);
    }

    QDomDocument m_document;
    SkinContext m_context;
    std::vector<std::unique_ptr<ControlObject>> m_controls;
    WaveformWidgetRenderer m_renderer;
};
