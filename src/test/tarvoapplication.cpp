#include "test/tarvoapplication.h"

TarvoApplication::TarvoApplication(int& argc, char** argv)
        : QApplication(argc, argv) {
    registerMetaTypes();
}

TarvoApplication::~TarvoApplication() = default;

void TarvoApplication::registerMetaTypes() {
    // Value types that travel through queued connections and QVariants;
    // each is registered under its own name, in a fixed order.
}
