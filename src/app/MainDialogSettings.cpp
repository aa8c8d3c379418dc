// The settings sheet from the main window: the pedals and hotkeys are let go while it is open,
// since its pages change their ports and keys, and what the window keeps of the settings is read
// again afterwards.
#include <QDialog>

#include "app/HotkeyHost.h"
#include "app/LSettingsSheet.h"
#include "app/MainDialog.h"
#include "app/TransportView.h"
#include "runtime/SettingsDefaults.h"

void MainDialog::CmSettings(int) {
    if (pHotkeys) {
        pHotkeys->Stop();
    }
    PedalsOff();
    LSettingsSheet sheet(this);
    sheet.exec();
    PedalsOn();
    if (pHotkeys) {
        pHotkeys->Start();
    }
    pTransport->SetVolumeDB(ReadSetting(kSoundOutVolume));
    pTransport->Logic().ReadTimeMode();
    ApplyViewOptions();
}
