#pragma once

class QGLWidget;

// The program's OpenGL widget, whose context every OpenGL waveform widget
// and turntable passes as share widget, so that textures and display
// lists can be shared between their contexts. Null until the program sets
// one; while it is null the widgets are built without a share widget.
// GUI thread only.
class SharedGLContext {
  public:
    static QGLWidget* getWidget();
    // Not owned; the caller clears it before the widget goes.
    static void setWidget(QGLWidget* pWidget);

  private:
    static QGLWidget* s_pSharedGLWidget;
};
