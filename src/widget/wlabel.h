#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include "widget/wbasewidget.h"

class QDomNode;
class QEvent;
class QResizeEvent;
class SkinContext;

// The skin's text widget: colours, font size, fixed text, alignment and
// eliding come from its skin element; the text is elided to the current
// width. Every value label derives from it and shows its text only through
// setText. GUI thread.
class WLabel : public QLabel, public WBaseWidget {
    Q_OBJECT
  public:
    explicit WLabel(QWidget* pParent = nullptr);

    virtual void setup(const QDomNode& node, const SkinContext& context);

    // Keeps the full text and shows it elided with the elide mode.
    void setText(const QString& text);

    void fillDebugTooltip(QStringList* pDebug) override;

  protected:
    bool event(QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

    QString m_skinText;

  private:
    void showLongText();

    QColor m_qFgColor;
    QColor m_qBgColor;
    QString m_longText;
    Qt::TextElideMode m_elideMode;
    double m_scaleFactor;
};
