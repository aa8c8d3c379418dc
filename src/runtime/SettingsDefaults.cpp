/*
 * Binds setting descriptors to the INI and registry functions: each Read/Write overload passes a
 * descriptor's section (or store and subkey), key and default to the matching typed Settings* or
 * Registry* call, so a caller names a setting once and its type picks the format. The *At variants
 * first fill a '%' blank through SettingsPattern, in the key for settings files and in both the
 * subkey and the name for registry values. Reads answer the descriptor's default when the value is
 * missing.
 */
#include "runtime/SettingsDefaults.h"

#include "runtime/DataFolders.h"

// Replaces only the first printf-style conversion with arg: '%', any run of 'l'/'h' length
// letters, then one conversion letter. "Item%dName" with 3 gives "Item3Name" and "Pos%lld" gives
// "Pos3"; a pattern without '%' comes back unchanged, and any later '%' stays literal.
std::string SettingsPattern(std::string_view pattern, std::string_view arg) {
    size_t percent = pattern.find('%');
    if (percent == std::string_view::npos) {
        return std::string(pattern);
    }
    size_t end = percent + 1;
    while (end < pattern.size() && (pattern[end] == 'l' || pattern[end] == 'h')) {
        ++end;
    }
    // Guards a pattern that ends in '%' or its length letters: there is no conversion letter to
    // skip, so arg simply replaces the tail.
    if (end < pattern.size()) {
        ++end;  // the conversion letter
    }
    std::string result(pattern.substr(0, percent));
    result += arg;
    result += pattern.substr(end);
    return result;
}

std::string SettingsPattern(std::string_view pattern, long long index) {
    return SettingsPattern(pattern, std::to_string(index));
}

int ReadSetting(const IntSetting& s, const std::string& file) {
    return SettingsReadInt(file, s.section, s.key, s.def);
}
bool WriteSetting(const IntSetting& s, int value, const std::string& file) {
    return SettingsWriteInt(file, s.section, s.key, value);
}
bool ReadSetting(const BoolSetting& s, const std::string& file) {
    return SettingsReadBool(file, s.section, s.key, s.def);
}
bool WriteSetting(const BoolSetting& s, bool value, const std::string& file) {
    return SettingsWriteBool(file, s.section, s.key, value);
}
std::string ReadSetting(const StringSetting& s, const std::string& file) {
    return SettingsReadString(file, s.section, s.key, s.def);
}
bool WriteSetting(const StringSetting& s, IniArg value, const std::string& file) {
    return SettingsWriteString(file, s.section, s.key, value);
}
long ReadSetting(const PositionSetting& s, const std::string& file) {
    return SettingsReadPosition(file, s.section, s.key, s.def);
}
bool WriteSetting(const PositionSetting& s, long ms, const std::string& file) {
    return SettingsWritePosition(file, s.section, s.key, ms);
}
int ReadSetting(const LevelSetting& s, const std::string& file) {
    return SettingsReadLevel(file, s.section, s.key, s.def);
}
bool WriteSetting(const LevelSetting& s, int db, const std::string& file) {
    return SettingsWriteLevel(file, s.section, s.key, db);
}

// Settings descriptors fill the blank in the key only; the section is used as stored.
int ReadSettingAt(const IntSetting& s, long long index, const std::string& file) {
    return SettingsReadInt(file, s.section, SettingsPattern(s.key, index), s.def);
}
bool WriteSettingAt(const IntSetting& s, long long index, int value, const std::string& file) {
    return SettingsWriteInt(file, s.section, SettingsPattern(s.key, index), value);
}
std::string ReadSettingAt(const StringSetting& s, long long index, const std::string& file) {
    return SettingsReadString(file, s.section, SettingsPattern(s.key, index), s.def);
}
bool WriteSettingAt(const StringSetting& s, long long index, IniArg value,
                    const std::string& file) {
    return SettingsWriteString(file, s.section, SettingsPattern(s.key, index), value);
}

namespace {

// The subkey and name of a pattern value with its blank filled.
struct Filled {
    std::string subkey;
    std::string name;
};

// The same arg fills both patterns, so a subkey and a name that both hold a blank receive the same
// text; a part without '%' stays as it is.
template <typename V>
Filled Fill(const V& v, std::string_view arg) {
    return {SettingsPattern(v.subkey, arg), SettingsPattern(v.name, arg)};
}

}  // namespace

int ReadRegistry(const RegistryIntValue& v) {
    return RegistryReadInt(v.store, v.subkey, v.name, v.def);
}
bool WriteRegistry(const RegistryIntValue& v, int value) {
    return RegistryWriteInt(v.store, v.subkey, v.name, value);
}
bool ReadRegistry(const RegistryBoolValue& v) {
    return RegistryReadBool(v.store, v.subkey, v.name, v.def);
}
bool WriteRegistry(const RegistryBoolValue& v, bool value) {
    return RegistryWriteBool(v.store, v.subkey, v.name, value);
}
std::string ReadRegistry(const RegistryStringValue& v) {
    return RegistryReadString(v.store, v.subkey, v.name, v.def);
}
bool WriteRegistry(const RegistryStringValue& v, IniArg value) {
    return RegistryWriteString(v.store, v.subkey, v.name, value);
}

int ReadRegistryAt(const RegistryIntValue& v, long long index) {
    Filled f = Fill(v, std::to_string(index));
    return RegistryReadInt(v.store, f.subkey, f.name, v.def);
}
bool WriteRegistryAt(const RegistryIntValue& v, long long index, int value) {
    Filled f = Fill(v, std::to_string(index));
    return RegistryWriteInt(v.store, f.subkey, f.name, value);
}
std::string ReadRegistryAt(const RegistryStringValue& v, long long index) {
    // The index is turned into text and filled in exactly like a name, so index 2 and name "2"
    // address the same value.
    return ReadRegistryAt(v, std::to_string(index));
}
bool WriteRegistryAt(const RegistryStringValue& v, long long index, IniArg value) {
    return WriteRegistryAt(v, std::to_string(index), value);
}
std::string ReadRegistryAt(const RegistryStringValue& v, std::string_view name) {
    Filled f = Fill(v, name);
    return RegistryReadString(v.store, f.subkey, f.name, v.def);
}
bool WriteRegistryAt(const RegistryStringValue& v, std::string_view name, IniArg value) {
    Filled f = Fill(v, name);
    return RegistryWriteString(v.store, f.subkey, f.name, value);
}
// Deletes the value at the filled subkey and name; if deleting leaves the text unchanged, nothing
// is written and true is answered.
bool DeleteRegistryAt(const RegistryStringValue& v, long long index) {
    Filled f = Fill(v, std::to_string(index));
    return RegistryDeleteValue(v.store, f.subkey, f.name);
}
