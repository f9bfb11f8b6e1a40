#pragma once

#include <QList>
#include <QString>

#include "preferences/dialog/analyzerplugin.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgprefbeatsdlg.h"

// The beat detection page: the beat tracker and how the analyzer uses it.
// Choices are kept in the page and written to the "[BPM]" and "[Vamp]"
// settings the beat analyzer reads on Apply; Cancel forgets them. GUI
// thread.
class DlgPrefBeats : public DlgPreferencePage, public Ui::DlgPrefBeatsDlg {
    Q_OBJECT
  public:
    // A beat tracker the page offers.
    using Plugin = AnalyzerPlugin;

    DlgPrefBeats(QWidget* pParent, UserSettingsPointer pConfig);
    ~DlgPrefBeats() override;

  public slots:
    void slotApply() override;
    // Shows the pending choices.
    void slotUpdate() override;
    void slotResetToDefaults() override;

  public:
    // Forgets the pending choices: the page shows what is stored.
    void slotCancel() override;

  private slots:
    void pluginSelected(int i);
    void analyzerEnabled(int i);
    void fixedtempoEnabled(int i);
    void offsetEnabled(int i);
    void fastAnalysisEnabled(int i);
    void minBpmRangeChanged(int value);
    void maxBpmRangeChanged(int value);
    void slotReanalyzeChanged(int value);

  private:
    void loadSettings();
    void setDefaults();

    UserSettingsPointer m_pConfig;
    QList<Plugin> m_availablePlugins;
    QString m_selectedAnalyzerId;
    bool m_banalyzerEnabled;
    bool m_bfixedtempoEnabled;
    bool m_boffsetEnabled;
    bool m_FastAnalysisEnabled;
    bool m_bReanalyze;
    int m_minBpm;
    int m_maxBpm;
};
