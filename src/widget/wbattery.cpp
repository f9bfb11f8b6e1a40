/*
 * Turns the battery's state, charge and remaining minutes into a pixmap and a tooltip. setup()
 * loads the pixmaps from the skin, update() picks the current one when the battery signals a
 * change, and paintEvent() draws that choice without asking the battery again. A pixmap that was
 * not given or did not load is left null and is not drawn.
 */
#include "widget/wbattery.h"

#include <QDebug>
#include <QDomNode>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>

#include "skin/skincontext.h"
#include "waveform/battery.h"
#include "widget/wpixmapstore.h"

namespace {

// From an hour up the text is hours and two-digit minutes: 65 gives "1:05", while 59 gives "59
// minutes". The caller handles -1, an unknown time, before coming here.
QString timeLeftText(int minutes) {
    if (minutes > 59) {
        return QObject::tr("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    return QObject::tr("%1 minutes").arg(minutes);
}

// The entry for the charge, lowest charge first; null without entries.
PaintablePointer pixmapForPercentage(const QVector<PaintablePointer>& pixmaps, double percentage) {
    if (pixmaps.isEmpty()) {
        return PaintablePointer();
    }
    const int count = pixmaps.size();
    // Splits 0 to 100 into equal bands. With 5 pixmaps, 50 gives 2.5, cut to index 2; 100 gives 5,
    // one past the end, which the clamp brings back to 4.
    const int index = std::clamp(static_cast<int>(percentage * 0.01 * count), 0, count - 1);
    return pixmaps[index];
}

} // namespace

WBattery::WBattery(QWidget* pParent)
        : WBattery(pParent, Battery::getBattery(nullptr)) {
}

WBattery::WBattery(QWidget* pParent, Battery* pBattery)
        : WWidget(pParent),
          m_pBattery(pBattery) {
    if (m_pBattery) {
        // As a child object the battery is deleted by Qt together with this widget.
        m_pBattery->setParent(this);
        // WBattery::update hides the overloads of QWidget::update, so this member pointer is
        // unambiguous and the signal reaches the slot that re-reads the battery.
        connect(m_pBattery, &Battery::stateChanged, this, &WBattery::update);
    }
}

void WBattery::setup(const QDomNode& node, const SkinContext& context) {
    const double scaleFactor = context.getScaleFactor();
    // Pairs each element name with the member it fills. An element missing from the skin leaves
    // its member as it is.
    const struct {
        const char* name;
        PaintablePointer* ppPixmap;
    } singles[] = {
            {"BackPath", &m_pPixmapBack},
            {"PixmapUnknown", &m_pPixmapUnknown},
            {"PixmapCharged", &m_pPixmapCharged},
    };
    for (const auto& single : singles) {
        const QDomElement element =
                SkinContext::selectNode(node, QString::fromLatin1(single.name)).toElement();
        if (!element.isNull()) {
            setPixmap(single.ppPixmap,
                    context.getPixmapSource(element),
                    context.selectScaleMode(element, Paintable::TILE),
                    scaleFactor);
        }
    }

    bool ok = false;
    int states = context.selectString(node, QStringLiteral("NumberStates")).toInt(&ok, 10);
    // A count that does not parse or is negative becomes 0, as resize() needs a size of 0 or more.
    // Both series are then empty and pixmapForPercentage() returns null.
    if (!ok || states < 0) {
        states = 0;
    }
    m_chargingPixmaps.resize(states);
    m_dischargingPixmaps.resize(states);

    const struct {
        const char* name;
        QVector<PaintablePointer>* pPixmaps;
    } series[] = {
            {"PixmapsCharging", &m_chargingPixmaps},
            {"PixmapsDischarging", &m_dischargingPixmaps},
    };
    for (const auto& entry : series) {
        const QDomElement element =
                SkinContext::selectNode(node, QString::fromLatin1(entry.name)).toElement();
        if (element.isNull()) {
            continue;
        }
        // arg() replaces the %1 in the path by the index: with 3 states, "bat%1.png" loads
        // bat0.png to bat2.png, from the lowest charge to the highest.
        const QString pathTemplate = context.nodeToString(element);
        const Paintable::DrawMode mode = context.selectScaleMode(element, Paintable::TILE);
        for (int i = 0; i < states; ++i) {
            setPixmap(&(*entry.pPixmaps)[i],
                    context.getPixmapSourceByPath(pathTemplate.arg(i)),
                    mode,
                    scaleFactor);
        }
    }

    if (m_pBattery) {
        m_pBattery->update();
    }
}

void WBattery::setPixmap(PaintablePointer* ppPixmap,
        const PixmapSource& source,
        Paintable::DrawMode mode,
        double scaleFactor) {
    PaintablePointer pPixmap = WPixmapStore::getPaintable(source, mode, scaleFactor);
    // A file that cannot be read gives a paintable of no size.
    if (pPixmap.isNull() || pPixmap->isNull() || pPixmap->size().isEmpty()) {
        qDebug() << this << "Error loading pixmap:" << source.getPath();
        // The target keeps its earlier value and the widget its size.
        return;
    }
    *ppPixmap = pPixmap;
    // Each pixmap that loads sets the size again, so the last one loaded decides it; setup() loads
    // the discharging series last.
    setFixedSize(pPixmap->size());
}

void WBattery::update() {
    // These defaults lead to the default case below, so a call without a battery selects the
    // unknown pixmap and tooltip.
    Battery::ChargingState state = Battery::UNKNOWN;
    double percentage = 0.0;
    int minutesLeft = 0;
    if (m_pBattery) {
        state = m_pBattery->getChargingState();
        percentage = m_pBattery->getPercentage();
        minutesLeft = m_pBattery->getMinutesLeft();
    }

    m_pCurrentPixmap.clear();
    QString tooltip;
    switch (state) {
    case Battery::DISCHARGING:
        m_pCurrentPixmap = pixmapForPercentage(m_dischargingPixmaps, percentage);
        tooltip = minutesLeft == -1
                ? tr("Time left unknown.")
                : tr("Time left: %1").arg(timeLeftText(minutesLeft));
        break;
    case Battery::CHARGING:
        m_pCurrentPixmap = pixmapForPercentage(m_chargingPixmaps, percentage);
        tooltip = minutesLeft == -1
                ? tr("Time until charged unknown.")
                : tr("Time until charged: %1").arg(timeLeftText(minutesLeft));
        break;
    case Battery::CHARGED:
        m_pCurrentPixmap = m_pPixmapCharged;
        tooltip = tr("Battery fully charged.");
        break;
    default:
        m_pCurrentPixmap = m_pPixmapUnknown;
        tooltip = tr("Battery status unknown.");
        break;
    }
    setBaseTooltip(tooltip);
    // Qualified, because a plain update() would call this method again without end. The Qt method
    // schedules the repaint that runs paintEvent().
    QWidget::update();
}

void WBattery::paintEvent(QPaintEvent* pEvent) {
    Q_UNUSED(pEvent);
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Lets a style sheet's background and border show, which Qt does not draw by itself for a
    // QWidget subclass with its own paintEvent().
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (m_pPixmapBack) {
        m_pPixmapBack->draw(0, 0, &painter);
    }
    if (m_pCurrentPixmap) {
        m_pCurrentPixmap->draw(0, 0, &painter);
    }
}
