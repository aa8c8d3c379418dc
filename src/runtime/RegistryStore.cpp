/*
 * Stores registry-style values in one INI file per store: each read loads the whole store file
 * through SettingsLoad and looks up the subkey and name, and each write goes through
 * SettingsWriteString, which serialises writers and replaces the file atomically. Integer parsing
 * and text cutting reuse the Settings helpers, while booleans use their own "1"/"0" form.
 */
#include "runtime/RegistryStore.h"

#include <optional>

#include "runtime/DataFolders.h"

namespace {

// A null subkey or name reads as missing, so every reader falls back to its default without
// opening the file.
std::optional<std::string> ReadRaw(RegistryStore store, IniArg subkey, IniArg name) {
    if (subkey.null() || name.null()) {
        return std::nullopt;
    }
    return SettingsLoad(RegistryStoreFile(store)).Get(subkey.view(), name.view());
}

}  // namespace

std::string RegistryStoreFile(RegistryStore store) {
    return (store == RegistryStore::Machine ? DataFolder() : UserDataFolder()) + "/registry.ini";
}

std::string RegistryReadString(RegistryStore store, IniArg subkey, IniArg name, IniArg def) {
    std::optional<std::string> value = ReadRaw(store, subkey, name);
    return SettingsCutText(value ? std::string_view(*value) : def.view());
}

bool RegistryWriteString(RegistryStore store, IniArg subkey, IniArg name, IniArg value) {
    if (subkey.null() || name.null() || value.null()) {
        return false;
    }
    return SettingsWriteString(RegistryStoreFile(store), subkey, name, value);
}

bool RegistryDeleteValue(RegistryStore store, IniArg subkey, IniArg name) {
    if (subkey.null() || name.null()) {
        return false;
    }
    // A null value is SettingsWriteString's request to delete the key.
    return SettingsWriteString(RegistryStoreFile(store), subkey, name, nullptr);
}

bool RegistryHasValue(RegistryStore store, IniArg subkey, IniArg name) {
    return ReadRaw(store, subkey, name).has_value();
}

int RegistryReadInt(RegistryStore store, IniArg subkey, IniArg name, int def) {
    std::optional<std::string> value = ReadRaw(store, subkey, name);
    return value ? SettingsParseInt(*value, def) : def;
}

bool RegistryWriteInt(RegistryStore store, IniArg subkey, IniArg name, int value) {
    return RegistryWriteString(store, subkey, name, std::to_string(value));
}

bool RegistryReadBool(RegistryStore store, IniArg subkey, IniArg name, bool def) {
    std::optional<std::string> value = ReadRaw(store, subkey, name);
    if (!value || value->empty()) {
        return def;
    }
    // Any first character other than '0' reads as true, so "yes" or even "false" is true here,
    // unlike SettingsReadBool.
    return value->front() != '0';
}

bool RegistryWriteBool(RegistryStore store, IniArg subkey, IniArg name, bool value) {
    return RegistryWriteString(store, subkey, name, value ? "1" : "0");
}
