/*
 * Turns mouse presses into values for the left and right connections and paints the pixmap and
 * text of the current state. setup sizes the per-state lists, fills them from the skin node and
 * then takes each mouse button's mode from the control behind its connection. The state shown is
 * not stored: readDisplayValue derives it from the display parameter each time, while m_bPressed
 * picks the pressed or unpressed pixmap. A press may start m_clickTimer, and the release asks
 * whether it still runs to tell a short press from a long one.
 */
#include "widget/wpushbutton.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <algorithm>
#include <cmath>
#include <memory>

#include "skin/skincontext.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wpixmapstore.h"

namespace {

// trunc(value) remainder states, the sign of the dividend kept. Computed in
// floating point, so that a parameter beyond the int range cannot overflow.
bool stateIndex(double value, int states, double* pIndex) {
    // On false the output is left untouched, so callers must supply their own fallback. Otherwise
    // 5.7 with 3 states gives 2, and -1 gives -1.
    if (!std::isfinite(value) || states <= 0) {
        return false;
    }
    *pIndex = std::fmod(std::trunc(value), static_cast<double>(states));
    return true;
}

// The next state of a multi-state button; the value itself for NaN or
// without states.
double stepState(double value, int states) {
    double index;
    // The step comes before the remainder, so with 3 states 1 gives 2 and 2 wraps to 0.
    return stateIndex(value + 1.0, states, &index) ? index : value;
}

// Does not wrap below zero: with 3 states 2 gives 1, but 0 gives -1. mouseReleaseEvent therefore
// calls it only for values of at least 1.
double backState(double value, int states) {
    double index;
    return stateIndex(value - 1.0, states, &index) ? index : value;
}

QString buttonModeName(ControlPushButton::ButtonMode mode) {
    // Without a default label the compiler can warn about an enumerator that has no case; a value
    // outside the enumeration falls through to UNKNOWN.
    switch (mode) {
    case ControlPushButton::PUSH:
        return QStringLiteral("PUSH");
    case ControlPushButton::TOGGLE:
        return QStringLiteral("TOGGLE");
    case ControlPushButton::POWERWINDOW:
        return QStringLiteral("POWERWINDOW");
    case ControlPushButton::LONGPRESSLATCHING:
        return QStringLiteral("LONGPRESSLATCHING");
    case ControlPushButton::TRIGGER:
        return QStringLiteral("TRIGGER");
    }
    return QStringLiteral("UNKNOWN");
}

// PRESS_AND_RELEASE for the modes that act on release too, else PRESS.
int defaultEmitOption(ControlPushButton::ButtonMode mode) {
    switch (mode) {
    case ControlPushButton::PUSH:
    case ControlPushButton::POWERWINDOW:
    case ControlPushButton::LONGPRESSLATCHING:
        return ControlParameterWidgetConnection::PRESS_AND_RELEASE;
    default:
        return ControlParameterWidgetConnection::PRESS;
    }
}

void replaceDefaultEmitOption(
        ControlParameterWidgetConnection* pConnection, ControlPushButton::ButtonMode mode) {
    // An option that does not carry the default bit is left as it is, whatever the button mode.
    if (pConnection->emitOption() & ControlParameterWidgetConnection::EMIT_IS_DEFAULT) {
        pConnection->setEmitOption(defaultEmitOption(mode));
    }
}

bool hasDefaultDirection(const ControlParameterWidgetConnection* pConnection) {
    return pConnection->directionOption() & ControlParameterWidgetConnection::DIRECTION_IS_DEFAULT;
}

// Case does not matter. Any text other than left or right, an empty one included, is centred in
// both directions.
int alignmentFromText(const QString& text) {
    const QString alignment = text.toLower();
    if (alignment == QLatin1String("left")) {
        return Qt::AlignLeft;
    }
    if (alignment == QLatin1String("right")) {
        return Qt::AlignRight;
    }
    return Qt::AlignCenter;
}

} // namespace

WPushButton::WPushButton(QWidget* pParent)
        : WWidget(pParent) {
    // These modes hold until setup, which replaces a mode only if it finds a connection for that
    // mouse button.
    initButton(ControlPushButton::PUSH, ControlPushButton::PUSH);
}

WPushButton::WPushButton(QWidget* pParent,
        ControlPushButton::ButtonMode leftButtonMode,
        ControlPushButton::ButtonMode rightButtonMode)
        : WWidget(pParent) {
    initButton(leftButtonMode, rightButtonMode);
}

