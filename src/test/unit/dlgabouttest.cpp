/*
 * Checks the About dialog: how its version text is composed, what the credits and licence tabs
 * hold, and that closing it frees it. The dialogs are built on a hidden parent window and
 * inspected through their widgets. The licence text comes from a compiled-in resource that is
 * registered for the whole process, so the test that takes it away has to put it back for later
 * ones.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include "dialog/dlgabout.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/screenshot.h"
#include "util/versioninfo.h"

// The resource macros declare their functions in the enclosing scope.
static void removeAboutResources() {
    // Unregisters the compiled-in files, so that opening the licence fails as if it were not
    // there.
    Q_CLEANUP_RESOURCE(about);
}

static void restoreAboutResources() {
    Q_INIT_RESOURCE(about);
}

namespace {

class DlgAboutTest : public TarvoTest {
  protected:
    static void deleteClosedDialogs() {
        // No event loop runs in these tests, so a posted deletion would stay pending. Naming this
        // event type with a null receiver delivers it for all objects at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Parent of the dialogs. Those on the stack end with the test body, before this member, so the
    // window never deletes them itself.
    QWidget m_window;
};

TEST_F(DlgAboutTest, VersionText) {
    struct Case {
        const char* branch;
        const char* buildDetails;
        const char* expected;
    };
    // The brackets appear only if there is a branch or a build number, and only the number gets
    // the "r": "stable" and "4711" give "(build stable r4711)", with no stray space when one of
    // them is empty.
    const Case cases[] = {
            {"", "", "2.0.1"},
            {"", "4711", "2.0.1 (build r4711)"},
            {"stable", "", "2.0.1 (build stable)"},
            {"stable", "4711", "2.0.1 (build stable r4711)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(QString::fromLatin1(c.expected),
                DlgAbout::versionText(QStringLiteral("2.0.1"),
                        QString::fromLatin1(c.branch),
                        QString::fromLatin1(c.buildDetails)));
    }
}

TEST_F(DlgAboutTest, LabelShowsTheBareVersion) {
    // The label is the bare version only in a build without branch and details; any other build
    // would add a suffix and make the comparison below meaningless.
    ASSERT_TRUE(VersionInfo::branchName().isEmpty());
    ASSERT_TRUE(VersionInfo::buildDetails().isEmpty());
    DlgAbout dialog(&m_window);
    EXPECT_EQ(VersionInfo::version(), dialog.version_label->text());
    EXPECT_EQ(QStringLiteral("About Tarvo"), dialog.windowTitle());
}

// Each section is a bold centred heading, then a centred paragraph with one
// name per line.
TEST_F(DlgAboutTest, CreditsHoldTheFiveSectionsInOrder) {
    DlgAbout dialog(&m_window);
    const QStringList headings{
            QStringLiteral("Tarvo %1 Development Team").arg(VersionInfo::version()),
            QStringLiteral("With contributions from:"),
            QStringLiteral("Past Developers"),
            QStringLiteral("Past Contributors"),
            QStringLiteral("And special thanks to:"),
    };
    QStringList foundHeadings;
    QList<int> namesPerSection;
    const QTextDocument* pDocument = dialog.textBrowser->document();
    // Walks the paragraphs in order: a bold one opens a new section with a count of 0, and one
    // that is not bold adds its lines to the section opened last.
    for (QTextBlock block = pDocument->begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty()) {
            continue;
        }
        SCOPED_TRACE(block.text().toStdString());
        // The mask drops the vertical alignment bits, which may be set as well.
        EXPECT_EQ(Qt::AlignHCenter, block.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
        // Bold may be set on the block's own character format or only on its first piece of text,
        // so either counts.
        const bool bold = block.charFormat().fontWeight() >= QFont::Bold ||
                block.begin().fragment().charFormat().fontWeight() >= QFont::Bold;
        if (bold) {
            foundHeadings.append(block.text());
            namesPerSection.append(0);
        } else {
            // A paragraph before the first heading has no section to be counted in, and last()
            // must not be called on an empty list.
            ASSERT_FALSE(namesPerSection.isEmpty());
            // "<br>" is a line separator inside the paragraph.
            namesPerSection.last() += block.text().split(QChar::LineSeparator).size();
        }
    }
    EXPECT_EQ(headings, foundHeadings);
    ASSERT_EQ(5, namesPerSection.size());
    for (int names : namesPerSection) {
        EXPECT_GE(names, 1);
    }
    // The projects this program builds on, one per line.
    EXPECT_GT(namesPerSection.last(), 10);
}

TEST_F(DlgAboutTest, LicenseTabShowsTheGpl) {
    DlgAbout dialog(&m_window);
    const QString text = dialog.licenseText->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("GNU GENERAL PUBLIC LICENSE")));
    // Tells this licence text from other versions of the GPL, which share the title.
    EXPECT_TRUE(text.contains(QStringLiteral("Version 2, June 1991")));
    EXPECT_TRUE(dialog.licenseText->isReadOnly());
}

TEST_F(DlgAboutTest, MissingLicenseLeavesTheTabEmpty) {
    // The first dialog registers the resource; take it away afterwards.
    { DlgAbout first(&m_window); }
    removeAboutResources();
    // Puts the resource back when the test's scope ends. It is declared before the capture and the
    // dialog, so it is destroyed after both.
    struct Restore {
        ~Restore() {
            restoreAboutResources();
        }
    } restore;

    // Has to exist before the dialog, whose constructor logs the message.
    const MessageCapture capture;
    DlgAbout dialog(&m_window);
    EXPECT_EQ(1, capture.count(QStringLiteral("LICENSE file not found")));
    EXPECT_TRUE(dialog.licenseText->toPlainText().isEmpty());
    // A missing licence must not keep the credits and the version from being filled in.
    EXPECT_FALSE(dialog.textBrowser->toPlainText().isEmpty());
    EXPECT_EQ(VersionInfo::version(), dialog.version_label->text());
}

TEST_F(DlgAboutTest, ClosedDialogsAreDeleted) {
    // OK, the window's close and Escape each end one dialog.
    const QList<std::function<void(DlgAbout*)>> closers{
            [](DlgAbout* pDialog) {
                pDialog->buttonBox->button(QDialogButtonBox::Ok)->click();
            },
            [](DlgAbout* pDialog) { pDialog->close(); },
            [](DlgAbout* pDialog) { pDialog->reject(); },
    };
    for (int i = 0; i < closers.size(); ++i) {
        SCOPED_TRACE(i);
        // On the heap, because closing the dialog deletes it. The QPointer becomes null when that
        // happens, so the check below never touches a dead object.
        QPointer<DlgAbout> pDialog = new DlgAbout(&m_window);
        pDialog->show();
        closers.at(i)(pDialog);
        deleteClosedDialogs();
        EXPECT_TRUE(pDialog.isNull());
    }
    EXPECT_TRUE(m_window.findChildren<DlgAbout*>().isEmpty());
}

TEST_F(DlgAboutTest, Screenshot) {
    DlgAbout dialog(&m_window);
    // This dialog is on the stack, so it must not be deleted by being closed.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    QCoreApplication::processEvents();
    saveScreenshot(dialog.grab().toImage(), QStringLiteral("dlgabout-credits"));
    dialog.tabs->setCurrentWidget(dialog.licenseTab);
    // Lets the tab change take effect before the window is grabbed again.
    QCoreApplication::processEvents();
    const QImage license = dialog.grab().toImage();
    ASSERT_FALSE(license.isNull());
    saveScreenshot(license, QStringLiteral("dlgabout-license"));
}

} // namespace
