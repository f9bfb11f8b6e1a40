#pragma once

// Declares a plain field with its getter and setter, named as the field:
// TARVO_METADATA_PROPERTY(QString, title, Title) gives getTitle(),
// setTitle() and the member m_title. refTitle() gives write access to
// compound fields (ReplayGain, Bpm) in place.
#define TARVO_METADATA_PROPERTY(TYPE, NAME, CAP_NAME) \
  public:                                             \
    const TYPE& get##CAP_NAME() const {               \
        return m_##NAME;                              \
    }                                                 \
    TYPE& ref##CAP_NAME() {                           \
        return m_##NAME;                              \
    }                                                 \
    void set##CAP_NAME(TYPE NAME) {                   \
        m_##NAME = std::move(NAME);                   \
    }                                                 \
                                                      \
  private:                                            \
    TYPE m_##NAME
