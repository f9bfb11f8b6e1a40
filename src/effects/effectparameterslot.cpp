/*
 * Ties one knob, with its link type and inversion controls, to one parameter of the loaded effect.
 * Turning the knob sets the parameter, and a change of the parameter moves the knob. The effect's
 * meta knob comes in through onEffectMetaParameterChanged(), which turns its position into a knob
 * position by the link type and lets soft takeover decide whether the knob may follow. The link
 * settings and the knob position can be written to XML and read back into a slot that already has
 * its parameter loaded.
 */
#include "effects/effectparameterslot.h"

#include "control/controleffectknob.h"
#include "control/controlpushbutton.h"
#include "effects/effect.h"
#include "effects/effectparameter.h"
#include "effects/softtakeoverlink.h"
#include "util/xmlparse.h"

namespace {

typedef EffectManifestParameter::LinkType LinkType;

// Writes six significant digits, so a third becomes "0.333333".
QString numberText(double value) {
    return QString::number(value, 'g', 6);
}

} // namespace

EffectParameterSlot::EffectParameterSlot(const QString& group, unsigned int iParameterSlotNumber)
        : EffectParameterSlotBase(group, iParameterSlotNumber) {
    const QString itemPrefix = parameterItemPrefix(iParameterSlotNumber);
    m_pControlValue = new ControlEffectKnob(ConfigKey(m_group, itemPrefix));
    connect(m_pControlValue, &ControlObject::valueChanged,
            this, &EffectParameterSlot::slotValueChanged);
    m_pControlLoaded = new ControlObject(ConfigKey(m_group, itemPrefix + QStringLiteral("_loaded")));
    m_pControlType = new ControlObject(ConfigKey(m_group, itemPrefix + QStringLiteral("_type")));
    m_pControlLoaded->setReadOnly();
    m_pControlType->setReadOnly();

    m_pControlLinkType =
            new ControlPushButton(ConfigKey(m_group, itemPrefix + QStringLiteral("_link_type")));
    m_pControlLinkType->setButtonMode(ControlPushButton::TOGGLE);
    m_pControlLinkType->setStates(static_cast<int>(LinkType::NUM_LINK_TYPES));
    // A requested link type goes to slotLinkTypeChanging() first, which may put another in its
    // place and confirms the result. The direct connection has this done before the requesting
    // call goes on.
    m_pControlLinkType->connectValueChangeRequest(
            this, &EffectParameterSlot::slotLinkTypeChanging, Qt::DirectConnection);

    m_pControlLinkInverse = new ControlPushButton(
            ConfigKey(m_group, itemPrefix + QStringLiteral("_link_inverse")));
    m_pControlLinkInverse->setButtonMode(ControlPushButton::TOGGLE);
    connect(m_pControlLinkInverse, &ControlObject::valueChanged,
            this, &EffectParameterSlot::slotLinkInverseChanged);

    m_pSoftTakeover = new SoftTakeoverLink();
    // Has to come last, because clear() uses the controls and the soft-takeover object made above.
    clear();
}

EffectParameterSlot::~EffectParameterSlot() {
    delete m_pControlValue;
    delete m_pControlLinkType;
    delete m_pControlLinkInverse;
    delete m_pSoftTakeover;
}

void EffectParameterSlot::loadEffect(EffectPointer pEffect) {
    clear();
    if (pEffect) {
        m_pEffect = pEffect;
        // An effect may have fewer knob parameters than there are slots; the pointer is then null
        // and the slot stays cleared.
        m_pEffectParameter = pEffect->getKnobParameterForSlot(m_iParameterSlotNumber);
        if (m_pEffectParameter) {
            // The range is set on the knob before the parameter is shown, so that knob positions
            // are worked out on this parameter's scale.
            m_pControlValue->setBehaviour(static_cast<int>(m_pEffectParameter->controlHint()),
                    m_pEffectParameter->getMinimum(), m_pEffectParameter->getMaximum());
            showParameter(m_pControlValue);
            m_pControlLinkType->set(static_cast<double>(m_pEffectParameter->defaultLinkType()));
            m_pControlLinkInverse->set(
                    static_cast<double>(m_pEffectParameter->defaultLinkInversion()));
            connect(m_pEffectParameter, &EffectParameter::valueChanged,
                    this, &EffectParameterSlot::slotParameterValueChanged);
        }
    }
    emit updated();
}

