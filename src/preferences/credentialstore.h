#pragma once

#include <QString>
#include <functional>
#include <memory>

struct KeychainQueue;

// Where secrets such as broadcast passwords are kept outside the settings
// files. Entries are found by a key of the caller's choosing. Requests
// return at once from any thread; each callback runs exactly once with the
// answer, on the store's own thread or at once on the caller's, so it must
// be short and thread-safe.
class CredentialStore {
  public:
    // ok is false when the store cannot be reached, refused the request or
    // did not answer in time.
    using Done = std::function<void(bool ok)>;
    // ok is also false when the store holds no such entry; the password is
    // empty then.
    using ReadDone = std::function<void(bool ok, const QString& password)>;

    virtual ~CredentialStore() = default;

    virtual void writePassword(const QString& key, const QString& password, Done done) = 0;
    virtual void readPassword(const QString& key, ReadDone done) = 0;
    // ok is true when the entry is gone afterwards (also when there was none).
    virtual void removePassword(const QString& key, Done done) = 0;
    // Waits at most ms for the requests still outstanding; those left are
    // answered as failed, and later requests fail at once.
    virtual void finish(int ms) = 0;

    // The process-wide store: the desktop's secret service, reached over
    // the session bus. Without a session bus every request fails at once.
    static std::shared_ptr<CredentialStore> instance();
    // Replaces the process-wide store (tests); null restores the default.
    static void setInstance(std::shared_ptr<CredentialStore> pStore);
    // Finishes the process-wide store at quit, waiting at most ms, and lets
    // it go.
    static void finishInstance(int ms);
};

// The desktop's secret service through QtKeychain, on the process's
// keychain thread, which stops with the application. Requests are answered
// one after the other, each within timeoutMs.
class KeychainCredentialStore : public CredentialStore {
  public:
    static constexpr int kTimeoutMs = 5000;

    explicit KeychainCredentialStore(const QString& service, int timeoutMs = kTimeoutMs);
    ~KeychainCredentialStore() override;

    void writePassword(const QString& key, const QString& password, Done done) override;
    void readPassword(const QString& key, ReadDone done) override;
    void removePassword(const QString& key, Done done) override;
    void finish(int ms) override;

    // Whether a session bus is named in the environment.
    static bool sessionBusAvailable();

  private:
    std::shared_ptr<KeychainQueue> m_pQueue;
};
