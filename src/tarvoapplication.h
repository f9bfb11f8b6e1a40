#pragma once

#include <QApplication>

class CommandLineArgs;

// The Qt application object of every program of the build: one per run,
// created by main and deleted after everything else of Qt's.
class TarvoApplication : public QApplication {
    Q_OBJECT
  public:
    // Before the object is made: without a display the program runs on
    // Qt's offscreen platform.
    static void selectPlatform();

    // argc must outlive the object: the Qt base keeps a reference to it.
    TarvoApplication(int& argc, char** argv);
    ~TarvoApplication() override;

    // What every program does once the object exists and its command line
    // is parsed: the build's plug-ins folder on Qt's library path, the log
    // in the settings folder, the sound-source providers, numbers parsed
    // in the C locale. The log ends with the object.
    void startUp(const CommandLineArgs& args);

#if defined(__SANITIZE_THREAD__)
    bool notify(QObject* pReceiver, QEvent* pEvent) override;
#endif

  private:
    void registerMetaTypes();

    bool m_logging = false;
};
