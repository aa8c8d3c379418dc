#pragma once

#include <string>

#include "runtime/Settings.h"

// The two registry stores, kept as INI files with the registry's subkeys as sections and its
// value names as keys (both compared without regard to case):
// - Machine: "registry.ini" in the data folder (also holds the component subkeys
//   "Components\<name>");
// - User: "registry.ini" in the user folder ($XDG_CONFIG_HOME/Brannoch/Orvanta).
// Values are strings; integers are stored as "%d", booleans as "1"/"0". A store, subkey or value
// that cannot be read yields the default. Writes follow the INI module (atomic, locked).
enum class RegistryStore { Machine, User };

std::string RegistryStoreFile(RegistryStore store);

// At most 259 bytes; missing → def.
std::string RegistryReadString(RegistryStore store, IniArg subkey, IniArg name, IniArg def = "");
// Answers whether the value was stored (false also for a value with a line break).
bool RegistryWriteString(RegistryStore store, IniArg subkey, IniArg name, IniArg value);
bool RegistryDeleteValue(RegistryStore store, IniArg subkey, IniArg name);
// Whether the value exists (registry readers that must tell "missing" from "empty").
bool RegistryHasValue(RegistryStore store, IniArg subkey, IniArg name);

// Missing or empty → def; otherwise the leading decimal number.
int RegistryReadInt(RegistryStore store, IniArg subkey, IniArg name, int def);
bool RegistryWriteInt(RegistryStore store, IniArg subkey, IniArg name, int value);
// Missing or empty → def; otherwise true unless the first character is '0'.
bool RegistryReadBool(RegistryStore store, IniArg subkey, IniArg name, bool def);
bool RegistryWriteBool(RegistryStore store, IniArg subkey, IniArg name, bool value);
