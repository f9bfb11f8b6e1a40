#include "widget/scaledfonts.h"

#include <QChildEvent>
#include <QEvent>
#include <QFont>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// The factor a widget's fonts take, and the last font scaled for it: a
// font change to that font is the scaling's own.
constexpr char kFactorProperty[] = "tarvoScaleFactor";
constexpr char kScaledFontProperty[] = "tarvoScaledFont";

} // namespace

ScaledFonts::ScaledFonts(QWidget* pRoot, double scaleFactor)
        : QObject(pRoot),
          m_scaleFactor(scaleFactor) {
}

void ScaledFonts::apply(QWidget* pRoot, double scaleFactor) {
    if (!pRoot || !(scaleFactor > 0.0) || scaleFactor == 1.0) {
        return;
    }
    auto* pScaledFonts = new ScaledFonts(pRoot, scaleFactor);
    pScaledFonts->watch(pRoot, Now::Yes);
}

double ScaledFonts::factorOf(const QWidget* pWidget) {
    const QVariant factor = pWidget ? pWidget->property(kFactorProperty) : QVariant();
    return factor.isValid() ? factor.toDouble() : 1.0;
}

void ScaledFonts::watch(QWidget* pWidget, Now now) {
    if (pWidget->property(kFactorProperty).isValid()) {
        return;
    }
    pWidget->setProperty(kFactorProperty, m_scaleFactor);
    pWidget->installEventFilter(this);
    if (now == Now::Yes) {
        scale(pWidget, Cause::Polish);
    }
    for (QObject* pChild : pWidget->children()) {
        if (pChild->isWidgetType()) {
            watch(static_cast<QWidget*>(pChild), now);
        }
    }
}

void ScaledFonts::scale(QWidget* pWidget, Cause cause) const {
    const QString scaledText = pWidget->property(kScaledFontProperty).toString();
    if (!scaledText.isEmpty() && scaledText == pWidget->font().toString()) {
        return;
    }
    // A widget's first font is its parent's as it was when the widget was
    // made: taken from a scaled parent, it is scaled already. Parents are
    // polished before their children. A font change is a new font, set or
    // given by a style sheet, or the parent's new one before it scales.
    const QWidget* pParent = pWidget->parentWidget();
    if (cause == Cause::Polish && pParent && factorOf(pParent) == m_scaleFactor && pWidget->font() == pParent->font() &&
            !pParent->property(kScaledFontProperty).toString().isEmpty()) {
        pWidget->setProperty(kScaledFontProperty, pWidget->font().toString());
        return;
    }
    // In place, as the skin's widgets scale theirs: a style sheet's font
    // rule would undo a setFont, and children keep what they resolved.
    QFont& font = const_cast<QFont&>(pWidget->font());
    if (font.pixelSize() > 0) {
        font.setPixelSize(
                std::max(1, static_cast<int>(std::lround(font.pixelSize() * m_scaleFactor))));
    } else if (font.pointSizeF() > 0.0) {
        font.setPointSizeF(font.pointSizeF() * m_scaleFactor);
    } else {
        return;
    }
    pWidget->setProperty(kScaledFontProperty, font.toString());
    pWidget->updateGeometry();
}

bool ScaledFonts::eventFilter(QObject* pObject, QEvent* pEvent) {
    switch (pEvent->type()) {
    case QEvent::ChildAdded: {
        QObject* pChild = static_cast<QChildEvent*>(pEvent)->child();
        // A child being made is scaled when it is polished, before it shows.
        if (pChild->isWidgetType()) {
            watch(static_cast<QWidget*>(pChild), Now::No);
        }
        break;
    }
    case QEvent::FontChange:
        if (pObject->isWidgetType()) {
            scale(static_cast<QWidget*>(pObject), Cause::FontChange);
        }
        break;
    case QEvent::Polish:
        if (pObject->isWidgetType()) {
            scale(static_cast<QWidget*>(pObject), Cause::Polish);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(pObject, pEvent);
}
