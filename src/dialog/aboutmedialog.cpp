/*
 * Fills a small dialog with the product's links and the licence text. The public constructor
 * delegates to the protected one with the path of the built-in licence, so both take the same
 * route: set up the form, fill the label, connect OK, load the text.
 */
#include "dialog/aboutmedialog.h"

#include <QFile>
#include <QPushButton>

#include "util/projectlinks.h"
#include "util/versioninfo.h"

AboutMeDialog::AboutMeDialog(QWidget* pParent)
        : AboutMeDialog(pParent, QStringLiteral(":/gplv2.txt")) {
}

AboutMeDialog::AboutMeDialog(QWidget* pParent, const QString& licencePath)
        : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          m_licencePath(licencePath) {
    m_ui.setupUi(this);
    m_ui.label->setText(tr("%1 is free software under the GNU General Public License, "
                           "version 2.\nHome page: %2\nSource code: %3")
                                .arg(VersionInfo::applicationTitle(),
                                        QString::fromLatin1(TARVO_WEBSITE_URL),
                                        QString::fromLatin1(tarvo::links::kSourceDownload)));
    connect(m_ui.buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
            &QDialog::close);
    // Needs both the form and m_licencePath, which are set by now.
    ShowLicense();
}

void AboutMeDialog::ShowLicense() {
    QFile file(m_licencePath);
    if (file.open(QIODevice::ReadOnly)) {
        m_ui.textBrowser->setPlainText(QString::fromUtf8(file.readAll()));
        return;
    }
    // An unreadable file still leaves the user a way to the licence: the text names the place
    // where a copy can be found.
    m_ui.textBrowser->setPlainText(tr("Error! File could not be read.") +
            QStringLiteral("\n\n\t\t") + tr("Go to: ") +
            QString::fromLatin1(tarvo::links::kLicenceCopy));
}
