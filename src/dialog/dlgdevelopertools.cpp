/*
 * Shows controls, log and statistics in a tabbed window that refreshes itself by a timer. The
 * constructor takes a snapshot of the controls, subscribes to the statistics and opens the log
 * file, which stays open so that each read goes on where the last one stopped. Each timer tick
 * then serves the tab in front and leaves the others alone. The searches and the dump run on
 * request; the dump fetches the controls anew instead of using the table's rows.
 */
#include "dialog/dlgdevelopertools.h"

#include <QDateTime>
#include <QDir>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimerEvent>

#include "control/control.h"
#include "util/logger.h"
#include "util/ownerfiles.h"
#include "util/statsmanager.h"

namespace {

const tarvo::Logger kLogger("DlgDeveloperTools");

constexpr int kRefreshMillis = 500;

} // anonymous namespace

DlgDeveloperTools::DlgDeveloperTools(QWidget* pParent, UserSettingsPointer pConfig)
        : QDialog(pParent),
          m_pConfig(pConfig) {
    setupUi(this);

    // One row per control, and one more under the alias a control has.
    QList<QSharedPointer<ControlDoublePrivate>> controls;
    ControlDoublePrivate::getControls(&controls);
    const QHash<ConfigKey, ConfigKey> aliases = ControlDoublePrivate::getControlAliases();
    for (const QSharedPointer<ControlDoublePrivate>& pControl : qAsConst(controls)) {
        const ConfigKey& key = pControl->getKey();
        m_controlModel.addControl(key, pControl->name(), pControl->description());
        // value() returns a default-constructed key for a control without an alias, which the next
        // test filters out.
        const ConfigKey alias = aliases.value(key);
        if (!alias.isEmpty()) {
            m_controlModel.addControl(alias,
                    pControl->name(),
                    QStringLiteral("Alias for ") + key.group + key.item);
        }
    }
    m_controlProxyModel.setSourceModel(&m_controlModel);
    m_controlProxyModel.setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Hiding a column affects the view alone, so the search still matches the text of the filter
    // column hidden below.
    m_controlProxyModel.setFilterKeyColumn(ControlModel::CONTROL_COLUMN_FILTER);
    controlsTable->setModel(&m_controlProxyModel);
    controlsTable->hideColumn(ControlModel::CONTROL_COLUMN_TITLE);
    controlsTable->hideColumn(ControlModel::CONTROL_COLUMN_DESCRIPTION);
    controlsTable->hideColumn(ControlModel::CONTROL_COLUMN_FILTER);

    StatsManager* pStats = StatsManager::instance();
    if (pStats) {
        // Connected before the request, so that the statistics it sends out reach the model.
        connect(pStats, &StatsManager::statUpdated, &m_statModel, &StatModel::statUpdated);
        pStats->requestEmitAllStats();
    }
    m_statProxyModel.setSourceModel(&m_statModel);
    statsTable->setModel(&m_statProxyModel);

    m_logFile.setFileName(QDir(m_pConfig->getSettingsPath()).filePath(QStringLiteral("tarvo.log")));
    // A failure here is not fatal: the log tab stays empty, as readNewLogLines() returns at once
    // while the file is not open.
    if (!m_logFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        kLogger.warning() << "ERROR: Could not open log file:" << m_logFile.fileName();
    }

    connect(controlSearch, &WSearchLineEdit::search, this, &DlgDeveloperTools::slotControlSearch);
    connect(controlDump, &QPushButton::clicked, this, &DlgDeveloperTools::slotControlDump);
    connect(logSearch, &QLineEdit::returnPressed, this, &DlgDeveloperTools::slotLogSearch);
    connect(logSearchButton, &QPushButton::clicked, this, &DlgDeveloperTools::slotLogSearch);

    // The view's cursor while it is empty: the first search starts at the
    // top, however many lines arrive before it.
    m_logCursor = QTextCursor();

    m_refreshTimerId = startTimer(kRefreshMillis, Qt::CoarseTimer);
    setAttribute(Qt::WA_DeleteOnClose);
}

DlgDeveloperTools::~DlgDeveloperTools() = default;

