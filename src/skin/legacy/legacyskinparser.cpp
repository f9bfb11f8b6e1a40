#include "skin/legacy/legacyskinparser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "skin/skincontext.h"
#include "skin/tooltips.h"

namespace {

// The file's whole content in the local 8-bit encoding; empty when it
// cannot be opened.
QString readStyleFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromLocal8Bit(file.readAll());
}

} // namespace

LegacySkinParser::LegacySkinParser(UserSettingsPointer pConfig,
        KeyboardEventFilter* pKeyboard,
        PlayerManager* pPlayerManager,
        ControllerManager* pControllerManager,
        Library* pLibrary,
        VinylControlManager* pVCMan,
        EffectsManager* pEffectsManager,
        RecordingManager* pRecordingManager)
        : m_pConfig(pConfig),
          m_pKeyboard(pKeyboard),
          m_pPlayerManager(pPlayerManager),
          m_pControllerManager(pControllerManager),
          m_pLibrary(pLibrary),
          m_pVCManager(pVCMan),
          m_pEffectsManager(pEffectsManager),
          m_pRecordingManager(pRecordingManager),
          m_pTooltips(std::make_unique<Tooltips>()) {
}

LegacySkinParser::~LegacySkinParser() = default;

bool LegacySkinParser::canParse(const QString& skinPath) {
    const QDir skinDir(skinPath);
    return skinDir.exists() && skinDir.exists(QStringLiteral("skin.xml"));
}

QString LegacySkinParser::getStyleFromNode(const QDomNode& node) {
    const QDomElement styleElement = node.firstChildElement(QStringLiteral("Style"));
    if (styleElement.isNull()) {
        return QString();
    }
    QString style(QLatin1String(""));
    if (styleElement.hasAttribute(QStringLiteral("src"))) {
        style += readStyleFile(styleElement.attribute(QStringLiteral("src")));
        if (styleElement.hasAttribute(QStringLiteral("src-windows"))) {
            style += readStyleFile(styleElement.attribute(QStringLiteral("src-windows")));
        }
    } else {
        style += styleElement.text();
    }
    style.replace(QStringLiteral("QGroupBox"), QStringLiteral("WWidgetGroup"));
    return style;
}
