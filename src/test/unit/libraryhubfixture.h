#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "control/controlobject.h"
#include "library/library.h"
#include "test/unit/filelibrary.h"
#include "test/unit/plainimageloaders.h"

// A library hub on a database file, so that the scanner's own connection
// sees the same library.
class LibraryHubFixture : public ::testing::Test, private PlainImageLoaders {
  protected:
    LibraryHubFixture()
            : m_numDecks(ConfigKey(QStringLiteral("[Master]"), QStringLiteral("num_decks"))),
              m_numSamplers(
                      ConfigKey(QStringLiteral("[Master]"), QStringLiteral("num_samplers"))),
              m_numPreviewDecks(ConfigKey(
                      QStringLiteral("[Master]"), QStringLiteral("num_preview_decks"))) {
        m_numDecks.set(2);
        m_numSamplers.set(1);
        m_numPreviewDecks.set(1);
        m_pLibrary = std::make_unique<Library>(
                nullptr, config(), dbConnectionPool(), collection());
    }

    ~LibraryHubFixture() override {
        m_pLibrary.reset();
    }

    UserSettingsPointer config() const {
        return m_files.config();
    }
    TrackCollection* collection() {
        return m_files.collection();
    }
    DbConnectionPoolPtr dbConnectionPool() const {
        return m_files.pool();
    }
    QSqlDatabase dbConnection() const {
        return m_files.database();
    }

    static void setControl(const QString& item, double value) {
        ControlObject::set(ConfigKey(QStringLiteral("[Library]"), item), value);
    }

    QString playlistDirectory() {
        return config()->getValueString(
                ConfigKey(QStringLiteral("[Playlist]"), QStringLiteral("Directory")));
    }

    FileLibrary m_files;
    ControlObject m_numDecks;
    ControlObject m_numSamplers;
    ControlObject m_numPreviewDecks;
    std::unique_ptr<Library> m_pLibrary;
};

// Answers the modal dialogs a test opens: each text dialog with the next
// answer (a null answer cancels it), each message box with OK, keeping
// the boxes' titles and texts.
class DialogAnswerer {
  public:
    explicit DialogAnswerer(QStringList answers = QStringList())
            : m_answers(std::move(answers)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(5);
    }

    void setAnswers(QStringList answers) {
        m_answers = std::move(answers);
    }

    QStringList m_boxes;
    // The text each text dialog proposed when it opened.
    QStringList m_defaults;
    int m_questions = 0;

  private:
    void answer() {
        QWidget* pModal = QApplication::activeModalWidget();
        if (auto* pInput = qobject_cast<QInputDialog*>(pModal)) {
            ++m_questions;
            m_defaults.append(pInput->textValue());
            const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
            if (answer.isNull()) {
                pInput->reject();
            } else {
                pInput->setTextValue(answer);
                pInput->accept();
            }
        } else if (auto* pFiles = qobject_cast<QFileDialog*>(pModal)) {
            // The next answer names the files ("a" "b" for several), the
            // one after it the filter to select (empty: keep the filter).
            ++m_questions;
            const QString files = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
            const QString filter = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
            if (files.isNull()) {
                pFiles->reject();
                return;
            }
            if (!filter.isEmpty()) {
                pFiles->selectNameFilter(filter);
            }
            // Typed into the name field: a selection the dialog's folder
            // model makes while it loads cannot take its place.
            if (auto* pNameEdit = pFiles->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                pNameEdit->setText(files);
            } else {
                pFiles->selectFile(files);
            }
            QMetaObject::invokeMethod(pFiles, "accept");
        } else if (auto* pBox = qobject_cast<QMessageBox*>(pModal)) {
            m_boxes.append(pBox->windowTitle() + QStringLiteral(": ") + pBox->text());
            pBox->accept();
        }
    }

    QStringList m_answers;
    QTimer m_timer;
};
