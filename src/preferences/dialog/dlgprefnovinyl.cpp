/*
 * Builds the form; the page has nothing to load or store.
 */
#include "preferences/dialog/dlgprefnovinyl.h"

DlgPrefNoVinyl::DlgPrefNoVinyl(QWidget* pParent)
        : DlgPreferencePage(pParent) {
    setupUi(this);
}

DlgPrefNoVinyl::~DlgPrefNoVinyl() = default;
