// The main window's recover command: done dictations come back into the list.
#include "app/MainDialog.h"
#include "app/RecoverDlg.h"
#include "dictation/FilesList.h"
#include "transport/LTransportSoundPlayer.h"

// The dialog plays on a player of its own; the dictation's stays as it was until a dictation
// comes back and the list is rebuilt.
void MainDialog::CmFileRecover(int) {
    LTransportSoundPlayer player;
    RecoverDlg dialog(this, player);
    if (dialog.exec() == QDialog::Accepted) {
        pFilesList->ReloadFilesList();
    }
}
