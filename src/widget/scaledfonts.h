#pragma once

#include <QObject>

class QWidget;

// Scales the fonts of a widget and of every widget below it, made now or
// later, by the skin's scale factor: for widgets that the skin does not
// build itself (the library's views, panes and menus of its features, the
// start-up boxes). Each font set on such a widget, by a style sheet or by
// setFont, is scaled once: pixel sizes and point sizes alike. GUI thread;
// the filter is a child of the root and goes with it.
class ScaledFonts : public QObject {
    Q_OBJECT
  public:
    // Nothing is installed at a factor of 1.
    static void apply(QWidget* pRoot, double scaleFactor);
    // The factor applied to the widget; 1 where none was.
    static double factorOf(const QWidget* pWidget);

  protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

  private:
    enum class Now { No, Yes };
    ScaledFonts(QWidget* pRoot, double scaleFactor);
    void watch(QWidget* pWidget, Now now);
    enum class Cause { Polish, FontChange };
    void scale(QWidget* pWidget, Cause cause) const;

    const double m_scaleFactor;
};
