#pragma once

#include <QString>
#include <memory>

// Where secrets such as broadcast passwords are kept outside the settings
// files. Entries are found by a key of the caller's choosing. GUI thread.
class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    // False when the store cannot be reached or refused the request.
    virtual bool writePassword(const QString& key, const QString& password) = 0;
    // False when the store cannot be reached or holds no such entry;
    // *pPassword is left empty then.
    virtual bool readPassword(const QString& key, QString* pPassword) = 0;
    // True when the entry is gone afterwards (also when there was none).
    virtual bool removePassword(const QString& key) = 0;

    // The process-wide store: the desktop's secret service, reached over
    // the session bus. Without a session bus every request fails at once.
    static std::shared_ptr<CredentialStore> instance();
    // Replaces the process-wide store (tests); null restores the default.
    static void setInstance(std::shared_ptr<CredentialStore> pStore);
};

// The desktop's secret service through QtKeychain. Each request waits for
// its answer in a local event loop, at most kTimeoutMs.
class KeychainCredentialStore : public CredentialStore {
  public:
    static constexpr int kTimeoutMs = 5000;

    explicit KeychainCredentialStore(const QString& service);

    bool writePassword(const QString& key, const QString& password) override;
    bool readPassword(const QString& key, QString* pPassword) override;
    bool removePassword(const QString& key) override;

    // Whether a session bus is named in the environment.
    static bool sessionBusAvailable();

  private:
    const QString m_service;
};
