#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

class ConstControllerPresetVisitor;
class ControllerPresetVisitor;

// The in-memory form of one preset file: its header texts and the script
// files the script engine loads for it. Plain value with copy semantics;
// one thread at a time.
class ControllerPreset {
  public:
    struct ScriptFileInfo {
        // As written in the preset file; looked up in the preset folders.
        QString name;
        // The script object whose functions the engine calls; empty for
        // the common script.
        QString functionPrefix;
        // Only the common script that every loaded preset gets; never
        // written back to a file.
        bool builtin = false;
    };

    ControllerPreset() = default;
    ControllerPreset(const ControllerPreset&) = default;
    ControllerPreset& operator=(const ControllerPreset&) = default;
    virtual ~ControllerPreset() = default;

    virtual void accept(ConstControllerPresetVisitor* pVisitor) const = 0;
    virtual void accept(ControllerPresetVisitor* pVisitor) = 0;
    // Whether the preset has tables that the mapping interface can edit.
    virtual bool isMappable() const = 0;

    // Appends one entry; duplicates are kept.
    void addScriptFile(const QString& name, const QString& functionPrefix, bool builtin = false);
    void clearScriptFiles() {
        m_scripts.clear();
    }
    QList<ScriptFileInfo> scriptFiles() const {
        return m_scripts;
    }

    // Whether a script file name from a preset stays inside the folder it
    // is looked up in: not absolute and without a ".." component. An empty
    // name counts as inside (it names no file).
    static bool isScriptFileNameInsidePresetFolder(const QString& name);

    QString deviceId() const {
        return m_deviceId;
    }
    void setDeviceId(const QString& deviceId) {
        m_deviceId = deviceId;
    }
    QString filePath() const {
        return m_filePath;
    }
    void setFilePath(const QString& filePath) {
        m_filePath = filePath;
    }
    QString name() const {
        return m_name;
    }
    void setName(const QString& name) {
        m_name = name;
    }
    QString author() const {
        return m_author;
    }
    void setAuthor(const QString& author) {
        m_author = author;
    }
    QString description() const {
        return m_description;
    }
    void setDescription(const QString& description) {
        m_description = description;
    }
    QString forumLink() const {
        return m_forumLink;
    }
    void setForumLink(const QString& forumLink) {
        m_forumLink = forumLink;
    }
    QString wikiLink() const {
        return m_wikiLink;
    }
    void setWikiLink(const QString& wikiLink) {
        m_wikiLink = wikiLink;
    }
    QString schemaVersion() const {
        return m_schemaVersion;
    }
    void setSchemaVersion(const QString& schemaVersion) {
        m_schemaVersion = schemaVersion;
    }
    QString tarvoVersion() const {
        return m_tarvoVersion;
    }
    void setTarvoVersion(const QString& tarvoVersion) {
        m_tarvoVersion = tarvoVersion;
    }

  private:
    QList<ScriptFileInfo> m_scripts;
    QString m_deviceId;
    QString m_filePath;
    QString m_name;
    QString m_author;
    QString m_description;
    QString m_forumLink;
    QString m_wikiLink;
    QString m_schemaVersion;
    QString m_tarvoVersion;
};

typedef QSharedPointer<ControllerPreset> ControllerPresetPointer;
