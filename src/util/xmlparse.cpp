/*
 * Loads XML into a QDomDocument and gives short access to the children of a node. All parsing ends
 * in the setContent that takes bytes, where OutsideXml decodes the document, or refuses it, before
 * Qt parses the text; openXMLFile and the device version only fetch the bytes. The select methods
 * all rest on selectElement, so they see direct children only and treat a missing one as empty
 * text or zero.
 */
#include "util/xmlparse.h"

#include <QFile>

#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/logger.h"
#include "util/outsidefile.h"
#include "util/outsidexml.h"

namespace {

const tarvo::Logger kLogger("XmlParse");

} // anonymous namespace

QDomElement XmlParse::openXMLFile(const QString& path, const QString& name) {
    QDomDocument document(name);
    // A missing file gives a null element and a debug line only; a file that exists but cannot be
    // read or parsed also raises a warning dialog.
    if (!QFile::exists(path)) {
        kLogger.debug() << "Could not open xml file:" << path;
        return QDomElement();
    }
    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    QByteArray bytes;
    // The parse runs only if the read succeeded. Line and column keep their 0 when the read itself
    // failed.
    if (!OutsideFile::read(path, OutsideFile::Kind::Xml, &bytes, &errorMessage) ||
            !setContent(&document, bytes, &errorMessage, &errorLine, &errorColumn)) {
        const QString errorLog = QStringLiteral("%1 at line %2, column %3")
                                         .arg(errorMessage)
                                         .arg(errorLine)
                                         .arg(errorColumn);
        // Both texts go in with one call, so a "%2" inside the path is not taken for a
        // placeholder.
        const QString errorText = QStringLiteral("Error parsing XML file %1: %2")
                                          .arg(path, errorLog);
        kLogger.warning().noquote() << errorText;

        ErrorDialogHandler* pHandler = ErrorDialogHandler::instance();
        ErrorDialogProperties* pProps = pHandler->newDialogProperties();
        pProps->setType(ErrorDialogHandler::DLG_WARNING);
        pProps->setTitle(QStringLiteral("Error parsing XML file"));
        pProps->setText(QStringLiteral("There was a problem parsing the XML file %1.")
                                .arg(path));
        pProps->setDetails(errorLog);
        pProps->setModal(false);
        pHandler->requestErrorDialog(pProps);
        return QDomElement();
    }
    return document.documentElement();
}

bool XmlParse::setContent(QDomDocument* pDocument,
        QIODevice* pDevice,
        QString* pErrorMessage,
        int* pErrorLine,
        int* pErrorColumn) {
    const qint64 cap = OutsideFile::maxBytes(OutsideFile::Kind::Xml);
    // One byte more than allowed tells a document of exactly the limit, which passes, from a
    // longer one, without reading the rest of it.
    const QByteArray document = pDevice->read(cap + 1);
    if (document.size() > cap) {
        if (pErrorMessage) {
            *pErrorMessage =
                    QStringLiteral("XML document larger than the limit of %1 bytes").arg(cap);
        }
        // There is no position to name, but the caller's variables must not keep old values. Each
        // of the error pointers may be null.
        if (pErrorLine) {
            *pErrorLine = 0;
        }
        if (pErrorColumn) {
            *pErrorColumn = 0;
        }
        return false;
    }
    return setContent(pDocument, document, pErrorMessage, pErrorLine, pErrorColumn);
}

bool XmlParse::setContent(QDomDocument* pDocument,
        const QByteArray& document,
        QString* pErrorMessage,
        int* pErrorLine,
        int* pErrorColumn) {
    QString text;
    OutsideXml::Refusal refusal;
    // After a refusal the document object is left as it was, and the refusal's own message and
    // position reach the caller.
    if (!OutsideXml::decode(document, &text, &refusal)) {
        if (pErrorMessage) {
            *pErrorMessage = refusal.message;
        }
        if (pErrorLine) {
            *pErrorLine = refusal.line;
        }
        if (pErrorColumn) {
            *pErrorColumn = refusal.column;
        }
        return false;
    }
    return pDocument->setContent(text, pErrorMessage, pErrorLine, pErrorColumn);
}

// Returns the first match in document order; later children of the same name are ignored. A null
// node has no children and gives a null node.
QDomNode XmlParse::selectElement(const QDomNode& node, const QString& name) {
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == name) {
            return child;
        }
    }
    return QDomNode();
}

QString XmlParse::selectNodeQString(const QDomNode& node, const QString& name) {
    const QDomNode child = selectElement(node, name);
    if (child.isNull()) {
        return QString();
    }
    // Includes the text of nested elements: <a>1<b>2</b></a> gives "12" for a.
    return child.toElement().text();
}

// "12" gives 12; "12.5", other text and a missing child give 0 with ok false. Only ok tells a
// stored 0 from a failure.
int XmlParse::selectNodeInt(const QDomNode& node, const QString& name, bool* ok) {
    bool converted = false;
    const int value = selectNodeQString(node, name).toInt(&converted);
    if (ok) {
        *ok = converted;
    }
    return converted ? value : 0;
}

float XmlParse::selectNodeFloat(const QDomNode& node, const QString& name, bool* ok) {
    bool converted = false;
    const float value = selectNodeQString(node, name).toFloat(&converted);
    if (ok) {
        *ok = converted;
    }
    // Qt can return an infinity for a number too large for the type, such as "1e50" for a float;
    // the caller gets 0 instead.
    return converted ? value : 0.0f;
}

double XmlParse::selectNodeDouble(const QDomNode& node, const QString& name, bool* ok) {
    bool converted = false;
    const double value = selectNodeQString(node, name).toDouble(&converted);
    if (ok) {
        *ok = converted;
    }
    return converted ? value : 0.0;
}

// The returned element is a handle to the node now in the tree, so attributes set on it afterwards
// end up in the document.
QDomElement XmlParse::addElement(QDomDocument& document, QDomElement& parent,
        const QString& tagName, const QString& text) {
    QDomElement element = document.createElement(tagName);
    element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
    return element;
}
