#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "preferences/dialog/analyzerplugin.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "track/keyutils.h"
#include "ui_dlgprefkeydlg.h"

class ControlProxy;
class QLineEdit;

// The key detection page: the key detector and how the analyzer uses it,
// kept in the page and written to the "[Key]" and "[Vamp]" settings on
// Apply, and the key notation of the whole program, which takes effect at
// once. In the custom notation the user names every key; the names are
// stored on Apply. GUI thread.
class DlgPrefKey : public DlgPreferencePage, public Ui::DlgPrefKeyDlg {
    Q_OBJECT
  public:
    // A key detector the page offers.
    using Plugin = AnalyzerPlugin;

    DlgPrefKey(QWidget* pParent, UserSettingsPointer pConfig);
    ~DlgPrefKey() override;

    // The name field of a key; null for INVALID.
    QLineEdit* keyNameField(KeyUtils::ChromaticKey key) const {
        return m_keyLineEdits.value(key, nullptr);
    }

  public slots:
    void slotApply() override;
    // Shows the pending choices and the notation in use.
    void slotUpdate() override;
    void slotResetToDefaults() override;

  public:
    // Forgets the pending choices and custom names.
    void slotCancel() override;

  private slots:
    void pluginSelected(int i);
    void analyzerEnabled(int i);
    void fastAnalysisEnabled(int i);
    void reanalyzeEnabled(int i);
    void setNotation(KeyUtils::KeyNotation notation);
    void setNotationOpenKey(bool);
    void setNotationLancelot(bool);
    void setNotationTraditional(bool);
    void setNotationCustom(bool);

  private:
    void loadSettings();
    KeyUtils::KeyNotation currentNotation() const;

    UserSettingsPointer m_pConfig;
    QList<Plugin> m_availablePlugins;
    QString m_selectedAnalyzerId;
    bool m_bAnalyzerEnabled;
    bool m_bFastAnalysisEnabled;
    bool m_bReanalyzeEnabled;
    QMap<KeyUtils::ChromaticKey, QLineEdit*> m_keyLineEdits;
    ControlProxy* m_pKeyNotation;
    // The notation last chosen here, shown while no key-notation control
    // exists.
    KeyUtils::KeyNotation m_notation;
};
