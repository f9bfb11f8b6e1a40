/*
 * Turns preset files into ControllerPreset objects and back. Loading finds the file, picks a
 * handler by its kind, opens the XML and passes the root element to the load overload for
 * elements; readSharedParts fills in the header texts and the script list that the kinds have in
 * common. Saving runs the other way: buildRootWithScripts makes the document with the shared
 * parts, and writeDocument stores it. Element and attribute names must match between the two
 * directions.
 */
#include "controllers/controllerpresetfilehandler.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "controllers/hidcontrollerpresetfilehandler.h"
#include "controllers/midicontrollerpresetfilehandler.h"
#include "controllers/presetfiles.h"
#include "util/cuttext.h"
#include "util/ownerfiles.h"
#include "util/savefile.h"
#include "util/xmlparse.h"

namespace {

const QString kCommonScriptFileName = QStringLiteral("common-controller-scripts.js");

} // anonymous namespace

// static
ControllerPresetPointer ControllerPresetFileHandler::loadPreset(
        const QString& pathOrFilename, const QStringList& presetPaths) {
    qDebug() << "Searching for controller preset" << pathOrFilename << "in paths:"
             << presetPaths.join(",");
    // An empty path stands for "not found"; this and the other failures in this function end in a
    // null pointer, which callers must test for.
    const QString path = findFileInDirectories(pathOrFilename, presetPaths);
    if (path.isEmpty()) {
        qDebug() << "Could not find" << pathOrFilename << "in any preset path.";
        return ControllerPresetPointer();
    }
    const QFileInfo fileInfo(path);
    if (!fileInfo.exists() || !fileInfo.isReadable()) {
        qDebug() << "Preset" << path << "does not exist or is unreadable.";
        return ControllerPresetPointer();
    }
    // HID and bulk presets share one handler. The device name is left empty on this route, as only
    // a path is known.
    switch (presetFileKind(path)) {
    case PresetFileKind::Midi:
        return MidiControllerPresetFileHandler().load(path, QString());
    case PresetFileKind::Hid:
    case PresetFileKind::Bulk:
        return HidControllerPresetFileHandler().load(path, QString());
    case PresetFileKind::Unknown:
        break;
    }
    qDebug() << "Preset" << path << "has an unrecognized extension.";
    return ControllerPresetPointer();
}

ControllerPresetPointer ControllerPresetFileHandler::load(
        const QString& path, const QString& deviceName) {
    qDebug() << "Loading controller preset from" << path;
    const QDomElement root = XmlParse::openXMLFile(path, QStringLiteral("controller"));
    if (root.isNull()) {
        // openXMLFile has said why.
        return ControllerPresetPointer();
    }
    // The overload sees only the XML, so the path is set afterwards, and only on a preset that was
    // accepted.
    ControllerPresetPointer pPreset = load(root, deviceName);
    if (!pPreset) {
        qWarning() << "Controller preset" << path << "was rejected.";
        return pPreset;
    }
    pPreset->setFilePath(path);
    return pPreset;
}

// static
QString ControllerPresetFileHandler::rootDeviceName(const QString& deviceName) {
    // Keeps the text before the first space: "Pad 2 MIDI 1" gives "Pad". A name without a space
    // comes back whole, and one that starts with a space gives an empty text.
    return deviceName.section(QLatin1Char(' '), 0, 0);
}

// static
QDomElement ControllerPresetFileHandler::getControllerNode(const QDomElement& root) {
    if (root.isNull()) {
        return QDomElement();
    }
    return root.firstChildElement(QStringLiteral("controller"));
}

// static
QDomElement ControllerPresetFileHandler::readSharedParts(
        const QDomElement& root, ControllerPreset* pPreset) {
    // A null result means that there is no controller element or that a script name was refused.
    // In the second case the preset has already been partly filled, so the caller must drop it.
    const QDomElement controller = getControllerNode(root);
    if (controller.isNull()) {
        return controller;
    }
    parsePresetInfo(root, pPreset);
    if (!addScriptFilesToPreset(controller, pPreset)) {
        return QDomElement();
    }
    return controller;
}

// static
void ControllerPresetFileHandler::parsePresetInfo(
        const QDomElement& root, ControllerPreset* pPreset) {
    if (root.isNull() || !pPreset) {
        return;
    }
    // Without an info element nothing is set, not even the two versions, which are attributes of
    // the root. A missing child of info simply reads as an empty text.
    const QDomElement info = root.firstChildElement(QStringLiteral("info"));
    if (info.isNull()) {
        return;
    }
    pPreset->setTarvoVersion(root.attribute(QStringLiteral("tarvoVersion")));
    pPreset->setSchemaVersion(root.attribute(QStringLiteral("schemaVersion")));
    pPreset->setName(info.firstChildElement(QStringLiteral("name")).text());
    pPreset->setAuthor(info.firstChildElement(QStringLiteral("author")).text());
    pPreset->setDescription(info.firstChildElement(QStringLiteral("description")).text());
    pPreset->setForumLink(info.firstChildElement(QStringLiteral("forums")).text());
    pPreset->setWikiLink(info.firstChildElement(QStringLiteral("wiki")).text());
}

