/*
 * Holds the one non-owning pointer behind both static functions, initially null.
 */
#include "waveform/sharedglcontext.h"

QGLWidget* SharedGLContext::s_pSharedGLWidget = nullptr;

QGLWidget* SharedGLContext::getWidget() {
    return s_pSharedGLWidget;
}

void SharedGLContext::setWidget(QGLWidget* pWidget) {
    s_pSharedGLWidget = pWidget;
}
