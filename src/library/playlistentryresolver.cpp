#include "library/playlistentryresolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#endif

namespace {

// Names up to this length are looked up without a conversion of their own.
constexpr int kShortName = 256;

constexpr quint32 kFnvOffset = 2166136261u;
constexpr quint32 kFnvPrime = 16777619u;

quint32 hashBytes(const char* pBytes, int length, const void* pSalt) {
    const auto salt = static_cast<quint64>(reinterpret_cast<quintptr>(pSalt));
    quint32 hash = kFnvOffset ^ static_cast<quint32>(salt ^ (salt >> 32));
    for (int i = 0; i < length; ++i) {
        hash = (hash ^ static_cast<unsigned char>(pBytes[i])) * kFnvPrime;
    }
    return hash;
}

// As QFileInfo::isFile: a regular file, or a link to one.
bool isFile(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
#else
    return QFileInfo(path).isFile();
#endif
}

bool isAbsolute(QStringView path) {
#ifdef Q_OS_UNIX
    return path.startsWith(QLatin1Char('/'));
#else
    return QDir::isAbsolutePath(path.toString());
#endif
}

} // namespace

size_t PlaylistEntryResolver::ViewHash::operator()(QStringView view) const noexcept {
    quint32 hash = kFnvOffset;
    for (const QChar c : view) {
        hash = (hash ^ c.unicode()) * kFnvPrime;
    }
    return hash;
}

PlaylistEntryResolver::PlaylistEntryResolver(const QString& basePath)
        : m_basePath(basePath),
          m_utf8Names(QTextCodec::codecForLocale() &&
                  QTextCodec::codecForLocale()->mibEnum() == 106) {
}

PlaylistEntryResolver::~PlaylistEntryResolver() = default;

QString PlaylistEntryResolver::resolve(const QString& path) {
    switch (find(path)) {
    case Found::AsNamed:
        return path;
    case Found::BelowBase:
        return belowBase(path);
    case Found::None:
        break;
    }
    return QString();
}

QString PlaylistEntryResolver::resolve(QStringView path) {
    switch (find(path)) {
    case Found::AsNamed:
        return path.toString();
    case Found::BelowBase:
        return belowBase(path);
    case Found::None:
        break;
    }
    return QString();
}

PlaylistEntryResolver::Found PlaylistEntryResolver::find(QStringView path) {
    // The file system cannot name a zero character (a "file:" URL may hold
    // one); QFileInfo refuses such a name too.
    if (path.isEmpty()) {
        return Found::None;
    }
    qsizetype slash = -1;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const ushort c = path[i].unicode();
        if (c == '/') {
            slash = i;
        } else if (c == 0) {
            return Found::None;
        }
    }
    // A Qt resource, which QFileInfo finds as well.
    if (path.front() == QLatin1Char(':')) {
        return QFileInfo(path.toString()).isFile() ? Found::AsNamed : Found::None;
    }
    const QStringView name = path.mid(slash + 1);
    EntryFolder& folder = entryFolder(path.left(slash + 1));
    const Answer asNamed = fileExists(&folder.asNamed, name);
    if (asNamed == Answer::Yes ||
            (asNamed == Answer::AskFileSystem && isFile(path.toString()))) {
        return Found::AsNamed;
    }
    // As QDir(basePath).filePath(path), which gives the path itself here.
    if (isAbsolute(path) || m_basePath.isEmpty()) {
        return Found::None;
    }
    const Answer belowBase = fileExists(&folder.belowBase, name);
    if (belowBase == Answer::Yes ||
            (belowBase == Answer::AskFileSystem && isFile(this->belowBase(path)))) {
        return Found::BelowBase;
    }
    return Found::None;
}

PlaylistEntryResolver::EntryFolder& PlaylistEntryResolver::entryFolder(QStringView folder) {
    const auto found = m_folders.find(folder);
    if (found != m_folders.end()) {
        return *found->second;
    }
    m_entryFolders.push_back(std::make_unique<EntryFolder>());
    EntryFolder& entry = *m_entryFolders.back();
    entry.folder = folder.toString();
    entry.asNamed.path = entry.folder;
    if (!m_basePath.isEmpty() && !isAbsolute(entry.folder)) {
        entry.belowBase.path = belowBase(entry.folder);
    }
    m_folders.emplace(QStringView(entry.folder), &entry);
    return entry;
}

