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

    // Each request is answered at once, on the caller's thread.
    void writePassword(const QString& key, const QString& password, Done done) override {
        if (!m_failing) {
            m_entries.insert(key, password);
        }
        done(!m_failing);
    }
    void readPassword(const QString& key, ReadDone done) override {
        if (m_failing || !m_entries.contains(key)) {
            done(false, QString());
            return;
        }
        done(true, m_entries.value(key));
    }
    void removePassword(const QString& key, Done done) override {
        if (!m_failing) {
            m_entries.remove(key);
        }
        done(!m_failing);
    }
    void finish(int) override {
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
