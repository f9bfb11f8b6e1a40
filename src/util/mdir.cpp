/*
 * The token is opened from the directory member, which is therefore declared, and so initialised,
 * first.
 */
#include "util/mdir.h"

MDir::MDir(const QString& path)
        : m_dirPath(path),
          m_dir(path),
          m_pSecurityToken(Sandbox::openSecurityToken(m_dir, true)) {
}
