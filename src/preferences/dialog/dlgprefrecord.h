#pragma once

#include <QList>

#include "encoder/encoder.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "ui_dlgprefrecorddlg.h"
#include "preferences/usersettings.h"

class QAbstractButton;
class QButtonGroup;
class QRadioButton;

// The recording page: the recording format with its encoder settings, the
// recordings directory, where long recordings are split and whether a cue
// file goes with them. Nothing is written before Apply. GUI thread.
class DlgPrefRecord : public DlgPreferencePage, public Ui::DlgPrefRecordDlg {
    Q_OBJECT
  public:
    DlgPrefRecord(QWidget* pParent, UserSettingsPointer pConfig);
    ~DlgPrefRecord() override;

  signals:
    void apply(const QString&);

  public slots:
    void slotApply() override;
    void slotUpdate() override;
    void slotResetToDefaults() override;

    void slotBrowseRecordingsDir();
    void slotFormatChanged();
    void slotSliderQuality();
    void slotSliderCompression();
    void slotGroupChanged();

  public:
    // Nothing was written: shows the settings again.
    void slotCancel() override;

  private:
    void setupEncoderUI();
    void updateTextQuality();
    void updateTextCompression();
    void selectFormat(const Encoder::Format& format);

    UserSettingsPointer m_pConfig;
    Encoder::Format m_selFormat;
    QList<QRadioButton*> m_formatButtons;
    QButtonGroup* m_pFormatGroup;
    QList<QAbstractButton*> m_optionWidgets;
    QButtonGroup* m_pOptionsGroup;
};
