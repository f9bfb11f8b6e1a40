// Stored keys as the library loads them: a version line, a sub-version
// line, then the serialized blob. Keys that load are shown and stored again.
#include "fuzzsupport.h"
#include "track/keyfactory.h"
#include "track/keys.h"
#include "track/keyutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    QByteArray bytes = fuzz::toByteArray(data, size);
    const QString version = QString::fromUtf8(fuzz::takeLine(&bytes));
    const QString subVersion = QString::fromUtf8(fuzz::takeLine(&bytes));
    const Keys keys = KeyFactory::loadKeysFromByteArray(version, subVersion, &bytes);
    if (!keys.isValid()) {
        return 0;
    }
    const auto globalKey = keys.getGlobalKey();
    keys.getGlobalKeyText();
    for (int notation = 0; notation <= KeyUtils::Traditional; ++notation) {
        KeyUtils::keyToString(globalKey, static_cast<KeyUtils::KeyNotation>(notation));
        KeyUtils::getGlobalKeyText(keys, static_cast<KeyUtils::KeyNotation>(notation));
    }
    KeyUtils::getCompatibleKeys(globalKey);
    QByteArray stored = keys.toByteArray();
    KeyFactory::loadKeysFromByteArray(keys.getVersion(), keys.getSubVersion(), &stored);
    return 0;
}