void EffectParameterSlot::clear() {
    clearParameter(m_pControlValue);
    // NONE is confirmed directly, past slotLinkTypeChanging(), so the threshold is reset by hand
    // on the next line.
    m_pControlLinkType->setAndConfirm(static_cast<double>(LinkType::NONE));
    m_pSoftTakeover->setThreshold(SoftTakeoverLink::kDefaultThreshold);
    m_pControlLinkInverse->set(0.0);
    emit updated();
}

void EffectParameterSlot::slotParameterValueChanged(double value) {
    m_pControlValue->set(value);
}

void EffectParameterSlot::slotValueChanged(double v) {
    if (m_pEffectParameter) {
        m_pEffectParameter->setValue(v);
    }
}

void EffectParameterSlot::slotLinkTypeChanging(double v) {
    m_pSoftTakeover->ignoreNext();
    LinkType linkType = static_cast<LinkType>(static_cast<int>(v));
    if ((linkType == LinkType::LINKED_LEFT || linkType == LinkType::LINKED_RIGHT ||
                linkType == LinkType::LINKED_LEFT_RIGHT) &&
            m_pEffectParameter) {
        const double neutral = m_pEffectParameter->neutralPointOnScale();
        // A neutral point strictly between 0 and 1 rules out the three split links: with 0.5, a
        // request for LINKED_LEFT ends as NONE. With 0 or 1, or with no parameter loaded, the type
        // passes unchanged.
        if (neutral > 0.0 && neutral < 1.0) {
            // The knob is already split at its neutral point.
            linkType = LinkType::NONE;
        }
    }
    // A half link covers half the knob for all the meta knob's travel.
    const bool halfLink = linkType == LinkType::LINKED_LEFT || linkType == LinkType::LINKED_RIGHT;
    // A half link moves the knob twice as far as the meta knob, 0.1 for a step of 0.05, so the
    // distance allowed before takeover blocks is doubled too.
    m_pSoftTakeover->setThreshold(halfLink ? 2 * SoftTakeoverLink::kDefaultThreshold
                                           : SoftTakeoverLink::kDefaultThreshold);
    m_pControlLinkType->setAndConfirm(static_cast<double>(linkType));
}

void EffectParameterSlot::slotLinkInverseChanged(double v) {
    Q_UNUSED(v);
    m_pSoftTakeover->ignoreNext();
}

void EffectParameterSlot::onEffectMetaParameterChanged(double parameter, bool force) {
    // Kept even when no parameter is loaded.
    m_dChainParameter = parameter;
    if (!m_pEffectParameter) {
        return;
    }
    const int linkType = static_cast<int>(m_pControlLinkType->get());
    const bool inverse = m_pControlLinkInverse->toBool();
    const bool inRange = parameter >= 0.0 && parameter <= 1.0;
    double position = 0.0;
    switch (static_cast<LinkType>(linkType)) {
    case LinkType::LINKED: {
        if (!inRange) {
            return;
        }
        double neutral = m_pEffectParameter->neutralPointOnScale();
        if (neutral > 0.0 && neutral < 1.0) {
            if (inverse) {
                // Mirrored here because the final position is mirrored again below. With a neutral
                // point of 0.25 the centre first gives 0.75 and then 0.25, so the meta knob's
                // centre meets the neutral point with inversion as well.
                neutral = 1.0 - neutral;
            }
            // Each half of the meta knob is stretched over its own side of the neutral point. With
            // 0.25, a meta position of 0.25 gives 0.125, 0.5 gives 0.25 and 0.75 gives 0.625.
            if (parameter <= 0.5) {
                position = 2.0 * parameter * neutral;
            } else {
                position = 2.0 * (parameter - 0.5) * (1.0 - neutral) + neutral;
            }
        } else {
            position = parameter;
        }
        break;
    }
    case LinkType::LINKED_LEFT:
        if (!inRange) {
            return;
        }
        // The left half covers the whole knob, so 0.25 gives 0.5, and from the centre on the knob
        // stays at 1.
        position = parameter >= 0.5 ? 1.0 : 2.0 * parameter;
        break;
    case LinkType::LINKED_RIGHT:
        if (!inRange) {
            return;
        }
        // The knob stays at 0 up to the centre, then 0.75 gives 0.5 and 1 gives 1.
        position = parameter >= 0.5 ? 2.0 * (parameter - 0.5) : 0.0;
        break;
    case LinkType::LINKED_LEFT_RIGHT:
        if (!inRange) {
            return;
        }
        // The knob is at 0 in the centre and rises to both sides: 0.25 and 0.75 both give 0.5.
        position = parameter >= 0.5 ? 2.0 * (parameter - 0.5) : 1.0 - 2.0 * parameter;
        break;
    default:
        // An unlinked knob does not follow the meta knob, not even when forced.
        return;
    }
    if (inverse) {
        position = 1.0 - position;
    }
    if (force) {
        m_pControlValue->setParameterFrom(position, nullptr);
        // Only to bring the soft-takeover state up to date.
        m_pSoftTakeover->ignore(m_pControlValue, position);
    } else if (!m_pSoftTakeover->ignore(m_pControlValue, position)) {
        // Reached when soft takeover does not hold the change back; otherwise the knob stays where
        // it is.
        m_pControlValue->setParameterFrom(position, nullptr);
    }
}

