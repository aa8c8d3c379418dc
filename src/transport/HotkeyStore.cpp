/*
 * Keeps the hotkey table in the settings file, reading or writing each value when it is asked for.
 * A table that was never stored is filled from kDefaults. Remove closes the gap left by an entry
 * by moving every later entry down one slot.
 */
#include "transport/HotkeyStore.h"

#include "runtime/SettingsDefaults.h"
#include "transport/Commands.h"
#include "transport/HotkeyKeys.h"

namespace {

struct DefaultHotkey {
    uint32_t uVirtualKey;
    int iCommand;
};

// Index i gets kVkF1 + i + 1, so entry 0 is F2 and entry 10 is F12.
constexpr DefaultHotkey kDefaults[] = {
    {kVkF1 + 1, kCommandPlaySlow},    {kVkF1 + 2, kCommandPlayFast},  {kVkF1 + 3, kCommandStop},
    {kVkF1 + 4, kCommandOpen},        {kVkF1 + 5, kCommandMinimize},  {kVkF1 + 6, kCommandRewind},
    {kVkF1 + 7, kCommandFastForward}, {kVkF1 + 8, kCommandPlay},      {kVkF1 + 9, kCommandPlayReal},
    {kVkF1 + 10, kCommandPlaySlow},   {kVkF1 + 11, kCommandPlayFast},
};

// The count's default tells a file that never held hotkeys from one whose table was emptied.
constexpr int kNeverStored = 256;

}  // namespace

void HotkeyStore::WriteDefaultsIfNew() const {
    if (Count() != kNeverStored) {
        return;
    }
    int i = 0;
    for (const DefaultHotkey& hotkey : kDefaults) {
        SetKey(i, hotkey.uVirtualKey);
        SetCommand(i, hotkey.iCommand);
        ++i;
    }
    // The count is written after the entries, so the table counts as stored only once every entry
    // is in place.
    SetCount(i);
}

int HotkeyStore::Count() const {
    return ReadSetting(kKeyCount, szFile);
}

void HotkeyStore::SetCount(int nCount) const {
    WriteSetting(kKeyCount, nCount, szFile);
}

uint32_t HotkeyStore::Key(int i) const {
    return static_cast<uint32_t>(ReadSettingAt(kKeyItem, i, szFile));
}

void HotkeyStore::SetKey(int i, uint32_t uCode) const {
    WriteSettingAt(kKeyItem, i, static_cast<int>(uCode), szFile);
}

int HotkeyStore::Command(int i) const {
    return SettingsReadInt(szFile, kKeyCommand.section, SettingsPattern(kKeyCommand.key, i), -1);
}

void HotkeyStore::SetCommand(int i, int id) const {
    WriteSettingAt(kKeyCommand, i, id, szFile);
}

void HotkeyStore::Remove(int i) const {
    const int nCount = Count();
    // An index outside the table leaves the file unchanged, and so does any index into an empty
    // table.
    if (i < 0 || i >= nCount) {
        return;
    }
    // e.g. with 4 entries, removing entry 1 fills slots 1 and 2 from entries 2 and 3, and then the
    // count drops to 3.
    for (int j = i; j < nCount - 1; ++j) {
        SettingsMoveItem(szFile, kKeyItem.section, "key", j, j + 1, "mod");
        SettingsMoveItem(szFile, kKeyItem.section, "key", j, j + 1);
        SettingsMoveItem(szFile, kKeyCommand.section, "command", j, j + 1);
    }
    SetCount(nCount - 1);
}
