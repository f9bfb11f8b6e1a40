/*
 * Tests the developer tools dialog through its widgets: the table of controls with its search and
 * dump, the log view and the statistics. Each test first prepares what the dialog reads, such as
 * controls or a log file in the settings directory, and then calls open(). The dialog refreshes on
 * a timer, so tests poll for content they expect and wait a fixed time where nothing should
 * change. The fixture deletes the dialog at the end, so a test that disposes of it earlier must
 * set the pointer to null.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextStream>
#include <memory>

#include "control/control.h"
#include "control/controlobject.h"
#include "dialog/dlgdevelopertools.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/screenshot.h"
#include "util/statsmanager.h"

namespace {

class DlgDeveloperToolsTest : public TarvoTest {
  protected:
    ~DlgDeveloperToolsTest() override {
        delete m_pDialog;
    }

    // The default mode replaces the file's content; QIODevice::Append adds to it. The file is
    // closed when the function returns, so the text is on disk before the dialog looks for it.
    void writeLog(const QString& text, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
        QFile log(logPath());
        ASSERT_TRUE(log.open(mode | QIODevice::Text));
        log.write(text.toUtf8());
    }
    QString logPath() const {
        return QDir(config()->getSettingsPath()).filePath(QStringLiteral("tarvo.log"));
    }

    // Whatever the dialog should find at its start has to exist before this call. It waits for the
    // window to be exposed so that the later clicks and key presses reach visible widgets.
    void open() {
        m_pDialog = new DlgDeveloperTools(nullptr, config());
        m_pDialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDialog));
    }

    // The keys of the table's rows among the given ones, in any order.
    QSet<QString> visibleAmong(const QStringList& keys) const {
        // Reads the model behind the view, where rows removed by the search are absent. Group and
        // item are joined as in "[Channel1],rate", and other controls that happen to exist are
        // skipped, so they cannot disturb the comparison.
        QSet<QString> visible;
        const QAbstractItemModel* pModel = m_pDialog->controlsTable->model();
        for (int row = 0; row < pModel->rowCount(); ++row) {
            const QString key = pModel->index(row, ControlModel::CONTROL_COLUMN_GROUP).data().toString() +
                    QLatin1Char(',') +
                    pModel->index(row, ControlModel::CONTROL_COLUMN_ITEM).data().toString();
            if (keys.contains(key)) {
                visible.insert(key);
            }
        }
        return visible;
    }

    // The view's text once the dialog's refresh has run at least once.
    void waitForRefresh() {
        // A fixed wait for tests that expect no change, where there is no condition to poll for.
        QTest::qWait(650);
    }

    DlgDeveloperTools* m_pDialog = nullptr;
};

TEST_F(DlgDeveloperToolsTest, AControlWithAnAliasHasASecondRowNamingIt) {
    ControlObject control(ConfigKey(QStringLiteral("[Test]"), QStringLiteral("original")));
    control.setName(QStringLiteral("Original"));
    control.setDescription(QStringLiteral("The original control"));
    // The first key is the additional name, the second the existing control it leads to.
    ControlDoublePrivate::insertAlias(ConfigKey(QStringLiteral("[Old]"), QStringLiteral("former")),
            ConfigKey(QStringLiteral("[Test]"), QStringLiteral("original")));
    open();

    const QAbstractItemModel* pModel = m_pDialog->controlsTable->model();
    QMap<QString, QStringList> rows;
    for (int row = 0; row < pModel->rowCount(); ++row) {
        const QString group = pModel->index(row, ControlModel::CONTROL_COLUMN_GROUP).data().toString();
        if (group == QLatin1String("[Test]") || group == QLatin1String("[Old]")) {
            // The map's key is group and item without a comma, such as "[Test]original"; its value
            // is the title followed by the description.
            rows.insert(group + pModel->index(row, ControlModel::CONTROL_COLUMN_ITEM).data().toString(),
                    {pModel->index(row, ControlModel::CONTROL_COLUMN_TITLE).data().toString(),
                            pModel->index(row, ControlModel::CONTROL_COLUMN_DESCRIPTION)
                                    .data()
                                    .toString()});
        }
    }
    ASSERT_EQ(2, rows.size());
    EXPECT_EQ(QStringList({"Original", "The original control"}), rows.value("[Test]original"));
    EXPECT_EQ(QStringList({"Original", "Alias for [Test]original"}), rows.value("[Old]former"));
    // Only group, item, value and parameter show.
    EXPECT_FALSE(m_pDialog->controlsTable->isColumnHidden(ControlModel::CONTROL_COLUMN_VALUE));
    EXPECT_TRUE(m_pDialog->controlsTable->isColumnHidden(ControlModel::CONTROL_COLUMN_TITLE));
    EXPECT_TRUE(m_pDialog->controlsTable->isColumnHidden(ControlModel::CONTROL_COLUMN_DESCRIPTION));
    EXPECT_TRUE(m_pDialog->controlsTable->isColumnHidden(ControlModel::CONTROL_COLUMN_FILTER));
}

TEST_F(DlgDeveloperToolsTest, SearchMatchesTheTextLiterallyInAnyCase) {
    const QStringList keys = {"[Master],crossfader", "[Channel1],CrossfaderOrientation",
            "[Channel1],rate", "[.*],odd", "[Sampler1],play"};
    std::vector<std::unique_ptr<ControlObject>> controls;
    for (const QString& key : keys) {
        // Each key has exactly one comma, so the split gives the group and the item.
        const QStringList parts = key.split(QLatin1Char(','));
        controls.push_back(std::make_unique<ControlObject>(ConfigKey(parts[0], parts[1])));
    }
    open();

    const struct {
        QString search;
        QSet<QString> visible;
    } cases[] = {
            {"crossfader", {"[Master],crossfader", "[Channel1],CrossfaderOrientation"}},
            {"CROSSFADER", {"[Master],crossfader", "[Channel1],CrossfaderOrientation"}},
            // A pattern's characters are only characters.
            {"[.*", {"[.*],odd"}},
            {".*", {"[.*],odd"}},
            // The group and the item are searched together, comma between.
            {"1],r", {"[Channel1],rate"}},
            {"nothing like it", {}},
            {"", QSet<QString>(keys.begin(), keys.end())},
    };
    for (const auto& c : cases) {
        // Emits the search box's signal directly, so no typing is involved. Each search replaces
        // the one before. "1],r" finds "[Channel1],rate" but not
        // "[Channel1],CrossfaderOrientation", where a C follows the comma.
        emit m_pDialog->controlSearch->search(c.search);
        EXPECT_EQ(c.visible, visibleAmong(keys)) << c.search.toStdString();
    }
}

TEST_F(DlgDeveloperToolsTest, DumpWritesEveryControlAsALine) {
    ControlObject crossfader(ConfigKey(QStringLiteral("[Master]"), QStringLiteral("crossfader")));
    crossfader.set(0.5);
    ControlObject rate(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("rate")));
    rate.set(-0.123456789);
    open();
    QTest::mouseClick(m_pDialog->controlDump, Qt::LeftButton);

    const QStringList dumps = QDir(config()->getSettingsPath())
                                      .entryList({QStringLiteral("co_dump_*.csv")}, QDir::Files);
    // The settings directory starts without dumps, so one click must leave exactly one file, whose
    // name carries the date and time.
    ASSERT_EQ(1, dumps.size());
    EXPECT_TRUE(QRegExp(QStringLiteral("co_dump_\\d{4}-\\d\\d-\\d\\d_\\d\\dh\\d\\dm\\d\\ds\\.csv"))
                        .exactMatch(dumps.first()))
            << dumps.first().toStdString();
    QFile dump(QDir(config()->getSettingsPath()).filePath(dumps.first()));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly | QIODevice::Text));
    // Empty parts are dropped so that the line break at the end of the file does not count as
    // another line in the comparison below.
    const QStringList lines = QString::fromLocal8Bit(dump.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("[Master],crossfader,0.5")));
    // Six significant digits.
    EXPECT_TRUE(lines.contains(QStringLiteral("[Channel1],rate,-0.123457")));
    QList<QSharedPointer<ControlDoublePrivate>> all;
    ControlDoublePrivate::getControls(&all);
    // Controls are counted after the dump was written, so the test must not create or destroy any
    // in between.
    EXPECT_EQ(all.size(), lines.size());
}

TEST_F(DlgDeveloperToolsTest, LogSearchWalksTheMatchesThenStartsOver) {
    writeLog(QStringLiteral("alpha one\nbeta\nalpha two\n"));
    open();
    m_pDialog->toolTabWidget->setCurrentWidget(m_pDialog->logTab);
    // The log text arrives with a refresh, and a search before that would look through an empty
    // view.
    ASSERT_TRUE(QTest::qWaitFor([this]() {
        return m_pDialog->logTextView->toPlainText().contains(QStringLiteral("alpha two"));
    }));
    m_pDialog->logSearch->setText(QStringLiteral("alpha"));

    // Each call presses the button once and returns a copy of the cursor, so an earlier result
    // stays as it was when the next search moves on.
    const auto search = [this]() {
        QTest::mouseClick(m_pDialog->logSearchButton, Qt::LeftButton);
        return m_pDialog->logTextView->textCursor();
    };
    const QTextCursor first = search();
    ASSERT_TRUE(first.hasSelection());
    EXPECT_EQ(QStringLiteral("alpha"), first.selectedText());
    EXPECT_EQ(0, first.selectionStart());
    const QTextCursor second = search();
    ASSERT_TRUE(second.hasSelection());
    // The text before the second match has 15 characters: ten for "alpha one" and five for "beta",
    // line breaks included.
    EXPECT_EQ(QStringLiteral("alpha one\nbeta\n").size(), second.selectionStart());
    // After the last match one search finds nothing ...
    EXPECT_FALSE(search().hasSelection());
    // ... and the next starts at the top; Return in the box searches once
    // (the dialog's buttons are no default button that Return would press).
    int clicks = 0, returns = 0;
    // The two counters tell the ways of searching apart. One returnPressed and no click mean that
    // Return started a single search; a button press on top would have moved on to the second
    // match.
    QObject::connect(m_pDialog->logSearchButton, &QPushButton::clicked, [&clicks]() { ++clicks; });
    QObject::connect(m_pDialog->logSearch, &QLineEdit::returnPressed, [&returns]() { ++returns; });
    QTest::keyClick(m_pDialog->logSearch, Qt::Key_Return);
    EXPECT_EQ(0, clicks);
    EXPECT_EQ(1, returns);
    EXPECT_EQ(0, m_pDialog->logTextView->textCursor().selectionStart());
    EXPECT_TRUE(m_pDialog->logTextView->textCursor().hasSelection());
}

TEST_F(DlgDeveloperToolsTest, TheLogCatchesUpWhenItsTabIsShown) {
    writeLog(QStringLiteral("first line\n"));
    open();
    m_pDialog->toolTabWidget->setCurrentWidget(m_pDialog->logTab);
    ASSERT_TRUE(QTest::qWaitFor([this]() {
        return m_pDialog->logTextView->toPlainText() == QLatin1String("first line");
    }));

    m_pDialog->toolTabWidget->setCurrentWidget(m_pDialog->controlsTab);
    writeLog(QStringLiteral("second line\nthird line\n"), QIODevice::Append);
    // Waits past a refresh while another tab is in front; the view must still hold the old text,
    // as the log is read when its tab is shown.
    waitForRefresh();
    EXPECT_EQ(QStringLiteral("first line"), m_pDialog->logTextView->toPlainText());

    m_pDialog->toolTabWidget->setCurrentWidget(m_pDialog->logTab);
    ASSERT_TRUE(QTest::qWaitFor([this]() {
        return m_pDialog->logTextView->toPlainText().contains(QStringLiteral("third"));
    }));
    // The appended lines follow the first without a blank line between them and without an empty
    // one at the end.
    EXPECT_EQ(QStringLiteral("first line\nsecond line\nthird line"),
            m_pDialog->logTextView->toPlainText());
    // Nothing new, nothing added.
    waitForRefresh();
    // Each line is one block of the document, so reading the file again from the start or adding
    // an empty line would raise the count above three.
    EXPECT_EQ(3, m_pDialog->logTextView->document()->blockCount());
    saveScreenshot(m_pDialog->grab().toImage(), QStringLiteral("DlgDeveloperTools-log"));
}

TEST_F(DlgDeveloperToolsTest, WithoutALogFileTheTabStaysEmptyAndItIsLogged) {
    QFile::remove(logPath());
    // Has to exist before open(), as the message is logged while the dialog is being opened.
    MessageCapture messages;
    open();
    EXPECT_EQ(1, messages.count(QStringLiteral("ERROR: Could not open log file:")));
    m_pDialog->toolTabWidget->setCurrentWidget(m_pDialog->logTab);
    waitForRefresh();
    EXPECT_TRUE(m_pDialog->logTextView->toPlainText().isEmpty());
}

TEST_F(DlgDeveloperToolsTest, TheStatsTabShowsTheManagersStatistics) {
    // The manager must exist before the statistic is tracked and before the dialog asks for it.
    ASSERT_NE(nullptr, StatsManager::createInstance());
    Stat::track(QStringLiteral("devtools test"), Stat::COUNTER, Stat::COUNT, 1.0);
    open();
    m_pDialog->toolTabWidget->setCurrentWidget(m_pDialog->statsTab);
    // Everything known so far comes once the dialog asked for it.
    const bool shown = QTest::qWaitFor([this]() {
        const QAbstractItemModel* pModel = m_pDialog->statsTable->model();
        for (int row = 0; row < pModel->rowCount(); ++row) {
            if (pModel->index(row, StatModel::STATMODEL_COLUMN_NAME).data().toString() ==
                    QLatin1String("devtools test")) {
                return true;
            }
        }
        return false;
    });
    delete m_pDialog;
    m_pDialog = nullptr;
    StatsManager::destroy();
    EXPECT_TRUE(shown);
}

TEST_F(DlgDeveloperToolsTest, ClosingDeletesTheDialog) {
    open();
    // Becomes null when the dialog is destroyed. The fixture's plain pointer would not notice, so
    // it is cleared by hand below to avoid a second delete.
    QPointer<DlgDeveloperTools> pDialog(m_pDialog);
    m_pDialog->close();
    m_pDialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&pDialog]() {
        // Deferred deletions are sent explicitly at each poll, so the test does not depend on the
        // event loop level at which close() scheduled them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return pDialog.isNull();
    }));
}

} // anonymous namespace
