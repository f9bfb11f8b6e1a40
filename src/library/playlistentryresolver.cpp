#include "library/playlistentryresolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#endif

namespace {

// As QFileInfo::isFile: a regular file, or a link to one.
bool isFile(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
#else
    return QFileInfo(path).isFile();
#endif
}

bool isAbsolute(const QString& path) {
#ifdef Q_OS_UNIX
    return path.startsWith(QLatin1Char('/'));
#else
    return QDir::isAbsolutePath(path);
#endif
}

} // namespace

size_t PlaylistEntryResolver::ViewHash::operator()(QStringView view) const noexcept {
    return qHash(view);
}

PlaylistEntryResolver::PlaylistEntryResolver(const QString& basePath)
        : m_basePath(basePath) {
}

PlaylistEntryResolver::~PlaylistEntryResolver() = default;

QString PlaylistEntryResolver::resolve(const QString& path) {
    // The file system cannot name a zero character (a "file:" URL may hold
    // one); QFileInfo refuses such a name too.
    if (path.isEmpty() || path.contains(QChar(0))) {
        return QString();
    }
    // A Qt resource, which QFileInfo finds as well.
    if (path.startsWith(QLatin1Char(':'))) {
        return QFileInfo(path).isFile() ? path : QString();
    }
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView name = QStringView(path).mid(slash + 1);
    EntryFolder& folder = entryFolder(QStringView(path).left(slash + 1));
    if (fileExists(&folder.asNamed, name, path)) {
        return path;
    }
    // As QDir(basePath).filePath(path), which gives the path itself here.
    if (isAbsolute(path) || m_basePath.isEmpty()) {
        return QString();
    }
    const QString inBase = belowBase(path);
    if (fileExists(&folder.belowBase, name, inBase)) {
        return inBase;
    }
    return QString();
}

PlaylistEntryResolver::EntryFolder& PlaylistEntryResolver::entryFolder(QStringView folder) {
    const auto found = m_folders.find(folder);
    if (found != m_folders.end()) {
        return *found->second;
    }
    auto pFolder = std::make_unique<EntryFolder>();
    pFolder->folder = folder.toString();
    pFolder->asNamed.path = pFolder->folder;
    if (!m_basePath.isEmpty() && !isAbsolute(pFolder->folder)) {
        pFolder->belowBase.path = belowBase(pFolder->folder);
    }
    EntryFolder& entry = *pFolder;
    m_folders.emplace(QStringView(entry.folder), std::move(pFolder));
    return entry;
}

QString PlaylistEntryResolver::belowBase(QStringView path) const {
    QString joined;
    joined.reserve(m_basePath.size() + 1 + static_cast<int>(path.size()));
    joined += m_basePath;
    if (!m_basePath.endsWith(QLatin1Char('/'))) {
        joined += QLatin1Char('/');
    }
    joined.append(path.data(), static_cast<int>(path.size()));
    return joined;
}

bool PlaylistEntryResolver::fileExists(Listing* pListing, QStringView name, const QString& path) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    Listing& listing = *pListing;
    // A folder asked about once is not worth listing.
    if (listing.state == Listing::State::Unlisted && ++listing.lookups >= 2) {
        list(&listing);
    }
    switch (listing.state) {
    case Listing::State::Listed:
        if (listing.files.count(name) > 0) {
            return true;
        }
        // The file system may find the name without regard to case.
        break;
    case Listing::State::Missing:
        return false;
    case Listing::State::Unlisted:
    case Listing::State::Unreadable:
        break;
    }
    return isFile(path);
}

void PlaylistEntryResolver::list(Listing* pListing) {
    Listing& listing = *pListing;
    const QString folder = listing.path.isEmpty() ? QStringLiteral(".") : listing.path;
#ifdef Q_OS_UNIX
    DIR* pDir = opendir(QFile::encodeName(folder).constData());
    if (!pDir) {
        // Nothing lies below a folder that is not there; one that cannot be
        // read may still let its files be looked up one by one.
        listing.state = errno == ENOENT || errno == ENOTDIR ? Listing::State::Missing
                                                            : Listing::State::Unreadable;
        return;
    }
    while (const dirent* pEntry = readdir(pDir)) {
        bool regular = pEntry->d_type == DT_REG;
        if (pEntry->d_type == DT_LNK || pEntry->d_type == DT_UNKNOWN) {
            struct stat status;
            regular = fstatat(dirfd(pDir), pEntry->d_name, &status, 0) == 0 &&
                    S_ISREG(status.st_mode);
        }
        if (regular) {
            listing.names.push_back(QFile::decodeName(pEntry->d_name));
        }
    }
    closedir(pDir);
#else
    const QDir dir(folder);
    if (!dir.exists()) {
        listing.state = Listing::State::Unreadable;
        return;
    }
    const QStringList entries =
            dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    listing.names.assign(entries.begin(), entries.end());
#endif
    listing.files.reserve(listing.names.size());
    for (const QString& name : listing.names) {
        listing.files.insert(QStringView(name));
    }
    listing.state = Listing::State::Listed;
}
