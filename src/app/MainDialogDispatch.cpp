// The main window's mail commands: the dispatch dialog that the dictation list opens for each
// dictation it dispatches, and forwarding a dictation to another typist.
#include "app/DispatchDlg.h"
#include "app/FilesListWindowHost.h"
#include "app/ForwardDialog.h"
#include "app/MainDialog.h"
#include "dictation/FilesList.h"

void MainDialog::ConnectDispatch() {
    pListHost->SetDispatchDialog([this](const DispatchRequest& request) {
        DispatchDlg dialog(this, request);
        return dialog.exec() == QDialog::Accepted;
    });
}

// The container carries the notes, so what was just typed is saved first.
void MainDialog::CmForward(int) {
    const std::vector<int> rows = pFilesList->SelectedRows();
    if (rows.empty()) {
        return;
    }
    pFilesList->SaveNotes();
    ForwardDialog dialog(this, pFilesList->Row(rows.front()).szColumn[kColumnRecord],
                         pSubsystems->StatusUpdater());
    dialog.exec();
}
