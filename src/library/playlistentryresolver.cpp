/*
 * Answers whether the path of a playlist entry, or the same path below the base folder, is an
 * existing file. resolve() goes through find(), which splits the path, gets the folder's record
 * from entryFolder() and asks fileExists(); that one counts look-ups and lists the folder at the
 * second. Listed names sit in a hash table that isListed() searches. prepare() may run first: it
 * counts the look-ups to come and has the folders listed in parallel, by the same threshold.
 */
#include "library/playlistentryresolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cstring>

#include "util/parallelwork.h"

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#endif

namespace {

// Threads of the global pool that help list folders.
constexpr int kListingHelpers = 7;

// Names up to this length are looked up without a conversion of their own.
constexpr int kShortName = 256;

// Used by ViewHash for the folder keys, over UTF-16 units; the names in a listing are hashed as
// bytes by hashBytes().
constexpr quint32 kFnvOffset = 2166136261u;
constexpr quint32 kFnvPrime = 16777619u;

// Eight bytes at a time.
quint32 hashBytes(const char* pBytes, int length) {
    constexpr quint64 kMultiplier = 0xff51afd7ed558ccdULL;
    // The length goes into the start value because the last bytes are padded with zeros below;
    // without it, names differing only in trailing zero bytes would hash alike.
    quint64 hash = 0x9e3779b97f4a7c15ULL ^ static_cast<quint64>(length);
    quint64 word;
    for (; length >= 8; pBytes += 8, length -= 8) {
        // memcpy reads the word at any alignment. The value depends on the byte order of the
        // machine, which is fine as long as hashes stay within the process.
        std::memcpy(&word, pBytes, 8);
        hash = (hash ^ word) * kMultiplier;
        // A multiplication carries only upwards, so the high bits are folded down; the table index
        // is taken from the low ones.
        hash ^= hash >> 32;
    }
    word = 0;
    // Between 0 and 7 bytes are left: a name of 11 bytes takes one round above and leaves 3 here.
    std::memcpy(&word, pBytes, length);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
    return static_cast<quint32>(hash ^ (hash >> 32));
}

// As QFileInfo::isFile: a regular file, or a link to one.
bool isFile(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status;
    // stat() follows links, so a link counts by its target and a dangling one fails.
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

bool PlaylistEntryResolver::ViewEqual::operator()(
        QStringView left, QStringView right) const noexcept {
    // Compares the exact code units, without regard to case rules or equivalent forms; two
    // spellings of a folder get separate records.
    return left.size() == right.size() &&
            std::memcmp(left.data(), right.data(), left.size() * sizeof(QChar)) == 0;
}

// 106 is the registered MIB number of UTF-8. The codec pointer is tested first, as there may be no
// locale codec.
PlaylistEntryResolver::PlaylistEntryResolver(const QString& basePath)
        : m_basePath(basePath),
          m_utf8Names(QTextCodec::codecForLocale() &&
                  QTextCodec::codecForLocale()->mibEnum() == 106) {
}

PlaylistEntryResolver::~PlaylistEntryResolver() = default;

QString PlaylistEntryResolver::resolve(const QString& path) {
    switch (find(path)) {
    case Found::AsNamed:
        // The string overload can hand back its argument, sharing the characters; the view
        // overload has to copy them.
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

bool PlaylistEntryResolver::split(QStringView path, QStringView* pFolder, QStringView* pName) {
    // The file system cannot name a zero character (a "file:" URL may hold
    // one); QFileInfo refuses such a name too.
    if (path.isEmpty() || path.front() == QLatin1Char(':')) {
        return false;
    }
    // Without a slash this stays -1, so the folder is empty and the name is the whole path.
    // "a/b.mp3" gives "a/" and "b.mp3"; "a/" gives an empty name, which isPlainName() refuses.
    qsizetype slash = -1;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const ushort c = path[i].unicode();
        if (c == '/') {
            slash = i;
        } else if (c == 0) {
            return false;
        }
    }
    *pFolder = path.left(slash + 1);
    *pName = path.mid(slash + 1);
    return true;
}

bool PlaylistEntryResolver::isPlainName(QStringView name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

void PlaylistEntryResolver::prepare(const QVector<QString>& paths) {
    // First the folders as named, then, for the entries not found in
    // those, the same folders below the base path.
    std::vector<EntryFolder*> folders(static_cast<size_t>(paths.size()), nullptr);
    std::vector<Listing*> listings;
    for (int i = 0; i < paths.size(); ++i) {
        QStringView folder;
        QStringView name;
        if (!split(paths[i], &folder, &name) || !isPlainName(name)) {
            continue;
        }
        EntryFolder& entry = entryFolder(folder);
        // The vector runs parallel to paths; a null marks an entry that was skipped, for the
        // second pass.
        folders[static_cast<size_t>(i)] = &entry;
        // Only the first count adds the listing, so it occurs once in the list and no two threads
        // fill the same one.
        if (entry.asNamed.expected++ == 0) {
            listings.push_back(&entry.asNamed);
        }
    }
    listForeseen(listings);
    if (m_basePath.isEmpty()) {
        return;
    }
    listings.clear();
    for (int i = 0; i < paths.size(); ++i) {
        EntryFolder* pEntry = folders[static_cast<size_t>(i)];
        if (!pEntry || isAbsolute(paths[i])) {
            continue;
        }
        const Listing& asNamed = pEntry->asNamed;
        // Only a finished listing can show that the first look-up will succeed. If the folder was
        // not listed, the look-up below the base path is counted although it may turn out not to
        // be needed.
        if (asNamed.state == Listing::State::Listed &&
                isListed(&asNamed, QStringView(paths[i]).mid(pEntry->folder.size()))) {
            continue;
        }
        if (pEntry->belowBase.expected++ == 0) {
            listings.push_back(&pEntry->belowBase);
        }
    }
    listForeseen(listings);
}

void PlaylistEntryResolver::listForeseen(const std::vector<Listing*>& listings) {
    std::vector<Listing*> toList;
    for (Listing* pListing : listings) {
        // As fileExists() decides: a folder asked about twice is listed.
        if (pListing->state == Listing::State::Unlisted &&
                pListing->lookups + pListing->expected >= 2) {
            // With no earlier look-ups, three expected ones list the folder and a single one does
            // not; one made earlier plus one expected reaches the threshold too.
            toList.push_back(pListing);
        }
        // Reset for listings that are not read as well, since prepare() takes a count of 0 to mean
        // that the listing is not in its list yet.
        pListing->expected = 0;
    }
    if (toList.empty()) {
        return;
    }
    // Each listing is its own, so folders are read in parallel.
    tarvo::forEachInParallel(toList.size(), kListingHelpers,
            [&toList](std::size_t i) { list(toList[i]); });
}

PlaylistEntryResolver::Found PlaylistEntryResolver::find(QStringView path) {
    QStringView folderPath;
    QStringView name;
    if (!split(path, &folderPath, &name)) {
        // A Qt resource, which QFileInfo finds as well.
        return !path.isEmpty() && path.front() == QLatin1Char(':') &&
                        QFileInfo(path.toString()).isFile()
                ? Found::AsNamed
                : Found::None;
    }
    EntryFolder& folder = entryFolder(folderPath);
    const Answer asNamed = fileExists(&folder.asNamed, name);
    // The path as named wins over the one below the base. A missing folder answers No, which goes
    // on to the base path without a file-system call.
    if (asNamed == Answer::Yes ||
            (asNamed == Answer::AskFileSystem && isFile(path.toString()))) {
        return Found::AsNamed;
    }
    // As QDir(basePath).filePath(path), which gives the path itself here.
    if (isAbsolute(path) || m_basePath.isEmpty()) {
        return Found::None;
    }
    const Answer inBase = fileExists(&folder.belowBase, name);
    if (inBase == Answer::Yes || (inBase == Answer::AskFileSystem && isFile(belowBase(path)))) {
        return Found::BelowBase;
    }
    return Found::None;
}

PlaylistEntryResolver::EntryFolder& PlaylistEntryResolver::entryFolder(QStringView folder) {
    const auto found = m_folders.find(folder);
    if (found != m_folders.end()) {
        return *found->second;
    }
    // Each record has its own allocation, so its address holds when the vector grows; the map, its
    // keys and the pointers in prepare() rely on that.
    m_entryFolders.push_back(std::make_unique<EntryFolder>());
    EntryFolder& entry = *m_entryFolders.back();
    entry.folder = folder.toString();
    entry.asNamed.path = entry.folder;
    // For an absolute folder, or without a base path, belowBase.path stays empty; find() and
    // prepare() both stop before they use that listing.
    if (!m_basePath.isEmpty() && !isAbsolute(entry.folder)) {
        entry.belowBase.path = belowBase(entry.folder);
    }
    // The key views the record's own string. The argument's characters belong to the caller and
    // may be gone by the next look-up.
    m_folders.emplace(QStringView(entry.folder), &entry);
    return entry;
}

// The base path must not be empty, which the callers ensure: "" and "a.mp3" would join to
// "/a.mp3". Base "/m" and path "a/b" need 2 + 1 + 3 = 6 characters; with base "/m/" no slash is
// added.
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
    // Returns before the look-up is counted, in line with prepare(), which skips such names too.
    if (!isPlainName(name)) {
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

// Fills one listing and touches no other state, so that several can run at once. Each path through
// it leaves a state other than Unlisted, hence a folder is tried only once.
void PlaylistEntryResolver::list(Listing* pListing) {
    Listing& listing = *pListing;
    // An empty folder path means the current directory, but opendir() does not accept an empty
    // name.
    const QString folder = listing.path.isEmpty() ? QStringLiteral(".") : listing.path;
    int count = 0;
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
        // The entry type of a link says nothing about its target, and some file systems report no
        // type; only these cases pay for a further call.
        if (pEntry->d_type == DT_LNK || pEntry->d_type == DT_UNKNOWN) {
            struct stat status;
            // Looks the name up relative to the open folder, and with flags 0 it follows links.
            regular = fstatat(dirfd(pDir), pEntry->d_name, &status, 0) == 0 &&
                    S_ISREG(status.st_mode);
        }
        if (regular) {
            // The extra byte is the closing zero, which the loop over the names needs to find
            // where each ends.
            listing.names.append(pEntry->d_name, static_cast<int>(std::strlen(pEntry->d_name)) + 1);
            ++count;
        }
    }
    closedir(pDir);
#else
    const QDir dir(folder);
    if (!dir.exists()) {
        // Not Missing, so the names are still asked of the file system one by one.
        listing.state = Listing::State::Unreadable;
        return;
    }
    const QStringList entries =
            dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& entry : entries) {
        const QByteArray name = QFile::encodeName(entry);
        listing.names.append(name.constData(), name.size() + 1);
        ++count;
    }
#endif
    // An empty folder comes here as well and gets 16 empty slots; isListed() needs a table that is
    // not empty.
    listing.state = Listing::State::Listed;
    // At most half full, so that a probe ends soon.
    size_t size = 16;
    // The size stays a power of two, so that "& mask" works as a remainder. Eight names fit in 16
    // slots; nine make it 32.
    while (size < 2 * static_cast<size_t>(count)) {
        size *= 2;
    }
    listing.table.assign(size, Slot());
    const size_t mask = size - 1;
    const char* const pNames = listing.names.constData();
    for (int offset = 0; offset < listing.names.size();) {
        const int length = static_cast<int>(std::strlen(pNames + offset));
        Slot slot;
        slot.hash = hashBytes(pNames + offset, length);
        slot.offset = static_cast<quint32>(offset);
        slot.end = static_cast<quint32>(offset + length);
        size_t i = slot.hash & mask;
        // End 0 can mark a free slot because a name has at least one byte: "a.mp3" at offset 0
        // ends at 5, and the next name starts at 6. A taken slot sends the name to the next one,
        // wrapping at the end.
        while (listing.table[i].end != 0) {
            i = (i + 1) & mask;
        }
        listing.table[i] = slot;
        offset += length + 1;
    }
}

// Call only for a listing in state Listed, as the others have no table to probe.
bool PlaylistEntryResolver::isListed(const Listing* pListing, QStringView name) const {
    char shortName[kShortName];
    const char* pBytes = shortName;
    int length = static_cast<int>(name.size());
    QByteArray encoded;
    bool ascii = m_utf8Names && length <= kShortName;
    for (int i = 0; ascii && i < length; ++i) {
        const ushort c = name[i].unicode();
        // The first character beyond ASCII ends the loop; what shortName holds by then is dropped
        // and the whole name is encoded below.
        ascii = c < 0x80;
        shortName[i] = static_cast<char>(c);
    }
    // Also taken for names above kShortName and for locales other than UTF-8. The bytes must equal
    // those stored by list(), or the hash would not match.
    if (!ascii) {
        encoded = QFile::encodeName(name.toString());
        pBytes = encoded.constData();
        length = encoded.size();
    }
    const quint32 hash = hashBytes(pBytes, length);
    const std::vector<Slot>& table = pListing->table;
    const size_t mask = table.size() - 1;
    // Follows the same steps as the insertion, so a free slot proves the name absent. The loop
    // ends because at least half of the slots are free.
    for (size_t i = hash & mask; table[i].end != 0; i = (i + 1) & mask) {
        const Slot& slot = table[i];
        // Hash and length rule out nearly all other names cheaply; the bytes decide, since
        // different names can share a hash.
        if (slot.hash == hash && slot.end - slot.offset == static_cast<quint32>(length) &&
                std::memcmp(pListing->names.constData() + slot.offset, pBytes, length) == 0) {
            return true;
        }
    }
    return false;
}
