/*
 * Builds the credits and licence window in one pass through the constructor. The compiled-in
 * resources are registered first, then the form is set up and its version label, licence view and
 * credits are filled. The credits are one HTML text, made by putting each name list through
 * joinNames() and a shared section template. versionText() is a static function of its arguments
 * alone, so it can be called without a dialog.
 */
#include "dialog/dlgabout.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <mutex>

#include "util/logger.h"
#include "util/versioninfo.h"

// Q_INIT_RESOURCE declares the resource's initialiser in the enclosing
// scope, so it must be used outside any namespace. The resource object sits
// in a static library; nothing else would pull it into the program.
static void initAboutResources() {
    Q_INIT_RESOURCE(about);
}

namespace {

const tarvo::Logger kLogger("DlgAbout");

const char* const kDevelopers[] = {
        "The Tarvo engine team",
        "The Tarvo library team",
        "The Tarvo interface team",
        "The Tarvo controller team",
};

const char* const kRecentContributors[] = {
        "The Tarvo test and review team",
        "Everyone who reported a fault in this release",
};

const char* const kPastDevelopers[] = {
        "The builders of the first Tarvo engine",
};

const char* const kPastContributors[] = {
        "Everyone who tested the early Tarvo builds",
};

// The projects this program is built on.
const char* const kSpecialThanks[] = {
        "The Qt Project",
        "SQLite",
        "PortAudio",
        "PortMidi",
        "hidapi",
        "libsndfile",
        "Xiph.Org (FLAC, Ogg Vorbis, Opus)",
        "libmad and libid3tag",
        "LAME",
        "TagLib",
        "libebur128",
        "Chromaprint",
        "FFTW",
        "Rubber Band",
        "SoundTouch",
        "The Vamp plug-in SDK",
        "libshout",
        "Protocol Buffers",
        "GoogleTest and Google Benchmark",
};

// Taking the array by reference keeps its length N, so a list can grow without a separate count.
// The names go into HTML unescaped: a "<" or "&" in one would be read as markup.
template<std::size_t N>
QString joinNames(const char* const (&names)[N]) {
    QStringList list;
    for (const char* pName : names) {
        list.append(QString::fromUtf8(pName));
    }
    return list.join(QStringLiteral("<br>"));
}

} // namespace

DlgAbout::DlgAbout(QWidget* pParent)
        : QDialog(pParent) {
    static std::once_flag s_resourcesOnce;
    // Must come before the licence is opened below, since a ":/" path is found only once its
    // resource is registered. The flag is shared by all dialogs, so later ones skip the step.
    std::call_once(s_resourcesOnce, initAboutResources);

    setupUi(this);
    // The dialog must be created with new, because closing it deletes it.
    setAttribute(Qt::WA_DeleteOnClose);

    version_label->setText(versionText(
            VersionInfo::version(), VersionInfo::branchName(), VersionInfo::buildDetails()));

    QFile licenseFile(QStringLiteral(":/LICENSE"));
    if (licenseFile.open(QIODevice::ReadOnly)) {
        // The text is laid out in fixed-width columns.
        QFont fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The hint steers the font matching towards a typewriter face where no family called
        // "monospace" is installed.
        fixedFont.setStyleHint(QFont::TypeWriter);
        fixedFont.setFamily(QStringLiteral("monospace"));
        licenseText->setFont(fixedFont);
        licenseText->setPlainText(QString::fromUtf8(licenseFile.readAll()));
    } else {
        kLogger.warning() << "LICENSE file not found";
    }

    const QString sectionTemplate =
            QStringLiteral("<p align=\"center\"><b>%1</b></p><p align=\"center\">%2</p>");
    QString credits;
    // The two-argument arg() fills %1 and %2 in a single pass, so a "%2" inside the title would
    // not be replaced by the names.
    credits += sectionTemplate.arg(tr("Tarvo %1 Development Team").arg(VersionInfo::version()),
            joinNames(kDevelopers));
    credits += sectionTemplate.arg(tr("With contributions from:"), joinNames(kRecentContributors));
    credits += sectionTemplate.arg(tr("Past Developers"), joinNames(kPastDevelopers));
    credits += sectionTemplate.arg(tr("Past Contributors"), joinNames(kPastContributors));
    credits += sectionTemplate.arg(tr("And special thanks to:"), joinNames(kSpecialThanks));
    textBrowser->setHtml(credits);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// static
QString DlgAbout::versionText(
        const QString& version, const QString& branch, const QString& buildDetails) {
    // Version "1.2", branch "main" and details "57" give "1.2 (build main r57)". With an empty
    // branch the result is "1.2 (build r57)", and with both empty just "1.2", without brackets.
    QStringList parts{version};
    if (!branch.isEmpty() || !buildDetails.isEmpty()) {
        QStringList build{QStringLiteral("build")};
        if (!branch.isEmpty()) {
            build.append(branch);
        }
        if (!buildDetails.isEmpty()) {
            build.append(QStringLiteral("r%1").arg(buildDetails));
        }
        parts.append(QStringLiteral("(%1)").arg(build.join(QChar(' '))));
    }
    return parts.join(QChar(' '));
}
