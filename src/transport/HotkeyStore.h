#pragma once

#include <cstdint>
#include <string>
#include <utility>

// The hotkey table, section "keys" of a settings file: "keycount" entries, entry i with
// "key%d" (the key code, see HotkeyKeys.h) and "command%d" (the command id). Nothing is cached:
// every call reads or writes the file.
class HotkeyStore {
public:
    explicit HotkeyStore(std::string szFile) : szFile(std::move(szFile)) {}

    // A file that never held hotkeys ("keycount" missing) gets the 11 default entries, F2 .. F12.
    void WriteDefaultsIfNew() const;

    int Count() const;
    void SetCount(int nCount) const;
    uint32_t Key(int i) const;
    void SetKey(int i, uint32_t uCode) const;
    // -1 when missing.
    int Command(int i) const;
    void SetCommand(int i, int id) const;
    // Moves the entries after i down by one and shortens the table.
    void Remove(int i) const;

private:
    std::string szFile;
};
