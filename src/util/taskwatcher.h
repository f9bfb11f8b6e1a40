#pragma once

#include <QObject>
#include <atomic>

// Counts outstanding background tasks and announces when the last one is
// done. watchTask and taskDone may be called from any thread;
// allTasksDone() is emitted in the thread of the last finishing task.
class TaskWatcher : public QObject {
    Q_OBJECT
  public:
    explicit TaskWatcher(QObject* pParent = nullptr);
    ~TaskWatcher() override;

    // Once per task, before it starts.
    void watchTask();
    // Once per task, when it is done.
    void taskDone();

  signals:
    void allTasksDone();

  private:
    std::atomic<int> m_activeTasks;
};