void WPushButton::initButton(ControlPushButton::ButtonMode leftButtonMode,
        ControlPushButton::ButtonMode rightButtonMode) {
    // The class gives these members no initialisers, so both constructors must come through here
    // before anything reads them.
    m_bPressed = false;
    m_iNoStates = 0;
    m_leftButtonMode = leftButtonMode;
    m_rightButtonMode = rightButtonMode;
    setStates(0);
}

ControlPushButton::ButtonMode WPushButton::modeOfControl(const ConfigKey& key) {
    // qobject_cast returns null for a null pointer as well as for an object of another class, so
    // one test covers both cases.
    auto* pButton = qobject_cast<ControlPushButton*>(ControlObject::getControl(key));
    return pButton ? pButton->getButtonMode() : ControlPushButton::PUSH;
}

void WPushButton::setup(const QDomNode& node, const SkinContext& context) {
    m_scaleFactor = context.getScaleFactor();

    bool ok = false;
    const int states = context.selectInt(node, QStringLiteral("NumberStates"), &ok);
    // Must run before the State elements are read, because their numbers index the lists that are
    // sized here. Without a usable NumberStates the count is 0 and every State is skipped below.
    setStates(ok ? states : 0);

    const QDomNode backPathNode = SkinContext::selectNode(node, QStringLiteral("BackPath"));
    if (!backPathNode.isNull()) {
        const PixmapSource backSource = context.getPixmapSource(backPathNode);
        if (!backSource.isEmpty()) {
            setPixmapBackground(backSource,
                    context.selectScaleMode(backPathNode.toElement(), Paintable::FIXED),
                    m_scaleFactor);
        }
    }

    for (QDomNode state = SkinContext::selectNode(node, QStringLiteral("State"));
            !state.isNull();
            state = state.nextSibling()) {
        // nextSibling also returns comments, text and other elements that follow the first State,
        // and these are passed over.
        if (!state.isElement() || state.nodeName() != QLatin1String("State")) {
            continue;
        }
        // Variables set by one State go into a copy that lives for this iteration, so they do not
        // carry over to the next one. The copy is made only when there is something to update.
        std::unique_ptr<SkinContext> pStateContext;
        if (context.hasVariableUpdates(state)) {
            pStateContext = std::make_unique<SkinContext>(context);
            pStateContext->updateVariables(state);
        }
        const SkinContext& stateContext = pStateContext ? *pStateContext : context;

        const int number = stateContext.selectInt(state, QStringLiteral("Number"));
        // setPixmap checks its index itself, but the writes to m_text and m_align below do not, so
        // an out-of-range number has to stop here.
        if (number < 0 || number >= m_iNoStates) {
            continue;
        }
        const QDomElement unpressed =
                SkinContext::selectElement(state, QStringLiteral("Unpressed"));
        const PixmapSource unpressedSource = stateContext.getPixmapSource(unpressed);
        if (!unpressedSource.isEmpty()) {
            setPixmap(number,
                    false,
                    unpressedSource,
                    stateContext.selectScaleMode(unpressed, Paintable::FIXED),
                    m_scaleFactor);
        }
        const QDomElement pressed = SkinContext::selectElement(state, QStringLiteral("Pressed"));
        const PixmapSource pressedSource = stateContext.getPixmapSource(pressed);
        if (!pressedSource.isEmpty()) {
            setPixmap(number,
                    true,
                    pressedSource,
                    stateContext.selectScaleMode(pressed, Paintable::FIXED),
                    m_scaleFactor);
        }
        // Written for each accepted State, so a second one with the same number replaces text and
        // alignment even with empty values, whereas a pixmap is replaced only by a source that is
        // not empty.
        m_text[number] = stateContext.selectString(state, QStringLiteral("Text"));
        m_align[number] = alignmentFromText(
                stateContext.selectString(state, QStringLiteral("Alignment")));
    }

    ControlParameterWidgetConnection* pLeftConnection = nullptr;
    // Only one connection decides the left mode: the first one bound to the left button, or else
    // the first one bound to no particular button.
    if (!leftConnections().isEmpty()) {
        pLeftConnection = leftConnections().first();
    } else if (!connections().isEmpty()) {
        pLeftConnection = connections().first();
    }
    if (pLeftConnection) {
        const bool leftClickForcePush =
                context.selectBool(node, QStringLiteral("LeftClickIsPushButton"), false);
        m_leftButtonMode = ControlPushButton::PUSH;
        if (!leftClickForcePush) {
            m_leftButtonMode = modeOfControl(pLeftConnection->getKey());
        }
        replaceDefaultEmitOption(pLeftConnection, m_leftButtonMode);
        // A default direction depends on who feeds the display. If the click connection is also
        // the display connection it must work both ways, or the button would not follow its
        // control. Otherwise it only writes, and the display connection, if its direction is a
        // default too, only reads.
        if (hasDefaultDirection(pLeftConnection)) {
            ControlParameterWidgetConnection* pDisplay = displayConnection();
            if (pDisplay == pLeftConnection) {
                pLeftConnection->setDirectionOption(
                        ControlParameterWidgetConnection::FROM_AND_TO_WIDGET);
            } else {
                pLeftConnection->setDirectionOption(ControlParameterWidgetConnection::FROM_WIDGET);
                if (pDisplay && hasDefaultDirection(pDisplay)) {
                    pDisplay->setDirectionOption(ControlParameterWidgetConnection::TO_WIDGET);
                }
            }
        }
    }

    // There is no fallback to the general connections here, so without a right connection the
    // right mode stays as constructed.
    if (!rightConnections().isEmpty()) {
        ControlParameterWidgetConnection* pRightConnection = rightConnections().first();
        const bool rightClickForcePush =
                context.selectBool(node, QStringLiteral("RightClickIsPushButton"), false);
        m_rightButtonMode = ControlPushButton::PUSH;
        if (!rightClickForcePush) {
            m_rightButtonMode = modeOfControl(pRightConnection->getKey());
            // The mode is kept despite the warning. Unless the button has exactly one state,
            // mousePressEvent then writes nothing for a right click in such a mode.
            if (m_rightButtonMode != ControlPushButton::PUSH &&
                    m_rightButtonMode != ControlPushButton::TOGGLE &&
                    m_rightButtonMode != ControlPushButton::TRIGGER) {
                context.logWarning(__FILE__, __LINE__, node).noquote()
                        << "WPushButton::setup: Connecting a Pushbutton not in PUSH, "
                           "TRIGGER or TOGGLE mode is not implemented\n"
                        << "Please consider to set "
                           "<RightClickIsPushButton>true</RightClickIsPushButton>";
            }
        }
        replaceDefaultEmitOption(pRightConnection, m_rightButtonMode);
        if (hasDefaultDirection(pRightConnection)) {
            pRightConnection->setDirectionOption(ControlParameterWidgetConnection::FROM_WIDGET);
        }
    }
}

