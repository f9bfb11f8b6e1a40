#pragma once

#include <QHash>
#include <QList>
#include <QMenu>
#include <QSignalMapper>
#include <QString>

#include "preferences/configkey.h"

// The menu of every control a controller may be bound to, in submenus by
// category, and the catalogue of their human-readable titles and
// descriptions. Built completely in the constructor from the player and
// effect counts of that moment; never changes afterwards. GUI thread.
class ControlPickerMenu : public QMenu {
    Q_OBJECT
  public:
    explicit ControlPickerMenu(QWidget* parent);
    ~ControlPickerMenu() override;

    // Logs every known key at debug level.
    bool controlExists(ConfigKey key) const;
    // Empty for a key that the menu does not offer.
    QString descriptionForConfigKey(ConfigKey key) const;
    QString controlTitleForConfigKey(ConfigKey key) const;
    // The key of every entry in the order recorded; a control offered in
    // two submenus stands here twice.
    const QList<ConfigKey>& controlsAvailable() const {
        return m_controlsAvailable;
    }

  signals:
    void controlPicked(ConfigKey control);

  private slots:
    void controlChosen(int controlIndex);

  private:
    friend class ControlPickerMenuTest;

    QMenu* addSubmenu(QString title, QMenu* parent = nullptr);
    void recordControl(ConfigKey key, QString title, QString description);
    // An action in the menu, mapped to the index of the key recorded next.
    void addMappedAction(QMenu* pMenu, const QString& text);

    void addControl(QString group,
            QString item,
            QString title,
            QString description,
            QMenu* menu,
            bool addReset = false);
    void addPlayerControl(QString item,
            QString title,
            QString description,
            QMenu* menu,
            bool deckControls,
            bool samplerControls,
            bool previewDeckControls,
            bool addReset = false);
    void addDeckAndSamplerAndPreviewDeckControl(QString item,
            QString title,
            QString description,
            QMenu* menu,
            bool addReset = false);
    void addDeckAndSamplerControl(QString item,
            QString title,
            QString description,
            QMenu* menu,
            bool addReset = false);
    void addDeckControl(QString item,
            QString title,
            QString description,
            QMenu* menu,
            bool addReset = false);
    void addMicrophoneAndAuxControl(QString item,
            QString title,
            QString description,
            QMenu* menu,
            bool microphoneControls,
            bool auxControls,
            bool addReset = false);
    void addPrefixedControl(QString group,
            QString item,
            QString title,
            QString description,
            QString prefix,
            QMenu* menu,
            bool addReset = false);

    // The categories of the menu, in menu order (controlpickermenutable.cpp).
    void addMixerControls();
    void addTransportControls();
    void addBpmControls();
    void addSyncControls();
    void addSpeedControls();
    // Returns the deck count read for the categories that follow.
    int addEqualizerControls();
    void addVinylControlControls();
    void addCueControls();
    void addHotcueControls();
    void addLoopingControls();
    void addBeatLoopingControls();
    void addBeatJumpControls();
    void addLibraryControls();
    void addEffectControls(int numDecks);
    void addEffectUnitControls(QMenu* pRackMenu, int rackNumber, int unitNumber);
    void addMicrophoneAndAuxiliaryControls();
    void addAutoDjControls();
    void addUserInterfaceControls(int numDecks);

    QString m_masterOutputStr;
    QString m_headphoneOutputStr;
    QString m_deckStr;
    QString m_previewdeckStr;
    QString m_samplerStr;
    QString m_resetStr;
    QString m_microphoneStr;
    QString m_auxStr;
    QString m_effectRackStr;
    QString m_effectUnitStr;
    QString m_effectStr;
    QString m_parameterStr;
    QString m_libraryStr;
    QSignalMapper m_actionMapper;
    QList<ConfigKey> m_controlsAvailable;
    QHash<ConfigKey, QString> m_descriptionsByKey;
    QHash<ConfigKey, QString> m_titlesByKey;
};
