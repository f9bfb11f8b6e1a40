/*
 * Logs a failed playlist export and requests a modal warning box with the same title and text from
 * the error dialog handler. The request comes last, once the properties are filled in, and no
 * result goes back to the caller.
 */
#include "library/playlistexportbox.h"

#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("PlaylistExport");

} // namespace

void showPlaylistExportWarning(const QString& title, const QString& text) {
    kLogger.warning() << title << ":" << text;
    ErrorDialogHandler* pHandler = ErrorDialogHandler::instance();
    ErrorDialogProperties* pProps = pHandler->newDialogProperties();
    pProps->setType(ErrorDialogHandler::DLG_WARNING);
    pProps->setTitle(title);
    pProps->setText(text);
    pProps->addButton(QMessageBox::Ok);
    pProps->setDefaultButton(QMessageBox::Ok);
    pProps->setModal(true);
    pHandler->requestErrorDialog(pProps);
}
