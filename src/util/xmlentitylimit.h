#pragma once

#include <QString>

class QByteArray;
class QIODevice;

// Outside XML can declare an entity in its document type and reference it
// many times: a few kilobytes that expand to gigabytes. Every reader of
// outside XML checks its input here before it parses it. Any thread.
class XmlEntityLimit {
  public:
    // Characters that all references to declared entities of one document
    // may expand to together.
    static constexpr qint64 kMaxExpansion = 64 * 1024;
    // The document type of outside XML is read up to this size.
    static constexpr qint64 kMaxPrologBytes = 1024 * 1024;

    // False, with the reason, for a document whose entity references
    // expand past the limit, that declares a parameter entity (no format
    // here needs one) or whose document type is longer than
    // kMaxPrologBytes. A document that is not well formed otherwise
    // passes: its reader reports that. Reads the device from its position
    // and returns there; a document without entity declarations is read
    // only up to its root element.
    static bool check(QIODevice* pDevice, QString* pError);
    static bool check(const QByteArray& document, QString* pError);
};