void DlgDeveloperTools::timerEvent(QTimerEvent* pEvent) {
    // Timers other than the refresh timer belong to the base class and must be passed on.
    if (pEvent->timerId() != m_refreshTimerId) {
        QDialog::timerEvent(pEvent);
        return;
    }
    // The timer keeps running while the window is hidden; such ticks do no work.
    if (!isVisible()) {
        return;
    }
    QWidget* pCurrent = toolTabWidget->currentWidget();
    if (pCurrent == logTab) {
        readNewLogLines();
    } else if (pCurrent == controlsTab) {
        // The value and parameter columns read the controls when painted.
        controlsTable->viewport()->update();
    } else if (pCurrent == statsTab) {
        // Asks for an existing manager, so that a refresh does not create one.
        StatsManager* pStats = StatsManager::instanceIfCreated();
        if (pStats) {
            pStats->wake();
        }
    }
}

void DlgDeveloperTools::readNewLogLines() {
    if (!m_logFile.isOpen()) {
        return;
    }
    // Lines still held in the logger's buffer would otherwise be missing from this read.
    Logging::flushLogFile();
    QString text;
    // Reads from the current file position to the end. After a stretch without the log tab in
    // front, one tick picks up all that was written meanwhile.
    while (!m_logFile.atEnd()) {
        const QByteArray line = m_logFile.readLine();
        // Up to the first zero byte.
        text += QString::fromUtf8(line.constData());
    }
    // Appending an empty text would add a blank paragraph at every idle tick.
    if (text.isEmpty()) {
        return;
    }
    // The new paragraph stands for the last line's end.
    if (text.endsWith(QLatin1Char('\n'))) {
        // "a\nb\n" becomes "a\nb" and is shown as two paragraphs; with the last line end kept, an
        // empty third one would follow.
        text.chop(1);
    }
    // appendPlainText keeps a view that was at its end at the end.
    logTextView->appendPlainText(text);
}

void DlgDeveloperTools::slotControlSearch(QString search) {
    // The text is matched literally, so characters such as "[" or "*" have no special meaning in a
    // search.
    m_controlProxyModel.setFilterFixedString(search);
}

void DlgDeveloperTools::slotLogSearch() {
    QTextDocument* pDocument = logTextView->document();
    // A null cursor starts at the top; a selection is searched past.
    m_logCursor = pDocument->find(logSearch->text(), m_logCursor);
    if (m_logCursor.isNull()) {
        // Nothing further: no selection, and the next search starts over.
        QTextCursor top(pDocument);
        // Putting the cursor at the top also scrolls the view there and clears the previous match.
        // m_logCursor itself stays null.
        logTextView->setTextCursor(top);
        return;
    }
    logTextView->setTextCursor(m_logCursor);
}

void DlgDeveloperTools::slotControlDump() {
    // The quoted letters in the format are literal: 14:07:09 becomes "14h07m09s", which avoids
    // colons, as some file systems refuse them in names. Two dumps within the same second get the
    // same path.
    const QString path = m_pConfig->getSettingsPath() + QStringLiteral("/co_dump_") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh'h'mm'm'ss's'")) +
            QStringLiteral(".csv");
    QFile dumpFile(path);
    if (!tarvo::openOwnerOnly(&dumpFile, QIODevice::WriteOnly | QIODevice::Text)) {
        kLogger.warning() << "open" << path << "failed";
        return;
    }
    QList<QSharedPointer<ControlDoublePrivate>> controls;
    ControlDoublePrivate::getControls(&controls);
    for (const QSharedPointer<ControlDoublePrivate>& pControl : qAsConst(controls)) {
        if (!pControl) {
            continue;
        }
        const ConfigKey& key = pControl->getKey();
        // Six significant digits: 0.123456789 is written as 0.123457 and 1234567 as 1.23457e+06.
        // QString::number() uses a decimal point in every locale, so a value cannot add a comma to
        // the row.
        const QString line = key.group + QLatin1Char(',') + key.item + QLatin1Char(',') +
                QString::number(pControl->get(), 'g', 6) + QLatin1Char('\n');
        dumpFile.write(line.toLocal8Bit());
    }
    dumpFile.close();
}
