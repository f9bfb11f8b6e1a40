/*
 * Draws the pixmap that belongs to a control's current parameter. setup sizes two parallel lists,
 * one for normal and one for disabled pixmaps, and fills them from path templates. A control
 * change only compares state numbers and asks for a repaint; paintEvent reads the parameter again,
 * records the state in m_shownIndex and draws it. The recorded number is the unlimited one, so
 * both sides compare the same kind of value.
 */
#include "widget/wdisplay.h"

#include <QStyleOption>
#include <QStylePainter>
#include <climits>
#include <cmath>

#include "skin/skincontext.h"
#include "util/logger.h"
#include "widget/wpixmapstore.h"

namespace {

const tarvo::Logger kLogger("WDisplay");

// Puts a parameter that is an exact multiple of 1/N on the lower state and
// 1.0 on the last one.
constexpr double kIndexEpsilon = 0.00001;

} // namespace

WDisplay::WDisplay(QWidget* pParent)
        : WWidget(pParent),
          m_shownIndex(0),
          m_bDisabledLoaded(false) {
    setPositions(0);
}

WDisplay::~WDisplay() = default;

void WDisplay::setup(const QDomNode& node, const SkinContext& context) {
    const double scaleFactor = context.getScaleFactor();

    bool ok = false;
    const int numberOfStates = context.selectInt(node, QStringLiteral("NumberStates"), &ok);
    // This has to come before anything is loaded: setPositions clears the background and both
    // lists, and loadStates fills just as many entries as it finds. A missing or unreadable number
    // gives no states, which leaves the background alone.
    setPositions(ok ? numberOfStates : 0);

    const QDomElement backPath = SkinContext::selectElement(node, QStringLiteral("BackPath"));
    if (!backPath.isNull()) {
        setPixmapBackground(context.getPixmapSource(backPath),
                context.selectScaleMode(backPath, Paintable::TILE),
                scaleFactor);
    }

    // One file per state: the template's %1 becomes the state's number.
    const auto loadStates = [&](const QDomElement& element, QVector<PaintablePointer>* pPixmaps) {
        const QString pathTemplate = context.nodeToString(element);
        const Paintable::DrawMode mode = context.selectScaleMode(element, Paintable::FIXED);
        // Numbers start at 0: with three states, knob_%1.png loads knob_0.png, knob_1.png and
        // knob_2.png. A template without %1 gives the same file for each state.
        for (int i = 0; i < pPixmaps->size(); ++i) {
            QString path = pathTemplate;
            path.replace(QStringLiteral("%1"), QString::number(i));
            setPixmap(pPixmaps, i, SkinContext::makeSkinPath(path), mode, scaleFactor);
        }
    };

    loadStates(SkinContext::selectElement(node, QStringLiteral("Path")), &m_pixmaps);

    const QDomElement disabledPath =
            SkinContext::selectElement(node, QStringLiteral("DisabledPath"));
    if (!disabledPath.isNull()) {
        loadStates(disabledPath, &m_disabledPixmaps);
        m_bDisabledLoaded = true;
    }
}

// Both lists get the same length, so an index limited to one also fits the other. The new entries
// are null and draw nothing until setPixmap fills them.
void WDisplay::setPositions(int numberOfStates) {
    if (numberOfStates < 0) {
        kLogger.warning() << "Negative NumberStates for Display.";
        numberOfStates = 0;
    }
    m_pPixmapBack.clear();
    m_pixmaps.clear();
    m_disabledPixmaps.clear();
    m_pixmaps.resize(numberOfStates);
    m_disabledPixmaps.resize(numberOfStates);
}

void WDisplay::setPixmap(QVector<PaintablePointer>* pPixmaps, int index, const QString& path,
        Paintable::DrawMode mode, double scaleFactor) {
    if (index < 0 || index >= pPixmaps->size()) {
        return;
    }
    PaintablePointer pPixmap = WPixmapStore::getPaintable(
            SkinContext::pixmapSourceFromPath(path), mode, scaleFactor);
    // Either there is no paintable at all or it holds no image; in both cases the entry stays as
    // it was.
    if (pPixmap.isNull() || pPixmap->isNull()) {
        kLogger.debug() << metaObject()->className() << "Error loading pixmap:" << path;
        return;
    }
    (*pPixmaps)[index] = pPixmap;
    // A fixed pixmap is not stretched, so the widget takes its size instead. With several states
    // the last one loaded decides.
    if (mode == Paintable::FIXED) {
        setFixedSize(pPixmap->size());
    }
}

void WDisplay::setPixmapBackground(
        const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor) {
    m_pPixmapBack = WPixmapStore::getPaintable(source, mode, scaleFactor);
    if (m_pPixmapBack.isNull() || m_pPixmapBack->isNull()) {
        kLogger.debug() << metaObject()->className()
                        << "Error loading background pixmap:" << source.getPath();
    }
}

int WDisplay::stateIndex(double parameter) const {
    // With 4 states, 0.5 gives 1.99999 and so state 1, 0.51 gives state 2, and 1.0 gives 3.99999
    // and so state 3. At 0 the small negative value truncates to 0.
    const double index = std::trunc(m_pixmaps.size() * parameter - kIndexEpsilon);
    // A parameter outside any sensible range would not convert to int.
    if (std::isnan(index)) {
        return 0;
    }
    if (index <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    if (index >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(index);
}

void WDisplay::onConnectedControlChanged(double parameter, double value) {
    Q_UNUSED(value);
    // Many small changes stay within one state and need no repaint.
    if (stateIndex(parameter) != m_shownIndex) {
        update();
    }
}

void WDisplay::paintEvent(QPaintEvent* pEvent) {
    Q_UNUSED(pEvent);
    QStyleOption option;
    option.initFrom(this);
    QStylePainter painter(this);
    painter.drawPrimitive(QStyle::PE_Widget, option);

    if (m_pPixmapBack) {
        m_pPixmapBack->draw(rect(), &painter);
    }

    const QVector<PaintablePointer>& pixmaps =
            (!isEnabled() && m_bDisabledLoaded) ? m_disabledPixmaps : m_pixmaps;
    if (pixmaps.isEmpty()) {
        return;
    }

    m_shownIndex = stateIndex(getControlParameterDisplay());
    // A parameter of 1.5 with 4 states gives 5, which is limited to 3 here. The list must not be
    // empty, or the upper limit would be -1; the return above sees to that.
    const int index = qBound(0, m_shownIndex, pixmaps.size() - 1);
    const PaintablePointer& pPixmap = pixmaps[index];
    if (pPixmap) {
        pPixmap->draw(rect(), &painter);
    }
}
