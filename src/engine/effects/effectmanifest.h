#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

#include "engine/effects/effectmanifestparameter.h"

// The description of one effect: identity, texts, flags and parameters.
// Registered by a backend; read by both threads, changed by neither after
// registration.
class EffectManifest {
  public:
    enum class BackendType {
        BuiltIn = 0,
        LV2 = 1,
        Unknown = 2,
    };

    const QString& id() const { return m_id; }
    void setId(const QString& id) { m_id = id; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& shortName() const { return m_shortName; }
    void setShortName(const QString& shortName) { m_shortName = shortName; }
    // The short name when there is one, else the name.
    const QString& displayName() const { return m_shortName.isEmpty() ? m_name : m_shortName; }
    BackendType backendType() const { return m_backendType; }
    void setBackendType(BackendType type) { m_backendType = type; }
    // "Built-in" (translated), "LV2" or empty.
    QString translatedBackendName() const;
    const QString& author() const { return m_author; }
    void setAuthor(const QString& author) { m_author = author; }
    const QString& version() const { return m_version; }
    void setVersion(const QString& version) { m_version = version; }
    const QString& description() const { return m_description; }
    void setDescription(const QString& description) { m_description = description; }
    bool isMixingEQ() const { return m_isMixingEQ; }
    void setIsMixingEQ(bool value) { m_isMixingEQ = value; }
    bool effectRampsFromDry() const { return m_effectRampsFromDry; }
    void setEffectRampsFromDry(bool value) { m_effectRampsFromDry = value; }
    bool addDryToWet() const { return m_addDryToWet; }
    void setAddDryToWet(bool value) { m_addDryToWet = value; }
    double metaknobDefault() const { return m_metaknobDefault; }
    void setMetaknobDefault(double value) { m_metaknobDefault = value; }

    const QList<EffectManifestParameterPointer>& parameters() const { return m_parameters; }
    // Appends a parameter with the defaults of a new one and returns it.
    EffectManifestParameterPointer addParameter();

  private:
    QString m_id;
    QString m_name;
    QString m_shortName;
    BackendType m_backendType = BackendType::Unknown;
    QString m_author;
    QString m_version;
    QString m_description;
    bool m_isMixingEQ = false;
    QList<EffectManifestParameterPointer> m_parameters;
    bool m_effectRampsFromDry = false;
    bool m_addDryToWet = false;
    double m_metaknobDefault = 0.5;
};

typedef QSharedPointer<EffectManifest> EffectManifestPointer;
