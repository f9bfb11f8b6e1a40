/*
 * Converts link types to their saved texts and back through one shared table, so a text written by
 * one direction is found again by the other.
 */
#include "engine/effects/effectmanifestparameter.h"

namespace {

// Indexed by the LinkType value, so the order must follow the enum: LINKED_LEFT is 2 and reads the
// third text.
const char* const kLinkTypeTexts[] = {
        "NONE", "LINKED", "LINKED_LEFT", "LINKED_RIGHT", "LINKED_LEFT_RIGHT"};

} // namespace

QString EffectManifestParameter::linkTypeToString(LinkType linkType) {
    const int index = static_cast<int>(linkType);
    if (index < 0 || index >= static_cast<int>(LinkType::NUM_LINK_TYPES)) {
        return QString(kLinkTypeTexts[0]);
    }
    return QString(kLinkTypeTexts[index]);
}

EffectManifestParameter::LinkType EffectManifestParameter::linkTypeFromString(
        const QString& text) {
    for (int i = 0; i < static_cast<int>(LinkType::NUM_LINK_TYPES); ++i) {
        if (text == QLatin1String(kLinkTypeTexts[i])) {
            return static_cast<LinkType>(i);
        }
    }
    return LinkType::NONE;
}
