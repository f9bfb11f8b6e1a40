// Skin documents. The bytes are a temporary skin's skin.xml, its template
// and its SVG picture at once; the skin is parsed offscreen, then parsed
// again through a fixed skin.xml that instantiates the template and shows
// the picture, and each widget tree is deleted.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "fuzzsupport.h"
#include "preferences/usersettings.h"
#include "skin/legacy/legacyskinparser.h"

namespace {

const QByteArray kWrapper =
        "<skin><Background><Path>picture.svg</Path></Background>"
        "<Template src=\"skin:template.xml\"><SetVariable name=\"group\">[Channel1]"
        "</SetVariable></Template>"
        "<PushButton><NumberStates>1</NumberStates><State><Number>0</Number>"
        "<Unpressed scalemode=\"STRETCH\">picture.svg</Unpressed></State>"
        "<Connection><ConfigKey>[Fuzz],button</ConfigKey></Connection></PushButton>"
        "<Template src=\"skin:template.xml\"/></skin>";

bool writeFile(const QDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The skin's scripts stop well within the second that a case may take,
// the two parses together: a runaway script is found by the limits, not
// taken for a hang.
const SkinScriptLimits kScriptLimits{100, 250, qint64{256} * 1024 * 1024};

void parseSkin(const QString& skinPath, const UserSettingsPointer& pConfig) {
    QWidget parent;
    LegacySkinParser parser(
            pConfig, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    parser.setScriptLimits(kScriptLimits);
    // The widgets go with the parent.
    parser.parseSkin(skinPath, &parent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    const QByteArray bytes = fuzz::toByteArray(data, size);
    QTemporaryDir skinDir;
    if (!skinDir.isValid()) {
        return 0;
    }
    const QDir dir(skinDir.path());
    if (!writeFile(dir, QStringLiteral("skin.xml"), bytes) ||
            !writeFile(dir, QStringLiteral("template.xml"), bytes) ||
            !writeFile(dir, QStringLiteral("picture.svg"), bytes)) {
        return 0;
    }
    const UserSettingsPointer pConfig(new UserSettings(QString()));
    parseSkin(dir.path(), pConfig);
    if (writeFile(dir, QStringLiteral("skin.xml"), kWrapper)) {
        parseSkin(dir.path(), pConfig);
    }
    return 0;
}
