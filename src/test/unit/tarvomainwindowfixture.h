#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <memory>

#include "control/controlobject.h"
#include "engine/enginemaster.h"
#include "mixer/basetrackplayer.h"
#include "mixer/playermanager.h"
#include "skin/imgloader.h"
#include "skin/wimagestore.h"
#include "skin/wskincolor.h"
#include "tarvomainwindow.h"
#include "test/tarvotest.h"
#include "test/unit/fakeportaudiobackend.h"
#include "track/track.h"
#include "util/cmdlineargs.h"
#include "widget/wpixmapstore.h"

// Stands in for the desktop: records every file request, box and page,
// and answers with what the test set.
class RecordingShellDialogs : public ShellDialogs {
  public:
    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };
    struct FileRequest {
        QString caption;
        QString directory;
        QString filter;
    };

    QString getOpenFileName(QWidget*,
            const QString& caption,
            const QString& directory,
            const QString& filter) override {
        m_fileRequests.append(FileRequest{caption, directory, filter});
        return m_file;
    }
    QMessageBox::StandardButton showMessage(QWidget*,
            QMessageBox::Icon icon,
            const QString& title,
            const QString& text,
            QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton) override {
        m_boxes.append(Box{icon, title, text, buttons, defaultButton});
        return m_answer;
    }
    bool openUrl(const QUrl& url) override {
        m_urls.append(url.toString());
        return true;
    }

    // The answers.
    QString m_file;  // null: nothing chosen
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    // The record.
    QList<FileRequest> m_fileRequests;
    QList<Box> m_boxes;
    QStringList m_urls;
};

// The main window on a sound system without devices, no controllers, the
// library in the test's settings folder and the desktop recorded; the popup settings in a
// configuration folder of their own. Each test makes its window.
class TarvoMainWindowFixture : public TarvoTest {
  protected:
    TarvoMainWindowFixture() {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_popupConfig.path());
    }
    ~TarvoMainWindowFixture() override {
        m_pWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        if (m_ownResources) {
            CommandLineArgs::instance().parse({QStringLiteral("tarvo")});
        }
        // The skin's colour scheme filters every picture loaded after it,
        // process-wide: later tests load plain pictures.
        const QSharedPointer<ImgSource> pPlain(new ImgLoader());
        WPixmapStore::setLoader(pPlain);
        WImageStore::setLoader(pPlain);
        WSkinColor::setLoader(pPlain);
    }

    TarvoMainWindow* makeWindow() {
        TarvoMainWindow::Seams seams;
        seams.pSoundBackend = &m_backend;
        seams.pDialogs = &m_dialogs;
        seams.controllerEnumerators = [] { return QList<ControllerEnumerator*>(); };
        m_pWindow = std::make_unique<TarvoMainWindow>(config(), seams);
        // The tests ask for the popup themselves.
        m_pWindow->popupTimer()->stop();
        return m_pWindow.get();
    }

    // Skins of their own in a resource folder of their own: each a plain
    // group of a fixed size.
    void useOwnSkins(const QList<QPair<QString, QSize>>& skins) {
        m_ownResources = true;
        CommandLineArgs::instance().parse(
                {QStringLiteral("tarvo"), QStringLiteral("--resourcePath"), m_resources.path()});
        // The settings find their resources as they are made.
        saveAndReloadSettings();
        for (const auto& skin : skins) {
            const QString dir = m_resources.filePath(QStringLiteral("skins/") + skin.first);
            ASSERT_TRUE(QDir().mkpath(dir));
            QFile file(QDir(dir).filePath(QStringLiteral("skin.xml")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            const QString size = QStringLiteral("%1,%2").arg(skin.second.width()).arg(
                    skin.second.height());
            file.write(QStringLiteral("<skin><Layout>horizontal</Layout>"
                                      "<MinimumSize>%1</MinimumSize>"
                                      "<MaximumSize>%1</MaximumSize></skin>")
                               .arg(size)
                               .toUtf8());
        }
    }

    void selectSkin(const QString& name) {
        config()->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ResizableSkin")),
                ConfigValue(name));
    }

    // Runs the engine, which wakes the readers, and the event loop until
    // the player and its engine hold a track of that location.
    bool waitForTrack(const QString& group, const QString& location) {
        BaseTrackPlayer* pPlayer = m_pWindow->playerManager()->getPlayer(group);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            const TrackPointer pTrack = pPlayer->getLoadedTrack();
            // The deck's engine has it too once it knows its length.
            if (pTrack && pTrack->getLocation() == location &&
                    ControlObject::get(ConfigKey(group, QStringLiteral("track_samples"))) > 0.0) {
                return true;
            }
            m_pWindow->engineMaster()->process(1024);
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return false;
    }

    QString popupIni() const {
        return QDir(m_popupConfig.path()).filePath(QStringLiteral("korlinLab/SundraTarvo.ini"));
    }

    QTemporaryDir m_popupConfig;
    QTemporaryDir m_resources;
    bool m_ownResources = false;
    FakePortAudioBackend m_backend;
    RecordingShellDialogs m_dialogs;
    std::unique_ptr<TarvoMainWindow> m_pWindow;
};
