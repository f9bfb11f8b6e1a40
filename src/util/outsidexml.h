#pragma once

#include <QString>

class QByteArray;
class QIODevice;

// Every reader of XML from outside the program (skins and their templates,
// controller presets, configuration files a user may share, library files
// of other programs, server replies) checks it here before it parses it.
// Refused, with the limit in the message, is what no format of the program
// needs and what makes a small file take unbounded memory or time, or
// overflow a recursive reader's stack:
// - a document type with an internal subset: entity declarations,
//   attribute defaults, parameter entities (a document type that only names
//   an external one, as library files of other programs do, passes; it is
//   never loaded);
// - an encoding other than UTF-8 (with its subset US-ASCII), UTF-16 and
//   ISO-8859-1, or one that disagrees with the document's first bytes;
// - elements nested deeper than kMaxDepth;
// - an element with more than kMaxAttributes attributes, a document with
//   more than kMaxNamespaces namespace declarations (the streaming parser
//   takes time that grows with the square of either);
// - a prolog (what comes before the root element) longer than
//   kMaxPrologBytes.
// The check counts attributes and declarations in one scan of the
// characters, then reads the document once with a streaming parser, which
// keeps no more than one token and the open elements: time and memory grow
// with the document's size only. Reentrant; any thread.
class OutsideXml {
  public:
    static constexpr int kMaxDepth = 256;
    static constexpr int kMaxAttributes = 256;
    static constexpr int kMaxNamespaces = 256;
    static constexpr qint64 kMaxPrologBytes = 1024 * 1024;

    // Why a document was refused, and where (line and column from 1; 0
    // when the reason has no place).
    struct Refusal {
        QString message;
        int line = 0;
        int column = 0;
        // The message with its place.
        QString text() const;
    };

    // For a streaming reader that parses the same bytes afterwards: the
    // document from the device's position, which is restored. A document
    // that is not well formed passes when it breaks no limit before its
    // error: the streaming reader stops there with its own message.
    static bool check(QIODevice* pDevice, Refusal* pRefusal);
    static bool check(const QByteArray& document, Refusal* pRefusal);

    // For a reader that builds a tree: the document decoded, once it passed
    // the check. Refused here too is a document that is not well formed, so
    // that no tree is built from what the check did not read to its end.
    static bool decode(const QByteArray& document, QString* pText, Refusal* pRefusal);
};
