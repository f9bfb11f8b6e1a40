#pragma once

#include <QApplication>

// The Qt application object of the test programs: one per run, created by
// main before the first test and deleted after the last.
class TarvoApplication : public QApplication {
    Q_OBJECT
  public:
    // argc must outlive the object: the Qt base keeps a reference to it.
    TarvoApplication(int& argc, char** argv);
    ~TarvoApplication() override;

#if defined(__SANITIZE_THREAD__)
    bool notify(QObject* pReceiver, QEvent* pEvent) override;
#endif

  private:
    void registerMetaTypes();
};
