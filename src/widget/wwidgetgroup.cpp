/*
 * Builds a group's backgrounds and layout from a skin node and paints the background that fits the
 * highlight. The set-up stores the scale factor and installs the layout, and the property setters
 * depend on both: before it they would scale by 1.0 and find no layout to change. The highlight is
 * shared by the style sheet, which reads it as a property when the group is polished, and by
 * painting, which reads it on each repaint. A background that failed to load is a null pointer,
 * which painting skips.
 */
#include "widget/wwidgetgroup.h"

#include <QBoxLayout>
#include <QDomNode>
#include <QEvent>
#include <QStackedLayout>
#include <QStyle>
#include <QStylePainter>
#include <cmath>

#include "skin/skincontext.h"
#include "util/logger.h"
#include "widget/wpixmapstore.h"

namespace {

const tarvo::Logger kLogger("WWidgetGroup");

// Null for any other text.
QLayout* makeLayout(const QString& name) {
    // The names are matched exactly, case included: "Vertical" gives null, and the group then
    // stays without a layout.
    if (name == QLatin1String("vertical")) {
        return new QVBoxLayout();
    }
    if (name == QLatin1String("horizontal")) {
        return new QHBoxLayout();
    }
    if (name == QLatin1String("stacked")) {
        auto* pLayout = new QStackedLayout();
        // Shows all the children at once, one over the other; the default mode shows just the
        // current one.
        pLayout->setStackingMode(QStackedLayout::StackAll);
        return pLayout;
    }
    return nullptr;
}

// Ignores case, so "setfixedsize" gives SetFixedSize; a name that is not in the table falls back
// to the default constraint.
QLayout::SizeConstraint sizeConstraintFromName(const QString& name) {
    struct Entry {
        const char* name;
        QLayout::SizeConstraint constraint;
    };
    for (const Entry entry : {Entry{"SetDefaultConstraint", QLayout::SetDefaultConstraint},
                 Entry{"SetFixedSize", QLayout::SetFixedSize},
                 Entry{"SetMinimumSize", QLayout::SetMinimumSize},
                 Entry{"SetMaximumSize", QLayout::SetMaximumSize},
                 Entry{"SetMinAndMaxSize", QLayout::SetMinAndMaxSize},
                 Entry{"SetNoConstraint", QLayout::SetNoConstraint}}) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            return entry.constraint;
        }
    }
    return QLayout::SetDefaultConstraint;
}

} // namespace

WWidgetGroup::WWidgetGroup(QWidget* pParent)
        : QFrame(pParent),
          WBaseWidget(this),
          m_highlight(0) {
    // Lets a style sheet select the group as #WidgetGroup for as long as the name is not changed.
    setObjectName(QStringLiteral("WidgetGroup"));
}

void WWidgetGroup::setup(const QDomNode& node, const SkinContext& context) {
    setContentsMargins(0, 0, 0, 0);
    const double scaleFactor = context.getScaleFactor();
    // Kept for scaled(), which the spacing and margin setters use long after the context is gone
    // from view.
    m_scaleFactor = scaleFactor;

    const QDomElement backPath = SkinContext::selectElement(node, QStringLiteral("BackPath"));
    if (!backPath.isNull()) {
        setPixmapBackground(context.getPixmapSource(backPath),
                context.selectScaleMode(backPath, Paintable::TILE),
                scaleFactor);
    }
    const QDomElement backPathHighlighted =
            SkinContext::selectElement(node, QStringLiteral("BackPathHighlighted"));
    if (!backPathHighlighted.isNull()) {
        setPixmapBackgroundHighlighted(context.getPixmapSource(backPathHighlighted),
                context.selectScaleMode(backPathHighlighted, Paintable::TILE),
                scaleFactor);
    }

    QString layoutName;
    // The backgrounds are set before this point, so a group without a layout, or with an unknown
    // one below, still paints them.
    if (!context.hasNodeSelectString(node, QStringLiteral("Layout"), &layoutName)) {
        return;
    }
    QLayout* pLayout = makeLayout(layoutName);
    if (!pLayout) {
        return;
    }
    // Replaces the spacing and margins that the widget style would otherwise supply, so that the
    // children touch until the skin says otherwise.
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setAlignment(Qt::AlignCenter);

    QString constraint;
    if (context.hasNodeSelectString(node, QStringLiteral("SizeConstraint"), &constraint)) {
        pLayout->setSizeConstraint(sizeConstraintFromName(constraint));
    }
    // From here the group owns the layout, and layout() returns it to the other methods.
    setLayout(pLayout);
}

void WWidgetGroup::addWidget(QWidget* pChild) {
    QLayout* pLayout = layout();
    if (pLayout && pChild) {
        // The layout also makes the child a child widget of this group, which then deletes it
        // along with itself.
        pLayout->addWidget(pChild);
    }
}

