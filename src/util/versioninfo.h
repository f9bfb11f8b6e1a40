#pragma once

#include <QString>

// The product's name and version texts.
class VersionInfo final {
  public:
    // "Sundra"
    static QString applicationName();
    // "Sundra 2.0.1"
    static QString applicationTitle();
    // "2.0.1"
    static QString version();
    // Empty: this build records no development branch.
    static QString branchName();
    // Empty: this build records no further details.
    static QString buildDetails();

  private:
    VersionInfo() = delete;
};
