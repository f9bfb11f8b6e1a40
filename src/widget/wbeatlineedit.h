#pragma once

#include <QLineEdit>

// The text field of the beat spin box; scales a pixel-sized font by the
// skin's scale factor.
class WBeatLineEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit WBeatLineEdit(QWidget* pParent = nullptr);

    void setScaleFactor(double scaleFactor) {
        m_scaleFactor = scaleFactor;
    }

  protected:
    bool event(QEvent* pEvent) override;

  private:
    double m_scaleFactor;
};