void WWidgetGroup::setPixmapBackground(
        const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor) {
    // The result replaces the earlier image even when it is null, so after a failed load the group
    // has no plain background.
    m_pPixmapBack = WPixmapStore::getPaintable(source, mode, scaleFactor);
    if (!m_pPixmapBack) {
        kLogger.warning() << "WWidgetGroup: Error loading background pixmap:"
                          << source.getPath();
    }
}

void WWidgetGroup::setPixmapBackgroundHighlighted(
        const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor) {
    m_pPixmapBackHighlighted = WPixmapStore::getPaintable(source, mode, scaleFactor);
    if (!m_pPixmapBackHighlighted) {
        kLogger.warning() << "WWidgetGroup: Error loading background highlighted pixmap:"
                          << source.getPath();
    }
}

// The new value must be stored before polishing, because the style sheet reads it back through the
// property while its rules are matched.
void WWidgetGroup::setHighlight(int highlight) {
    m_highlight = highlight;
    // An unpolished group is polished with its highlight when first shown.
    if (testAttribute(Qt::WA_WState_Polished)) {
        // Qt does not match property selectors again when a property changes; taking the style off
        // and putting it on again forces that.
        style()->unpolish(this);
        style()->polish(this);
    }
    // Needed besides the polishing, since paintEvent() picks the background image by the
    // highlight.
    update();
    emit highlightChanged(m_highlight);
}

int WWidgetGroup::layoutSpacing() const {
    const QLayout* pLayout = layout();
    return pLayout ? pLayout->spacing() : 0;
}

// The getter returns the scaled value, not the one passed in: at a factor of 1.5, setting 4 reads
// back as 6. Writing a value that was read would scale it a second time, to 9.
void WWidgetGroup::setLayoutSpacing(int spacing) {
    if (spacing < 0) {
        kLogger.warning() << "WWidgetGroup: Invalid spacing:" << spacing;
        return;
    }
    if (QLayout* pLayout = layout()) {
        pLayout->setSpacing(scaled(spacing));
    }
}

QRect WWidgetGroup::layoutContentsMargins() const {
    const QMargins margins = layout() ? layout()->contentsMargins() : contentsMargins();
    return QRect(margins.left(), margins.top(), margins.right(), margins.bottom());
}

void WWidgetGroup::setLayoutContentsMargins(QRect margins) {
    // The rectangle is just a carrier for four margins, so right and bottom must be read as
    // width() and height(). For (10, 2, 3, 4) the right margin is 3, whereas right() would give
    // 12.
    if (margins.x() < 0 || margins.y() < 0 || margins.width() < 0 || margins.height() < 0) {
        kLogger.warning() << "WWidgetGroup: Invalid ContentsMargins rectangle:" << margins;
        return;
    }
    const QMargins scaledMargins(scaled(margins.x()),
            scaled(margins.y()),
            scaled(margins.width()),
            scaled(margins.height()));
    setContentsMargins(scaledMargins);
    if (QLayout* pLayout = layout()) {
        pLayout->setContentsMargins(scaledMargins);
    }
}

int WWidgetGroup::scaled(int pixels) const {
    // Rounds to the nearest pixel, halves away from zero: 3 pixels at a factor of 1.5 are 4.5 and
    // give 5, where a plain cast would give 4.
    return static_cast<int>(std::lround(pixels * m_scaleFactor));
}

Qt::Alignment WWidgetGroup::layoutAlignment() const {
    const QLayout* pLayout = layout();
    return pLayout ? pLayout->alignment() : Qt::Alignment();
}

void WWidgetGroup::setLayoutAlignment(Qt::Alignment alignment) {
    if (QLayout* pLayout = layout()) {
        pLayout->setAlignment(alignment);
    }
}

void WWidgetGroup::fillDebugTooltip(QStringList* pDebug) {
    // The base class writes first, so the layout's lines follow its own; the margins and spacing
    // appear in scaled pixels.
    WBaseWidget::fillDebugTooltip(pDebug);
    *pDebug << QStringLiteral("LayoutAlignment: %1").arg(debugText(layoutAlignment()))
            << QStringLiteral("LayoutContentsMargins: %1").arg(debugText(layoutContentsMargins()))
            << QStringLiteral("LayoutSpacing: %1").arg(layoutSpacing());
}

bool WWidgetGroup::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        // Must come before QFrame::event(), which shows the tooltip text as it stands at that
        // moment.
        updateTooltip();
    }
    return QFrame::event(pEvent);
}

void WWidgetGroup::paintEvent(QPaintEvent* pEvent) {
    // The frame is painted first, so the image drawn below lies over it.
    QFrame::paintEvent(pEvent);
    QStylePainter painter(this);
    // The whole widget, contents margins included.
    const QRectF target(0, 0, width(), height());
    // A highlighted group without a highlighted image draws no image at all rather than the plain
    // one. Zero and negative values count as not highlighted.
    if (m_highlight > 0) {
        if (m_pPixmapBackHighlighted) {
            m_pPixmapBackHighlighted->draw(target, &painter);
        }
    } else if (m_pPixmapBack) {
        m_pPixmapBack->draw(target, &painter);
    }
}
