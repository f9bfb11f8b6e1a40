/*
 * Draws the background and GLVSyncTestRenderer on a QGLWidget with a shared context, without the
 * standard track layers. Frames are painted by render() through the shared helper.
 */
#include "waveform/widgets/glvsynctestwidget.h"

#include "util/logger.h"
#include "waveform/renderers/glvsynctestrenderer.h"
#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/sharedglcontext.h"
#include "waveform/widgets/glwaveformwidgetsupport.h"

namespace {

const tarvo::Logger kLogger("GLVSyncTestWidget");

} // namespace

GLVSyncTestWidget::GLVSyncTestWidget(const char* group, QWidget* pParent)
        : QGLWidget(pParent, SharedGLContext::getWidget()),
          WaveformWidgetAbstract(group) {
    addRenderer<WaveformRenderBackground>();
    addRenderer<GLVSyncTestRenderer>();
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoBufferSwap(false);
    // Quiet, since the constructor logs its own sharing line below.
    prepareGLWaveformWidget(this, ContextReport::Quiet);
    m_initSuccess = init();
    // A missing context is logged as false instead of being dereferenced.
    kLogger.debug() << "GLVSyncTestWidget.isSharing() =" << (context() && context()->isSharing());
}

// Runs before the base destructors, so the layers go while the context is current.
GLVSyncTestWidget::~GLVSyncTestWidget() {
    makeContextCurrent(this);
}

tarvo::Duration GLVSyncTestWidget::render() {
    return paintGLWaveformFrame(this, this);
}

QWidget* GLVSyncTestWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}
