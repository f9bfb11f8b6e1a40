#pragma once

#include <QMap>
#include <QString>
#include <memory>

#include "preferences/credentialstore.h"

// An in-memory credential store that can be switched to fail every
// request, installed as the process-wide store while it lives.
class FakeCredentialStore : public CredentialStore {
  public:
    static std::shared_ptr<FakeCredentialStore> install() {
        auto pStore = std::make_shared<FakeCredentialStore>();
        CredentialStore::setInstance(pStore);
        return pStore;
    }
    static void uninstall() {
        CredentialStore::setInstance(nullptr);
    }

    bool writePassword(const QString& key, const QString& password) override {
        if (m_failing) {
            return false;
        }
        m_entries.insert(key, password);
        return true;
    }
    bool readPassword(const QString& key, QString* pPassword) override {
        pPassword->clear();
        if (m_failing || !m_entries.contains(key)) {
            return false;
        }
        *pPassword = m_entries.value(key);
        return true;
    }
    bool removePassword(const QString& key) override {
        if (m_failing) {
            return false;
        }
        m_entries.remove(key);
        return true;
    }

    void setFailing(bool failing) {
        m_failing = failing;
    }
    const QMap<QString, QString>& entries() const {
        return m_entries;
    }

  private:
    bool m_failing = false;
    QMap<QString, QString> m_entries;
};