void WPushButton::setStates(int iStates) {
    m_bPressed = false;
    m_iNoStates = iStates;
    resetActiveTouchButton();
    // A negative count stays in m_iNoStates, but the lists cannot have a negative size and become
    // empty. Entries below the new size survive the resize.
    const int size = std::max(iStates, 0);
    m_text.resize(size);
    m_pressedPixmaps.resize(size);
    m_unpressedPixmaps.resize(size);
    m_align.resize(size);
}

int WPushButton::readDisplayValue() const {
    double index;
    // The remainder is smaller in size than m_iNoStates, so the cast to int cannot overflow. A
    // parameter of 4.9 with 3 states gives 1.
    return stateIndex(getControlParameterDisplay(), m_iNoStates, &index)
            ? static_cast<int>(index)
            : 0;
}

void WPushButton::setPixmap(int iState,
        bool bPressed,
        const PixmapSource& source,
        Paintable::DrawMode mode,
        double scaleFactor) {
    QVector<PaintablePointer>& pixmaps = bPressed ? m_pressedPixmaps : m_unpressedPixmaps;
    // Checked against the list and not m_iNoStates, since setNumberOfStates can change the count
    // without resizing the lists.
    if (iState < 0 || iState >= pixmaps.size()) {
        return;
    }
    PaintablePointer pPixmap = WPixmapStore::getPaintable(source, mode, scaleFactor);
    // A file that could not be read has no size to take.
    if (pPixmap && !pPixmap->isNull() && mode == Paintable::FIXED &&
            !pPixmap->size().isEmpty()) {
        // Each such pixmap sets the size again, so among pixmaps of different sizes the last one
        // set decides.
        setFixedSize(pPixmap->size());
    }
    pixmaps[iState] = pPixmap;
}

