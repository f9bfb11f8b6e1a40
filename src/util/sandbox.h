#pragma once

#include <QSharedPointer>
#include <QString>

class QDir;
class QFileInfo;
class SandboxSecurityToken;

// Shared pointer to the token that keeps a file or directory accessible;
// null where no token is needed or none could be opened.
typedef QSharedPointer<SandboxSecurityToken> SecurityTokenPointer;

// File-access permissions. This platform grants access to every path the
// process may open, so no permission store exists: access is granted at
// once and no token is ever needed. All functions are thread-safe.
class Sandbox final {
  public:
    // The settings group under which a path's stored permission would be
    // kept, with the path as item.
    static const char* const kPermissionsGroup;

    // True when the process may use the canonical path.
    static bool askForAccess(const QString& canonicalPath);
    // False: there is no store to keep a new token in.
    static bool createSecurityToken(const QString& canonicalPath, bool isDirectory);
    // A token for the directory or file; null when none is needed.
    static SecurityTokenPointer openSecurityToken(const QDir& dir, bool create);
    static SecurityTokenPointer openSecurityToken(const QFileInfo& file, bool create);

  private:
    Sandbox() = delete;
};
