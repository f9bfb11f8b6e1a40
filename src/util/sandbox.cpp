/*
 * Gives fixed answers whatever the path or flag: access is granted, creating a token reports
 * false, and opening one yields a null pointer that callers must test before dereferencing.
 */
#include "util/sandbox.h"

#include <QDir>
#include <QFileInfo>

#include "util/sandboxsecuritytoken.h"

const char* const Sandbox::kPermissionsGroup = "[OSXBookmark]";

// static
bool Sandbox::askForAccess(const QString& /*canonicalPath*/) {
    return true;
}

// static
bool Sandbox::createSecurityToken(const QString& /*canonicalPath*/, bool /*isDirectory*/) {
    return false;
}

// static
SecurityTokenPointer Sandbox::openSecurityToken(const QDir& /*dir*/, bool /*create*/) {
    return SecurityTokenPointer();
}

// static
SecurityTokenPointer Sandbox::openSecurityToken(const QFileInfo& /*file*/, bool /*create*/) {
    return SecurityTokenPointer();
}