void WPushButton::setPixmapBackground(
        const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor) {
    // Unlike setPixmap this leaves the widget's size alone. An empty source gives a null pointer,
    // which paintEvent skips.
    m_pPixmapBack = WPixmapStore::getPaintable(source, mode, scaleFactor);
}

void WPushButton::onConnectedControlChanged(double dParameter, double dValue) {
    Q_UNUSED(dParameter);
    // With one state readDisplayValue is 0 for every value, so the pressed look is what shows
    // whether the control is on. Only exactly 1.0 counts as on.
    if (m_iNoStates == 1) {
        m_bPressed = (dValue == 1.0);
    }
    updateStyle();
}

void WPushButton::updateStyle() {
    // Sent on each call, even when the value is the same as before.
    emit displayValueChanged(readDisplayValue());
    // Before its first polish the widget is polished with the values it
    // has then; only a polished one must be polished again.
    if (testAttribute(Qt::WA_WState_Polished)) {
        // Qt does not re-evaluate style sheet selectors when a property changes. Polishing again
        // makes rules on pressed and displayValue take effect, so callers set m_bPressed before
        // they call this.
        style()->unpolish(this);
        style()->polish(this);
    }
    update();
}

bool WPushButton::isPowerWindowWithTwoStates() const {
    // The right button's mode plays no part, and a POWERWINDOW button with another number of
    // states takes the general path in the mouse handlers.
    return m_leftButtonMode == ControlPushButton::POWERWINDOW && m_iNoStates == 2;
}

void WPushButton::paintEvent(QPaintEvent* pEvent) {
    Q_UNUSED(pEvent);
    QStyleOption option;
    option.initFrom(this);
    QStylePainter painter(this);
    // A QWidget subclass with its own paintEvent has to draw its style sheet background and border
    // itself. This comes before the return below, so a button without states gets them too.
    painter.drawPrimitive(QStyle::PE_Widget, option);

    if (m_iNoStates == 0) {
        return;
    }
    if (m_pPixmapBack) {
        m_pPixmapBack->draw(rect(), &painter);
    }
    const QVector<PaintablePointer>& pixmaps = m_bPressed ? m_pressedPixmaps : m_unpressedPixmaps;
    // The list can be empty although the count is not 0, after a negative count or
    // setNumberOfStates. The upper bound below would then be -1.
    if (pixmaps.isEmpty()) {
        return;
    }
    // A negative display value shows state 0, and a count raised by setNumberOfStates shows at
    // most the last entry. The index also fits m_text and m_align, as setStates gives all the
    // lists one size.
    const int index = qBound(0, readDisplayValue(), pixmaps.size() - 1);
    const PaintablePointer& pPixmap = pixmaps.at(index);
    if (pPixmap && !pPixmap->isNull()) {
        pPixmap->draw(rect(), &painter);
    }
    const QString& text = m_text.at(index);
    if (!text.isEmpty()) {
        painter.drawText(rect(), m_align.at(index), text);
    }
}

void WPushButton::mousePressEvent(QMouseEvent* pEvent) {
    const bool leftClick = pEvent->button() == Qt::LeftButton;
    const bool rightClick = pEvent->button() == Qt::RightButton;

    if (isPowerWindowWithTwoStates()) {
        // The right button counts only when the left one is released.
        if (leftClick) {
            // The timer starts only when the control is off. A short press then leaves it on,
            // while a press on a control that is already on normally finds no running timer at
            // release and switches it off.
            if (getControlParameterLeft() == 0.0) {
                m_clickTimer.setSingleShot(true);
                m_clickTimer.start(kPowerWindowTimeMillis);
            }
            m_bPressed = true;
            setControlParameterLeftDown(1.0);
            updateStyle();
        }
        return;
    }

    if (rightClick) {
        // A button with one state acts as a momentary one in every mode. mouseReleaseEvent tests
        // the single state as well, so the 1.0 written here is followed by 0.0.
        if (m_rightButtonMode == ControlPushButton::PUSH ||
                m_rightButtonMode == ControlPushButton::TRIGGER || m_iNoStates == 1) {
            m_bPressed = true;
            setControlParameterRightDown(1.0);
            updateStyle();
        } else if (m_rightButtonMode == ControlPushButton::TOGGLE) {
            // Steps the right connection's own control, as the left
            // button does in this mode.
            m_bPressed = true;
            setControlParameterRightDown(stepState(getControlParameterRight(), m_iNoStates));
            updateStyle();
        }
        return;
    }

    if (!leftClick) {
        return;
    }
    double emitValue = 1.0;
    // A single state is left out because stepping it would always give 0; it sends 1.0 like PUSH.
    if (m_leftButtonMode != ControlPushButton::PUSH && m_iNoStates != 1) {
        // Steps from the left connection's parameter, which need not be the one on display. With 2
        // states, 0 gives 1 and 1 gives 0.
        emitValue = stepState(getControlParameterLeft(), m_iNoStates);
        if (m_leftButtonMode == ControlPushButton::LONGPRESSLATCHING) {
            m_clickTimer.setSingleShot(true);
            m_clickTimer.start(kLongPressLatchingTimeMillis);
        }
    }
    m_bPressed = true;
    setControlParameterLeftDown(emitValue);
    updateStyle();
}

