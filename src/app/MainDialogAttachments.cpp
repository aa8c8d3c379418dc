// The main window's attachment commands: attach files to the current dictation, and its
// attachment list. The list's icon follows what the record then says.
#include "app/AttachmentsDialog.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "dictation/FilesList.h"

void MainDialog::CmAttachmentCommand(int id) {
    const std::string szDat = pFilesList->Current().szDat;
    if (szDat.empty()) {
        return;
    }
    if (id == kCmAttachFiles) {
        AttachmentsDialog::AddFiles(this, szDat);
    } else {
        AttachmentsDialog(this, szDat).exec();
    }
    pFilesList->UpdateFileAttachmentImage(szDat, pFilesList->FindRow(szDat));
}
