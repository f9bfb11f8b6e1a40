/*
 * Shows plain text styled by the skin and cut to the label's width if an elide mode is set.
 * setText() keeps the whole text in m_longText, and showLongText() derives the visible text from
 * it. Resizes and font changes call showLongText() again, so each cut starts from the whole text
 * and a wider label gets its lost characters back.
 */
#include "widget/wlabel.h"

#include <QDebug>
#include <QDomNode>
#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>

#include "skin/skincontext.h"
#include "skin/wskincolor.h"
#include "widget/fontutils.h"

WLabel::WLabel(QWidget* pParent)
        : QLabel(pParent),
          WBaseWidget(this),
          m_elideMode(Qt::ElideNone),
          m_scaleFactor(1.0) {
    // What the labels show comes from outside (tags, skins, effect and
    // preset names): never read as markup.
    setTextFormat(Qt::PlainText);
}

void WLabel::setup(const QDomNode& node, const SkinContext& context) {
    // Set before the font below: setFont() can send a FontChange event, and event() scales the
    // font with this factor.
    m_scaleFactor = context.getScaleFactor();

    QPalette pal = palette();
    QString bgColorName;
    if (context.hasNodeSelectString(node, QStringLiteral("BgColor"), &bgColorName)) {
        m_qBgColor = WSkinColor::getCorrectColor(QColor(bgColorName));
        pal.setBrush(backgroundRole(), m_qBgColor);
        // A child widget does not fill its background from the palette by itself, so the colour
        // would not show without this.
        setAutoFillBackground(true);
    }
    m_qFgColor = QColor(context.selectString(node, QStringLiteral("FgColor")));
    m_qFgColor = WSkinColor::getCorrectColor(m_qFgColor);
    pal.setBrush(foregroundRole(), m_qFgColor);
    setPalette(pal);

    QString fontSizeText;
    if (context.hasNodeSelectString(node, QStringLiteral("FontSize"), &fontSizeText)) {
        bool ok = false;
        const double fontSize = fontSizeText.toDouble(&ok);
        // Text that is no number, or a negative size, leaves the font as it is.
        if (ok && fontSize >= 0) {
            QFont fonti = font();
            fonti.setPointSizeF(fontSize);
            setFont(fonti);
        }
    }

    QString text;
    if (context.hasNodeSelectString(node, QStringLiteral("Text"), &text)) {
        m_skinText = text;
        setText(m_skinText);
    }

    QString alignment;
    if (context.hasNodeSelectString(node, QStringLiteral("Alignment"), &alignment)) {
        // Lower case first, so "Right" and "RIGHT" match too; an unknown word is logged and
        // changes nothing.
        alignment = alignment.toLower();
        if (alignment == QLatin1String("right")) {
            setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else if (alignment == QLatin1String("center")) {
            setAlignment(Qt::AlignCenter);
        } else if (alignment == QLatin1String("left")) {
            setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            qDebug() << "WLabel::setup(): Alignment =" << alignment
                     << " unknown, use right, center or left";
        }
    }

    QString elide;
    if (context.hasNodeSelectString(node, QStringLiteral("Elide"), &elide)) {
        elide = elide.toLower();
        if (elide == QLatin1String("right")) {
            m_elideMode = Qt::ElideRight;
        } else if (elide == QLatin1String("middle")) {
            m_elideMode = Qt::ElideMiddle;
        } else if (elide == QLatin1String("left")) {
            m_elideMode = Qt::ElideLeft;
        } else if (elide == QLatin1String("none")) {
            m_elideMode = Qt::ElideNone;
        } else {
            qDebug() << "WLabel::setup(): Alide =" << elide
                     << "unknown, use right, middle, left or none.";
        }
    }
}

void WLabel::setText(const QString& text) {
    // Callers pass the whole text; the label's own text() may be a cut form of it and cannot serve
    // as the source for the next cut.
    m_longText = text;
    showLongText();
}

void WLabel::showLongText() {
    if (m_elideMode == Qt::ElideNone) {
        QLabel::setText(m_longText);
        return;
    }
    QFontMetrics metrics(font());
    // A label 100 pixels wide leaves 98 for the text, with an ellipsis where characters were
    // dropped.
    QLabel::setText(metrics.elidedText(m_longText, m_elideMode, width() - 2));
}

void WLabel::fillDebugTooltip(QStringList* pDebug) {
    WBaseWidget::fillDebugTooltip(pDebug);
    *pDebug << QStringLiteral("Text: \"%1\"").arg(text());
}

bool WLabel::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        updateTooltip();
    } else if (pEvent->type() == QEvent::FontChange) {
        // Scaled before the text is cut, since the cut is measured with the label's current font.
        FontUtils::scalePixelSize(*this, m_scaleFactor);
        showLongText();
    }
    return QLabel::event(pEvent);
}

void WLabel::resizeEvent(QResizeEvent* pEvent) {
    QLabel::resizeEvent(pEvent);
    // The new width decides how much of the text fits; without an elide mode this sets the same
    // text again.
    showLongText();
}