void EffectParameterSlot::syncSofttakeover() {
    // Offers the knob its own current position, which updates the soft-takeover state without
    // moving anything. The result is not needed.
    m_pSoftTakeover->ignore(m_pControlValue, m_pControlValue->getParameter());
}

void EffectParameterSlot::setLinkType(LinkType linkType) {
    m_pControlLinkType->set(static_cast<double>(linkType));
}

QDomElement EffectParameterSlot::toXml(QDomDocument* pDoc) const {
    QDomElement parameterElement;
    // Without a parameter the element returned is null, so callers can tell it from a parameter
    // that was written.
    if (!m_pEffectParameter) {
        return parameterElement;
    }
    parameterElement = pDoc->createElement(EffectXml::kParameter);
    // Stores the knob's position and not the parameter's own value, which is why loading uses
    // setParameterFrom() and not set().
    XmlParse::addElement(*pDoc, parameterElement, EffectXml::kParameterValue,
            numberText(m_pControlValue->getParameter()));
    XmlParse::addElement(*pDoc, parameterElement, EffectXml::kParameterLinkType,
            EffectManifestParameter::linkTypeToString(
                    static_cast<LinkType>(static_cast<int>(m_pControlLinkType->get()))));
    XmlParse::addElement(*pDoc, parameterElement, EffectXml::kParameterLinkInversion,
            numberText(m_pControlLinkInverse->get()));
    return parameterElement;
}

void EffectParameterSlot::loadParameterSlotFromXml(const QDomElement& parameterElement) {
    if (!m_pEffectParameter) {
        return;
    }
    // An element without children stands for no saved settings, so value, link type and inversion
    // all go back to the defaults.
    if (!parameterElement.hasChildNodes()) {
        m_pControlValue->reset();
        m_pControlLinkType->set(static_cast<double>(m_pEffectParameter->defaultLinkType()));
        m_pControlLinkInverse->set(
                static_cast<double>(m_pEffectParameter->defaultLinkInversion()));
        return;
    }
    bool conversionWorked = false;
    const double value = XmlParse::selectNodeDouble(
            parameterElement, EffectXml::kParameterValue, &conversionWorked);
    // Each setting is taken separately: one that is absent or unreadable leaves its control as it
    // was, and the others still load.
    if (conversionWorked) {
        m_pControlValue->setParameterFrom(value, nullptr);
    }
    const QString linkTypeText =
            XmlParse::selectNodeQString(parameterElement, EffectXml::kParameterLinkType);
    if (!linkTypeText.isEmpty()) {
        setLinkType(EffectManifestParameter::linkTypeFromString(linkTypeText));
    }
    const double inversion = XmlParse::selectNodeDouble(
            parameterElement, EffectXml::kParameterLinkInversion, &conversionWorked);
    if (conversionWorked) {
        m_pControlLinkInverse->set(inversion);
    }
}
