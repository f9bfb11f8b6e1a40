#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace tarvo {

// Writes a file whole: into a temporary file beside it that replaces the old
// file only once every byte is written, so that a crash or a full disk
// leaves the old file as it was. Where the folder is not writable but the
// file is, the file is written in place. A path that names a device rather
// than a regular file is written directly. A symbolic link is followed: its
// target is replaced.
//
// The file and then its folder are synced to the disk before the save
// returns true, so that a power cut after it keeps the new file and leaves
// no temporary file of it. The temporary file is named "<file>.tarvo-save-"
// and six random letters or digits. One that a killed program left behind is removed before the
// next save of the file (and by removeSaveLeftovers()).
//
// The writer gets the open device and returns false when it could not write
// everything; nothing is replaced then. On failure the error text goes to
// *pErrorString when given.
bool saveFileWhole(const QString& fileName,
        const std::function<bool(QIODevice*)>& writer,
        QString* pErrorString = nullptr);

bool saveFileWhole(const QString& fileName,
        const QByteArray& bytes,
        QString* pErrorString = nullptr);

// Removes the temporary files of saveFileWhole() for the file that no save
// of this program is writing: regular files only, never the file itself.
// Returns how many were removed.
int removeSaveLeftovers(const QString& fileName);
// The same for every saved file in the folder and its subfolders (links
// not followed): what the program's start does in its settings folder.
int removeSaveLeftoversIn(const QString& folder);

// The same for a file that holds secrets: only its owner may read or
// write it, from before the first byte is written.
bool saveFileWholeOwnerOnly(const QString& fileName,
        const std::function<bool(QIODevice*)>& writer,
        QString* pErrorString = nullptr);

bool saveFileWholeOwnerOnly(const QString& fileName,
        const QByteArray& bytes,
        QString* pErrorString = nullptr);

} // namespace tarvo
