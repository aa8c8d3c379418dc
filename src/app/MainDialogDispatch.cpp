// The main window's mail commands: the dispatch dialog that the dictation list opens for each
// dictation it dispatches.
#include "app/DispatchDlg.h"
#include "app/FilesListWindowHost.h"
#include "app/MainDialog.h"

void MainDialog::ConnectDispatch() {
    pListHost->SetDispatchDialog([this](const DispatchRequest& request) {
        DispatchDlg dialog(this, request);
        return dialog.exec() == QDialog::Accepted;
    });
}