void WPushButton::mouseReleaseEvent(QMouseEvent* pEvent) {
    const bool leftClick = pEvent->button() == Qt::LeftButton;
    const bool rightClick = pEvent->button() == Qt::RightButton;

    if (isPowerWindowWithTwoStates()) {
        if (leftClick) {
            const bool rightButtonHeld = pEvent->buttons() & Qt::RightButton;
            // The control stays on after a short press, or when the right button is still down as
            // the left one is released.
            if (m_bPressed && !m_clickTimer.isActive() && !rightButtonHeld) {
                // A long press acts as a momentary button.
                setControlParameterLeftUp(0.0);
            }
            m_bPressed = false;
        } else if (rightClick) {
            // Releasing the right button first clears the flag, so the later release of the left
            // one writes nothing and the control stays on.
            m_bPressed = false;
        }
        updateStyle();
        return;
    }

    if (rightClick) {
        m_bPressed = false;
        // TOGGLE keeps the value its press has set, and TRIGGER writes nothing on release unless
        // there is one state.
        if (m_rightButtonMode == ControlPushButton::PUSH || m_iNoStates == 1) {
            setControlParameterRightUp(0.0);
        }
        updateStyle();
        return;
    }

    if (!leftClick) {
        return;
    }
    double emitValue = 0.0;
    if (m_leftButtonMode != ControlPushButton::PUSH && m_iNoStates != 1) {
        const double value = getControlParameterLeft();
        // The modes that step on press send the current value again, so the release does not undo
        // the step.
        emitValue = value;
        // With 2 states, a press at 0 writes 1, and a release within 300 ms takes it back to 0,
        // while a later one leaves 1. A press at 1 writes 0, which fails the value test, so even a
        // short press switches off.
        if (m_leftButtonMode == ControlPushButton::LONGPRESSLATCHING &&
                m_clickTimer.isActive() && value >= 1.0) {
            // A short press takes the step back.
            emitValue = backState(value, m_iNoStates);
        }
    }
    m_bPressed = false;
    setControlParameterLeftUp(emitValue);
    updateStyle();
}

void WPushButton::focusOutEvent(QFocusEvent* pEvent) {
    // Focus moved by the mouse keeps the pressed look. For other reasons only the look is reset;
    // no value is written to a connection.
    if (pEvent->reason() != Qt::MouseFocusReason) {
        // The release may never come.
        m_bPressed = false;
        updateStyle();
    }
    QWidget::focusOutEvent(pEvent);
}

void WPushButton::fillDebugTooltip(QStringList* pDebug) {
    WBaseWidget::fillDebugTooltip(pDebug);
    const double left = getControlParameterLeft();
    // At least 1, so that a button without states reports state 0 and stateIndex can fail only for
    // a value that is not finite.
    const int states = std::max(m_iNoStates, 1);
    double leftState;
    if (!stateIndex(left, states, &leftState)) {
        leftState = 0.0;
    }
    *pDebug << QStringLiteral("NumberStates: %1").arg(m_iNoStates)
            << QStringLiteral("LeftCurrentState: %1").arg(static_cast<int>(leftState))
            << QStringLiteral("Pressed: %1").arg(debugText(m_bPressed))
            << QStringLiteral("LeftButtonMode: %1").arg(buttonModeName(m_leftButtonMode))
            << QStringLiteral("RightButtonMode: %1").arg(buttonModeName(m_rightButtonMode));
}