// static
bool ControllerPresetFileHandler::addScriptFilesToPreset(
        const QDomElement& controller, ControllerPreset* pPreset) {
    // Nothing to read counts as success; false is kept for a refused script name.
    if (controller.isNull() || !pPreset) {
        return true;
    }
    pPreset->setDeviceId(controller.attribute(QStringLiteral("id")));
    // Added before the loop so that the common script comes first in the list, ahead of the
    // preset's own files. The list is not cleared here, so a second call on the same preset would
    // append everything again.
    pPreset->addScriptFile(kCommonScriptFileName, QString(), true);
    const QDomElement scriptFiles = controller.firstChildElement(QStringLiteral("scriptfiles"));
    // A missing scriptfiles element is null and has no children, so the loop ends at once and the
    // common script remains the only entry.
    for (QDomElement file = scriptFiles.firstChildElement(QStringLiteral("file")); !file.isNull();
            file = file.nextSiblingElement(QStringLiteral("file"))) {
        const QString fileName = file.attribute(QStringLiteral("filename"));
        // The name is joined to each preset folder when the scripts load;
        // it must not lead out of them.
        if (!ControllerPreset::isScriptFileNameInsidePresetFolder(fileName)) {
            qWarning() << "Script file" << tarvo::cutText(fileName)
                       << "lies outside the preset folders (absolute or with \"..\")";
            // One bad name refuses the whole preset; entries appended before it stay in the list.
            return false;
        }
        pPreset->addScriptFile(fileName, file.attribute(QStringLiteral("functionprefix")), false);
    }
    return true;
}

QDomDocument ControllerPresetFileHandler::buildRootWithScripts(
        const ControllerPreset& preset, const QString& deviceName) const {
    QDomDocument document;
    // The declaration has to be the first node of the document, and its encoding is the one that
    // writeDocument saves with.
    document.appendChild(document.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement root = document.createElement(QStringLiteral("TarvoControllerPreset"));
    document.appendChild(root);
    root.setAttribute(QStringLiteral("schemaVersion"), QStringLiteral("1"));
    root.setAttribute(QStringLiteral("tarvoVersion"), preset.tarvoVersion());

    QDomElement info = document.createElement(QStringLiteral("info"));
    root.appendChild(info);
    // The tag names are those that parsePresetInfo looks up; a name changed here must change there
    // too.
    const struct {
        const char* tagName;
        QString text;
    } headerTexts[] = {
            {"name", preset.name()},
            {"author", preset.author()},
            {"description", preset.description()},
            {"forums", preset.forumLink()},
            {"wiki", preset.wikiLink()},
    };
    for (const auto& header : headerTexts) {
        // Leaving out an empty text loses nothing, since a missing element is read back as empty.
        if (!header.text.isEmpty()) {
            appendTextElement(document, info, QString::fromLatin1(header.tagName), header.text);
        }
    }

    QDomElement controller = document.createElement(QStringLiteral("controller"));
    // The id comes from the deviceName argument, cut at its first space, and not from the id
    // stored in the preset.
    controller.setAttribute(QStringLiteral("id"), rootDeviceName(deviceName));
    root.appendChild(controller);

    QDomElement scriptFiles = document.createElement(QStringLiteral("scriptfiles"));
    controller.appendChild(scriptFiles);
    for (const ControllerPreset::ScriptFileInfo& script : preset.scriptFiles()) {
        // Loading adds the common script by itself, so writing it out would list it twice after
        // the next load.
        if (script.builtin) {
            continue;
        }
        qDebug() << "writing script block for" << script.name;
        QDomElement file = document.createElement(QStringLiteral("file"));
        file.setAttribute(QStringLiteral("filename"), script.name);
        file.setAttribute(QStringLiteral("functionprefix"), script.functionPrefix);
        scriptFiles.appendChild(file);
    }
    return document;
}

bool ControllerPresetFileHandler::writeDocument(
        const QDomDocument& document, const QString& fileName) const {
    const int lastSlash = fileName.lastIndexOf(QLatin1Char('/'));
    // "presets/a.xml" has its last slash at 7, so "presets" is created. A bare name (-1) or a file
    // directly under the root (0) has no directory to make.
    if (lastSlash > 0 && !tarvo::makeOwnerOnlyPath(fileName.left(lastSlash))) {
        qWarning() << "Could not create the directory of" << fileName;
        return false;
    }
    QString error;
    const bool saved = tarvo::saveFileWholeOwnerOnly(
            fileName,
            [&document](QIODevice* pDevice) {
                QTextStream stream(pDevice);
                // save() follows the encoding of the document's XML declaration.
                document.save(stream, 4, QDomNode::EncodingFromDocument);
                // The stream buffers its text; flushing first lets the status cover the last write
                // to the device as well.
                stream.flush();
                return stream.status() == QTextStream::Ok;
            },
            &error);
    if (!saved) {
        qWarning() << "Could not write" << fileName << ":" << error;
    }
    return saved;
}

// static
void ControllerPresetFileHandler::appendTextElement(QDomDocument& document, QDomElement& parent,
        const QString& tagName, const QString& text) {
    XmlParse::addElement(document, parent, tagName, text);
}
