#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"

class Auxiliary;
class BaseTrackPlayer;
class ControlObject;
class Deck;
class EffectsManager;
class EngineMaster;
class Microphone;
class PreviewDeck;
class Sampler;
class SoundManager;

// The narrow view of the players that other parts (Auto DJ, the library,
// the sampler bank) use. Player numbers are 1-based.
class PlayerManagerInterface {
  public:
    virtual ~PlayerManagerInterface() = default;

    // Null when the group has no track player.
    virtual BaseTrackPlayer* getPlayer(const QString& group) const = 0;
    virtual Deck* getDeck(unsigned int player) const = 0;
    virtual unsigned int numberOfDecks() const = 0;
    virtual PreviewDeck* getPreviewDeck(unsigned int libPreviewPlayer) const = 0;
    virtual unsigned int numberOfPreviewDecks() const = 0;
    virtual Sampler* getSampler(unsigned int sampler) const = 0;
    virtual unsigned int numberOfSamplers() const = 0;
};

// The players of the program. The static group helpers are inline so that
// lower layers (the engine, the controllers) can name groups without
// linking the players.
class PlayerManager {
  public:
    // Group names from the 0-based index.
    static QString deckGroupName(int i) {
        return QStringLiteral("[Channel%1]").arg(i + 1);
    }
    static QString samplerGroupName(int i) {
        return QStringLiteral("[Sampler%1]").arg(i + 1);
    }
    static QString previewDeckGroupName(int i) {
        return QStringLiteral("[PreviewDeck%1]").arg(i + 1);
    }
    static QString microphoneGroupName(int i) {
        return i == 0 ? QStringLiteral("[Microphone]")
                      : QStringLiteral("[Microphone%1]").arg(i + 1);
    }
    static QString auxiliaryGroupName(int i) {
        return QStringLiteral("[Auxiliary%1]").arg(i + 1);
    }

    // True when the group is "[Channel<n>]" (or sampler, preview deck) with
    // a decimal n > 0, which goes to *pNumber when given.
    static bool isDeckGroup(const QString& group, int* pNumber = nullptr) {
        return parseGroupNumber(group, QStringLiteral("[Channel"), pNumber);
    }
    static bool isSamplerGroup(const QString& group, int* pNumber = nullptr) {
        return parseGroupNumber(group, QStringLiteral("[Sampler"), pNumber);
    }
    static bool isPreviewDeckGroup(const QString& group, int* pNumber = nullptr) {
        return parseGroupNumber(group, QStringLiteral("[PreviewDeck"), pNumber);
    }

    // The values of [Master] num_decks, num_samplers, num_preview_decks;
    // 0 while the control does not exist. Any thread.
    static unsigned int numDecks();
    static unsigned int numSamplers();
    static unsigned int numPreviewDecks();

  private:
    static bool parseGroupNumber(const QString& group, const QString& prefix, int* pNumber) {
        if (!group.startsWith(prefix)) {
            return false;
        }
        const int end = group.lastIndexOf(QChar(']'));
        if (end < prefix.size()) {
            return false;
        }
        bool ok = false;
        const int number = group.mid(prefix.size(), end - prefix.size()).toInt(&ok, 10);
        if (!ok || number <= 0) {
            return false;
        }
        if (pNumber) {
            *pNumber = number;
        }
        return true;
    }

};