QString PlaylistEntryResolver::belowBase(QStringView path) const {
    const bool slash = !m_basePath.endsWith(QLatin1Char('/'));
    QString joined(m_basePath.size() + (slash ? 1 : 0) + static_cast<int>(path.size()),
            Qt::Uninitialized);
    QChar* pOut = joined.data();
    std::memcpy(pOut, m_basePath.constData(), m_basePath.size() * sizeof(QChar));
    pOut += m_basePath.size();
    if (slash) {
        *pOut++ = QLatin1Char('/');
    }
    std::memcpy(pOut, path.data(), path.size() * sizeof(QChar));
    return joined;
}

PlaylistEntryResolver::Answer PlaylistEntryResolver::fileExists(
        Listing* pListing, QStringView name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return Answer::No;
    }
    Listing& listing = *pListing;
    // A folder asked about once is not worth listing.
    if (listing.state == Listing::State::Unlisted && ++listing.lookups >= 2) {
        list(&listing);
    }
    switch (listing.state) {
    case Listing::State::Listed:
        if (isListed(&listing, name)) {
            return Answer::Yes;
        }
        // The file system may find the name without regard to case.
        break;
    case Listing::State::Missing:
        return Answer::No;
    case Listing::State::Unlisted:
    case Listing::State::Unreadable:
        break;
    }
    return Answer::AskFileSystem;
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
            insertName(&listing, pEntry->d_name, static_cast<int>(std::strlen(pEntry->d_name)));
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
    for (const QString& entry : entries) {
        const QByteArray name = QFile::encodeName(entry);
        insertName(&listing, name.constData(), name.size());
    }
#endif
    listing.state = Listing::State::Listed;
}

bool PlaylistEntryResolver::isListed(const Listing* pListing, QStringView name) const {
    if (m_slots.empty()) {
        return false;
    }
    char shortName[kShortName];
    const char* pBytes = shortName;
    int length = static_cast<int>(name.size());
    QByteArray encoded;
    bool ascii = m_utf8Names && length <= kShortName;
    for (int i = 0; ascii && i < length; ++i) {
        const ushort c = name[i].unicode();
        ascii = c < 0x80;
        shortName[i] = static_cast<char>(c);
    }
    if (!ascii) {
        encoded = QFile::encodeName(name.toString());
        pBytes = encoded.constData();
        length = encoded.size();
    }
    const quint32 hash = hashBytes(pBytes, length, pListing);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].pListing; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.hash == hash && slot.pListing == pListing && slot.length == length &&
                std::memcmp(m_names.constData() + slot.offset, pBytes, length) == 0) {
            return true;
        }
    }
    return false;
}

void PlaylistEntryResolver::insertName(const Listing* pListing, const char* pName, int length) {
    // At most half full, so that a probe ends soon.
    if (2 * (m_slotsUsed + 1) > static_cast<int>(m_slots.size())) {
        std::vector<Slot> grown(std::max<size_t>(1024, 2 * m_slots.size()));
        const size_t mask = grown.size() - 1;
        for (const Slot& slot : m_slots) {
            if (slot.pListing) {
                size_t i = slot.hash & mask;
                while (grown[i].pListing) {
                    i = (i + 1) & mask;
                }
                grown[i] = slot;
            }
        }
        m_slots.swap(grown);
    }
    Slot slot;
    slot.pListing = pListing;
    slot.hash = hashBytes(pName, length, pListing);
    slot.offset = m_names.size();
    slot.length = length;
    m_names.append(pName, length);
    const size_t mask = m_slots.size() - 1;
    size_t i = slot.hash & mask;
    while (m_slots[i].pListing) {
        i = (i + 1) & mask;
    }
    m_slots[i] = slot;
    ++m_slotsUsed;
}
