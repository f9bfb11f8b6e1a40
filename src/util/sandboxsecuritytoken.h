#pragma once

#include <QString>

// A file-access token: while it lives, the file or directory it was
// opened for stays accessible. Shared through SecurityTokenPointer.
class SandboxSecurityToken final {
  public:
    explicit SandboxSecurityToken(const QString& path)
            : m_path(path) {
    }

    const QString& path() const {
        return m_path;
    }

  private:
    QString m_path;
};
