/*
 * Hands the parent to QWidget; the class adds no state.
 */
#include "preferences/dialog/dlgpreferencepage.h"

DlgPreferencePage::DlgPreferencePage(QWidget* pParent)
        : QWidget(pParent) {
}

DlgPreferencePage::~DlgPreferencePage() = default;
