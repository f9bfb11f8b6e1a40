#pragma once

#include <QSize>
#include <QString>

#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgprefinterfacedlg.h"

class SkinLoader;

// The interface page: the skin with its colour scheme and preview, the
// tool tips, the scale factor, the screen saver, full screen at start and
// the language. Choices are pending until Apply, which stores them and,
// when the skin, its scheme or the scale changed, asks for the view to be
// rebuilt. GUI thread.
class DlgPrefInterface : public DlgPreferencePage, public Ui::DlgPrefInterfaceDlg {
    Q_OBJECT
  public:
    // The skin loader must outlive the page.
    DlgPrefInterface(QWidget* pParent, UserSettingsPointer pConfig, SkinLoader* pSkinLoader);
    ~DlgPrefInterface() override;

    // Whether a skin fits a screen of the given size: by the first
    // "<MinimumSize>w, h<" line of the file, else (the file cannot be read
    // or has no such line) by the size the skin's name ends with, such as
    // "Name1280x800"; a name without digits always fits.
    static bool skinFitsScreen(
            const QString& skinXmlPath, const QString& skinName, const QSize& screen);

    // Tool tips: 0 off, 1 everywhere, 2 in the library only.
    int tooltipMode() const {
        return m_tooltipMode;
    }
    double scaleFactor() const {
        return m_dScaleFactor;
    }
    bool rebootNeeded() const {
        return m_bRebootTarvoView;
    }

  signals:
    // Apply changed what the skin's widgets are built from: the main window
    // must rebuild its view (connect to its rebootTarvoView()).
    void rebootTarvoView();

  public slots:
    void slotUpdate() override;
    void slotApply() override;
    void slotResetToDefaults() override;

    void slotSetTooltips();
    void slotSetSkin(int);
    void slotSetScheme(int);
    void slotUpdateSchemes();
    void slotSetScaleFactor(double newValue);
    void slotSetScaleFactorAuto(bool checked);

  private:
    bool checkSkinResolution(const QString& skin) const;
    void fillSkins();
    void fillLocales();
    void selectSkin(const QString& skin);
    void showTooltipMode(int mode);
    void showScaleFactor(double factor, bool automatic);

    const UserSettingsPointer m_pConfig;
    SkinLoader* const m_pSkinLoader;

    QString m_skin;
    QString m_skinOnUpdate;
    QString m_colorScheme;
    int m_tooltipMode;
    double m_dScaleFactor;
    bool m_bScaleFactorAuto;
    bool m_bRebootTarvoView;
};
