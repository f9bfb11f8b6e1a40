#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class ControlObject;
class QEvent;
class QWidget;

// The application-wide filter through which skin widgets report clicks to
// the controller learning wizard. The skin parser installs it on its
// widgets and registers the control behind each mouse button; while
// listening, a click on such a widget emits controlClicked with that
// control and is kept from the widget, so that picking a control does not
// change it. GUI thread.
class ControllerLearningEventFilter : public QObject {
    Q_OBJECT
  public:
    explicit ControllerLearningEventFilter(QObject* pParent = nullptr);

    // button: 1 the left button, 2 the right button, any other value no
    // button (a plain connection, which the left button drives when the
    // widget has no left one). A later call for the same widget and button
    // replaces the earlier one.
    void registerWidgetClick(QWidget* pWidget, int button, ControlObject* pControl, int emitOption);

    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

    bool isListening() const {
        return m_listening;
    }

  signals:
    void controlClicked(ControlObject* pControl);

  public slots:
    void startListening();
    void stopListening();

  private:
    struct Click {
        QPointer<ControlObject> pControl;
        int emitOption = 0;
    };
    struct ClickInfo {
        Click left;
        Click right;
        Click plain;
    };

    QHash<QObject*, ClickInfo> m_widgetControlInfo;
    bool m_listening = false;
};
