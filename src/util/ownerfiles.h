#pragma once

#include <QIODevice>

class QFile;
class QString;

namespace tarvo {

// What the program keeps in its settings folder is its user's alone: the
// folders it makes are 0700 and the files it makes 0600 from the moment
// they exist, whatever the umask. Folders and files that exist already
// keep their modes.

// Makes the folder and each missing folder above it. True when the folder
// exists afterwards.
bool makeOwnerOnlyPath(const QString& path);

// Opens the file of pFile as QFile::open does; a file that the open
// creates is 0600. Writing modes only.
bool openOwnerOnly(QFile* pFile, QIODevice::OpenMode mode);

// Creates an empty file of mode 0600 unless the path exists. True when the
// path exists afterwards.
bool createOwnerOnlyFile(const QString& path);

} // namespace tarvo
