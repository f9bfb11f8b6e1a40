#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QString>

class QIODevice;

// Reading and writing XML through Qt's DOM classes. Reentrant; any thread.
class XmlParse {
  public:
    // The document element of the parsed file, or a null element when the
    // file cannot be opened (debug line), is refused by OutsideFile (no
    // regular file, larger than its cap) or does not parse (warning line
    // and a warning box through the error-dialog handler).
    static QDomElement openXMLFile(const QString& path, const QString& name);

    // QDomDocument::setContent from the rest of the device once OutsideXml
    // passed it; a refusal comes back as the error message, at the line and
    // column where the limit is met (0 when it has no place). Every DOM
    // reader of outside XML reads through this. At most the XML cap of
    // OutsideFile is read from the device; a longer document is refused.
    static bool setContent(QDomDocument* pDocument,
            QIODevice* pDevice,
            QString* pErrorMessage = nullptr,
            int* pErrorLine = nullptr,
            int* pErrorColumn = nullptr);
    // The same for bytes read already (through OutsideFile).
    static bool setContent(QDomDocument* pDocument,
            const QByteArray& document,
            QString* pErrorMessage = nullptr,
            int* pErrorLine = nullptr,
            int* pErrorColumn = nullptr);

    // The first child whose node name equals name exactly, or a null node.
    static QDomNode selectElement(const QDomNode& node, const QString& name);
    // The child's text; empty when there is no such child.
    static QString selectNodeQString(const QDomNode& node, const QString& name);
    // The child's text as a decimal number; 0 (with *ok false) when the
    // child is missing or its text does not convert.
    static int selectNodeInt(const QDomNode& node, const QString& name, bool* ok = nullptr);
    static float selectNodeFloat(const QDomNode& node, const QString& name, bool* ok = nullptr);
    static double selectNodeDouble(const QDomNode& node, const QString& name, bool* ok = nullptr);

    // A new element of that tag holding one text node, appended to parent.
    static QDomElement addElement(QDomDocument& document, QDomElement& parent,
            const QString& tagName, const QString& text);
};
