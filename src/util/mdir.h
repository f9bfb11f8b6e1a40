#pragma once

#include <QDir>
#include <QString>

#include "util/sandbox.h"

// A directory together with the file-access token that keeps it
// accessible (null where none is needed).
class MDir {
  public:
    MDir() = default;
    explicit MDir(const QString& path);
    MDir(const MDir& other) = default;
    MDir& operator=(const MDir& other) = default;
    virtual ~MDir() = default;

    QDir& dir() {
        return m_dir;
    }
    const QDir& dir() const {
        return m_dir;
    }
    const QString& dirPath() const {
        return m_dirPath;
    }
    SecurityTokenPointer token() const {
        return m_pSecurityToken;
    }

  private:
    QString m_dirPath;
    QDir m_dir;
    SecurityTokenPointer m_pSecurityToken;
};
