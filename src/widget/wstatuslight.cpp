/*
 * Draws one pixmap out of a set, chosen by a control value. setup() fills m_pixmaps from the skin,
 * one entry per state. onConnectedControlChanged() turns a value into the index m_iPos and asks
 * for a repaint when it changes, and paintEvent() draws that entry over the styled widget
 * background. A state without a usable pixmap holds a null entry and shows the background alone.
 */
#include "widget/wstatuslight.h"

#include <QDebug>
#include <QDomNode>
#include <QPainter>
#include <QStyleOption>

#include "skin/skincontext.h"
#include "widget/wpixmapstore.h"

WStatusLight::WStatusLight(QWidget* pParent)
        : WWidget(pParent),
          m_iPos(0),
          m_pixmaps(2) {
}

void WStatusLight::setup(const QDomNode& node, const SkinContext& context) {
    bool ok = false;
    int highest = context.selectString(node, QStringLiteral("NumberPos")).toInt(&ok, 10);
    if (!ok) {
        highest = 0;
    }
    // NumberPos gives the highest state index, not the number of states: 3 gives states 0 to 3, so
    // four entries. A missing value, or one of 1 or less, gives two.
    const int states = std::max(2, highest + 1);
    m_pixmaps.clear();
    m_pixmaps.resize(states);

    for (int i = 0; i < states; ++i) {
        QDomElement pixmapElement =
                SkinContext::selectNode(node, QStringLiteral("PathStatusLight%1").arg(i))
                        .toElement();
        // State 0 falls back to PathBack and state 1 to PathStatusLight; higher states have their
        // numbered node only.
        if (pixmapElement.isNull() && i == 0) {
            pixmapElement = SkinContext::selectNode(node, QStringLiteral("PathBack")).toElement();
        } else if (pixmapElement.isNull() && i == 1) {
            pixmapElement =
                    SkinContext::selectNode(node, QStringLiteral("PathStatusLight")).toElement();
        }
        if (pixmapElement.isNull()) {
            m_pixmaps[i].clear();
            continue;
        }
        setPixmap(i,
                context.getPixmapSource(pixmapElement),
                context.selectScaleMode(pixmapElement, Paintable::FIXED),
                context.getScaleFactor());
    }
}

void WStatusLight::setPixmap(int iState,
        const PixmapSource& source,
        Paintable::DrawMode mode,
        double scaleFactor) {
    if (iState < 0 || iState >= m_pixmaps.size()) {
        return;
    }
    PaintablePointer pPixmap = WPixmapStore::getPaintable(source, mode, scaleFactor);
    // A file that cannot be read gives a paintable of no size.
    if (pPixmap.isNull() || pPixmap->isNull() || pPixmap->size().isEmpty()) {
        qDebug() << "WStatusLight: Error loading pixmap:" << source.getPath() << iState;
        m_pixmaps[iState].clear();
        return;
    }
    m_pixmaps[iState] = pPixmap;
    // Each fixed pixmap resizes the widget, so the last one loaded decides the size.
    if (mode == Paintable::FIXED) {
        setFixedSize(pPixmap->size());
    }
}

void WStatusLight::onConnectedControlChanged(double dParameter, double dValue) {
    Q_UNUSED(dParameter);
    const int value = static_cast<int>(dValue);
    int newPos = m_iPos;
    // Two states act as a switch on the truncated value: 5.0 gives 1, while 0.5 and -1.0 give 0.
    // With more states the value is an index, and one out of range keeps the current state.
    if (m_pixmaps.size() == 2) {
        newPos = value > 0 ? 1 : 0;
    } else if (value < 0 || value >= m_pixmaps.size()) {
        qDebug() << "Warning: wstatuslight asked for invalid position:" << value
                 << "max val:" << m_pixmaps.size() - 1;
        return;
    } else {
        newPos = value;
    }
    if (newPos != m_iPos) {
        m_iPos = newPos;
        update();
    }
}

void WStatusLight::paintEvent(QPaintEvent* pEvent) {
    Q_UNUSED(pEvent);
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (m_iPos < 0 || m_iPos >= m_pixmaps.size()) {
        return;
    }
    const PaintablePointer& pPixmap = m_pixmaps[m_iPos];
    if (pPixmap && !pPixmap->isNull()) {
        pPixmap->draw(rect(), &painter);
    }
}
