#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// The one reader of files that outside content names: the templates,
// styles, pictures and scripts of a skin, the script files of a controller
// preset, sampler banks, playlists and the library files of other programs.
// A name resolves inside the folders the program searches for that kind of
// file; symbolic links are followed and the file they reach must be inside
// one of the folders too. Only regular files are opened, and each kind has
// a size cap that is checked before anything is read. Every refusal comes
// back as a message naming the file and the limit. Reentrant; any thread.
class OutsideFile {
  public:
    enum class Kind {
        Xml,       // skin documents and templates, presets, sampler banks
        Style,     // Qt style sheets
        Script,    // skin and controller scripts
        Image,     // pictures, SVG included
        Playlist,  // M3U, PLS and CSV playlists
        Library,   // the library files of other programs
    };
    static qint64 maxBytes(Kind kind);
    // "XML file", "style sheet", ... for messages.
    static QString kindName(Kind kind);

    enum class Found { Yes, No, Refused };

    // The canonical path of a name from outside content. A relative name is
    // looked up in each folder in turn, a "prefix:" name in the folders of
    // that Qt search path, an absolute one as it is; whatever it names must
    // be a regular file inside one of folders once its links are followed.
    // A name of the program's own resources (":/...") stays as it is.
    // No when nothing of that name exists in the folders (nothing else is
    // said then, so that optional files can be tried); Refused with the
    // reason in *pError.
    static Found resolve(const QString& name, const QStringList& folders, QString* pPath,
            QString* pError);

    // The bytes of a file: a regular file of at most the kind's cap. The
    // file is opened without blocking (a FIFO never waits) and its size is
    // checked on the opened file before it is read; a file that grows past
    // the cap while it is read is refused too.
    static bool read(const QString& path, Kind kind, QByteArray* pBytes, QString* pError);

    // For a streaming reader: the file opened read-only (mode adds to it,
    // QIODevice::Text say) once the same checks passed on the opened file.
    static bool open(QFile* pFile, Kind kind, QString* pError,
            QIODevice::OpenMode mode = QIODevice::NotOpen);

    // Both: resolve, then read. A name that does not resolve is refused
    // with its reason ("no such file" when missing).
    static bool readNamed(const QString& name, const QStringList& folders, Kind kind,
            QByteArray* pBytes, QString* pError, QString* pPath = nullptr);

    // Whether path (canonical) lies inside one of folders (canonical).
    static bool isInside(const QString& path, const QStringList& folders);
    // The canonical forms of the folders (of one not there yet, its clean
    // absolute path).
    static QStringList canonicalFolders(const QStringList& folders);
};
