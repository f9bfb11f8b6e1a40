/*
 * Carries values between a control and a widget through a chain of small arithmetic steps built
 * from skin XML. The forward path feeds the result of one step into the next; the inverse path
 * undoes them from the last to the first. Some steps lose information, so a round trip need not
 * return the starting value.
 */
#include "skin/valuetransformer.h"

#include "skin/skincontext.h"

double TransformAdd::transform(double argument) const {
    return argument + m_addend;
}

double TransformAdd::transformInverse(double argument) const {
    return argument - m_addend;
}

double TransformInvert::transform(double argument) const {
    return -argument;
}

double TransformInvert::transformInverse(double argument) const {
    return -argument;
}

double TransformNot::transform(double argument) const {
    return argument == 0.0 ? 1.0 : 0.0;
}

// Not a true inverse for other values than 0 and 1: 5 becomes 0, and 0 comes back as 1.
double TransformNot::transformInverse(double argument) const {
    return transform(argument);
}

double TransformIsEqual::transform(double argument) const {
    return argument == m_compareValue ? 1.0 : 0.0;
}

// With a compare value of 3, 1 gives 3 and 0 gives 0.
double TransformIsEqual::transformInverse(double argument) const {
    return argument > 0.0 ? m_compareValue : 0.0;
}

double ValueTransformer::transform(double argument) const {
    for (const auto& pTransformer : m_transformers) {
        argument = pTransformer->transform(argument);
    }
    return argument;
}

double ValueTransformer::transformInverse(double argument) const {
    // Add 2 then Invert turns 3 into 5 and then -5; backwards, -5 becomes 5 and then 3.
    for (auto it = m_transformers.rbegin(); it != m_transformers.rend(); ++it) {
        argument = (*it)->transformInverse(argument);
    }
    return argument;
}

void ValueTransformer::addTransformer(std::unique_ptr<TransformNode> pTransformer) {
    m_transformers.push_back(std::move(pTransformer));
}

ValueTransformer* ValueTransformer::parseFromXml(
        const QDomElement& transformElement, const SkinContext& context) {
    if (transformElement.isNull() || !transformElement.hasChildNodes()) {
        return nullptr;
    }
    auto pTransformer = std::make_unique<ValueTransformer>();
    for (QDomNode node = transformElement.firstChild(); !node.isNull();
            node = node.nextSibling()) {
        // Text and comments between the elements are nodes as well.
        if (!node.isElement()) {
            continue;
        }
        const QDomElement element = node.toElement();
        const QString name = element.nodeName();
        if (name == QLatin1String("Invert")) {
            pTransformer->addTransformer(std::make_unique<TransformInvert>());
        } else if (name == QLatin1String("Add")) {
            bool ok = false;
            const double addend = context.nodeToString(element).toDouble(&ok);
            if (ok) {
                pTransformer->addTransformer(std::make_unique<TransformAdd>(addend));
            }
        } else if (name == QLatin1String("Not")) {
            pTransformer->addTransformer(std::make_unique<TransformNot>());
        } else if (name == QLatin1String("IsEqual")) {
            bool ok = false;
            const double compareValue = context.nodeToString(element).toDouble(&ok);
            if (ok) {
                pTransformer->addTransformer(std::make_unique<TransformIsEqual>(compareValue));
            }
        }
    }
    // Ownership leaves the smart pointer here; the caller has to delete the result.
    return pTransformer.release();
}
