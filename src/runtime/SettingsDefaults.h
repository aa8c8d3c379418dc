/*
 * Describes each stored setting as a constexpr descriptor that says where the value lives and what
 * a missing value answers, and declares the typed helpers that read and write through those
 * descriptors. INI descriptors give section, key and default; registry descriptors add the store,
 * machine-wide or per-user, and use a subkey and a value name. The descriptor's C++ type picks the
 * helper overload, so two structs with equal fields are still routed to different helpers. Names
 * holding a printf conversion are filled by SettingsPattern or the …At helpers before any lookup.
 */
#pragma once

#include <string>
#include <string_view>

#include "runtime/DataFolders.h"
#include "runtime/RegistryStore.h"
#include "runtime/Settings.h"

// Every settings key and registry value of the program with its default, in one table.
// Callers read and write through the typed helpers, e.g.
//     int slow = ReadSetting(kSlowSpeed);             // "settings.ini" [settings] slowspeed, 50
//     WriteSetting(kSoundOutVolume, -6);               // stored as "-6dB"
//     int x = ReadRegistry(kMainWindowX);              // machine store [MainWindow] X, 160
//     int type = ReadRegistry(kIncomingType, 2);       // [Incoming2] Type, -1
// or pass the fields to the Settings*/Registry* functions themselves:
//     SettingsReadInt(SettingsFile(), kSlowSpeed.section, kSlowSpeed.key, kSlowSpeed.def).
// A name containing a printf conversion ("key%d", "Incoming%d", "Components\\%s") is a pattern:
// the helpers that take an index or a name put it in place of the conversion.

struct IntSetting {
    // INI section, written without brackets; most descriptors share the "settings" section.
    const char* section;
    // Key inside the section; for the pattern keys it keeps its printf conversion, which only the
    // ReadSettingAt and WriteSettingAt overloads fill.
    const char* key;
    // Answered when the file lacks the key, as in the SettingsReadInt call of the header example,
    // which passes def straight through.
    int def;
};
// Same fields as IntSetting but a distinct type, so the call resolves to the bool overloads of
// ReadSetting and WriteSetting.
struct BoolSetting {
    const char* section;
    const char* key;
    bool def;
};
// In every entry shown, def points at a string literal, whose static storage lets the descriptor
// stay constexpr without owning memory.
struct StringSetting {
    const char* section;
    const char* key;
    const char* def;
};
// long carries the positions; kCurrentFileTime and kBookmarkTime each sit beside a file-name
// string in their own section.
struct PositionSetting {  // milliseconds
    const char* section;
    const char* key;
    long def;
};
// Kept apart from IntSetting although the fields match, so a level goes through the LevelSetting
// overloads and their dB form instead of being stored as a plain integer.
struct LevelSetting {  // decibels, -127 (off) .. 127
    const char* section;
    const char* key;
    int def;
};

// The store picks machine-wide or per-user, subkey and name locate the value, and def answers when
// it is absent.
struct RegistryIntValue {
    RegistryStore store;
    // A backslash nests subkeys, as in "Components\\%s", where the pattern sits below a fixed
    // Components level.
    const char* subkey;
    const char* name;
    int def;
};
struct RegistryBoolValue {
    RegistryStore store;
    const char* subkey;
    const char* name;
    bool def;
};
// Reads answer a std::string by value, so the caller owns the result; def is a literal in every
// entry shown.
struct RegistryStringValue {
    RegistryStore store;
    const char* subkey;
    const char* name;
    const char* def;
};

// ---- "settings.ini", section "settings" ----
inline constexpr IntSetting kSoundOutDevice{"settings", "soundoutdevice", 0};
inline constexpr LevelSetting kSoundOutVolume{"settings", "soundoutvolume", 0};
inline constexpr IntSetting kSlowSpeed{"settings", "slowspeed", 50};
inline constexpr IntSetting kFastSpeed{"settings", "fastspeed", 150};
inline constexpr IntSetting kHighPass{"settings", "highpass", 0};
inline constexpr IntSetting kBackStep{"settings", "backstep", 0};
inline constexpr IntSetting kRwdFwdMode{"settings", "rwdfwdmode", 0};
// kRwdStep, kRwdSpeed and kRwdSpeedMax mirror kFwdStep, kFwdSpeed and kFwdSpeedMax value for
// value: 500, 150 and 800.
inline constexpr IntSetting kRwdStep{"settings", "rwdstep", 500};
inline constexpr IntSetting kRwdSpeed{"settings", "rwdspeed", 150};
inline constexpr IntSetting kRwdSpeedMax{"settings", "rwdspeedmax", 800};
inline constexpr IntSetting kFwdStep{"settings", "fwdstep", 500};
inline constexpr IntSetting kFwdSpeed{"settings", "fwdspeed", 150};
inline constexpr IntSetting kFwdSpeedMax{"settings", "fwdspeedmax", 800};
inline constexpr IntSetting kTimeMode{"settings", "timemode", 0};
// Pairs with kCurrentFileTime: a file name plus a position in milliseconds, defaulting to an empty
// name and 0.
inline constexpr StringSetting kCurrentFile{"settings", "currentfile", ""};
inline constexpr PositionSetting kCurrentFileTime{"settings", "currentfiletime", 0};
inline constexpr IntSetting kNumber{"settings", "number", 1};
inline constexpr IntSetting kDeleteDays{"settings", "deletedays", 30};
inline constexpr StringSetting kFileSaveDir{"settings", "filesavedir", ""};
inline constexpr StringSetting kDispatchAttachDir{"settings", "dispatchattachdir", ""};
inline constexpr BoolSetting kPedals{"settings", "pedals", true};
inline constexpr IntSetting kPedalsPort{"settings", "pedalsport", 1};
inline constexpr IntSetting kPedalsNo{"settings", "pedalsno", 3};
inline constexpr IntSetting kPedalsLeft{"settings", "pedalsleft", 2};
inline constexpr IntSetting kPedalsRight{"settings", "pedalsright", 1};
inline constexpr IntSetting kPedalsMid{"settings", "pedalsmid", 4};
inline constexpr BoolSetting kPedalsTapLock{"settings", "pedalstaplock", true};
// The keyboard-type pedal (port 12) by the name its input device gives itself.
inline constexpr StringSetting kPedalsDevice{"settings", "pedalsdevice", ""};
inline constexpr BoolSetting kShowTypePad{"settings", "showtypepad", true};
inline constexpr IntSetting kShowButtons{"settings", "showbuttons", 45};
inline constexpr BoolSetting kShowMc{"settings", "showmc", true};
inline constexpr BoolSetting kTopMost{"settings", "topmost", false};
inline constexpr BoolSetting kShowTip{"settings", "showtip", false};
inline constexpr IntSetting kTipNo{"settings", "tipno", 0};
inline constexpr BoolSetting kPlaySnd{"settings", "playsnd", false};
inline constexpr StringSetting kPlaySndWav{"settings", "playsndwav", ""};
inline constexpr BoolSetting kSr{"settings", "sr", false};
inline constexpr IntSetting kSrEngine{"settings", "srengine", 0};
inline constexpr IntSetting kDockMethod{"settings", "dockmethod", -1};
inline constexpr StringSetting kDockTnfFolder{"settings", "docktnffolder", ""};
inline constexpr BoolSetting kDockTnfNew{"settings", "docktnfnew", false};
inline constexpr IntSetting kDockTnfDate{"settings", "docktnfdate", 0};
inline constexpr BoolSetting kDockTnfDelete{"settings", "docktnfdelete", true};
inline constexpr BoolSetting kDockUseActivate{"settings", "dockuseactivate", true};
// Another LevelSetting: -15 dB, inside the -127 (off) .. 127 range, while kSoundOutVolume and
// kDockRecordVolume start at 0.
inline constexpr LevelSetting kDockActivate{"settings", "dockactivate", -15};
inline constexpr LevelSetting kDockRecordVolume{"settings", "dockrecordvolume", 0};
inline constexpr IntSetting kDockSoundIn{"settings", "docksoundin", 0};
inline constexpr IntSetting kDockSoundInChan{"settings", "docksoundinchan", -2};

// ---- "settings.ini", other sections ----
// Hotkey table. A missing "keycount" reads as 256: no hotkeys were ever stored.
inline constexpr IntSetting kKeyCount{"keys", "keycount", 256};
// Entry i of the hotkey table pairs key%d and command%d with the same index through ReadSettingAt:
// index 3 reads keys key3 and command3. Key 0x41 with modifier bits 2 is stored as 0x41 | 2 << 16
// = 0x20041.
inline constexpr IntSetting kKeyItem{"keys", "key%d", 0};         // key code | modifiers << 16
// The 0 default equals kCommandOpen, the first CommandId.
inline constexpr IntSetting kKeyCommand{"keys", "command%d", 0};  // command id
inline constexpr PositionSetting kBookmarkTime{"bookmark", "time", 0};
inline constexpr StringSetting kBookmarkFileName{"bookmark", "filename", ""};
// ReadSettingAt(kEncryptKey, 7) looks up key7 in [encrypt]; it cannot collide with key%d in
// [keys], because the sections differ.
inline constexpr StringSetting kEncryptKey{"encrypt", "key%lu", ""};  // by creator id
inline constexpr StringSetting kSrSpeaker{"sr", "spk%lu", ""};        // by sender id

// ---- machine-wide registry store ----
inline constexpr RegistryStore kMachine = RegistryStore::Machine;
inline constexpr RegistryStore kUser = RegistryStore::User;

// Each window keeps X, Y, Width, Height and Maximized under one subkey; MainWindow, LoadDialog and
// RecoverDialog all start at 160, 80.
inline constexpr RegistryIntValue kMainWindowX{kMachine, "MainWindow", "X", 160};
inline constexpr RegistryIntValue kMainWindowY{kMachine, "MainWindow", "Y", 80};
inline constexpr RegistryIntValue kMainWindowWidth{kMachine, "MainWindow", "Width", 500};
inline constexpr RegistryIntValue kMainWindowHeight{kMachine, "MainWindow", "Height", 400};
inline constexpr RegistryBoolValue kMainWindowMaximized{kMachine, "MainWindow", "Maximized", false};
inline constexpr RegistryIntValue kLoadDialogX{kMachine, "LoadDialog", "X", 160};
inline constexpr RegistryIntValue kLoadDialogY{kMachine, "LoadDialog", "Y", 80};
inline constexpr RegistryIntValue kLoadDialogWidth{kMachine, "LoadDialog", "Width", 740};
inline constexpr RegistryIntValue kLoadDialogHeight{kMachine, "LoadDialog", "Height", 627};
inline constexpr RegistryBoolValue kLoadDialogMaximized{kMachine, "LoadDialog", "Maximized", false};
inline constexpr RegistryIntValue kRecoverDialogX{kMachine, "RecoverDialog", "X", 160};
inline constexpr RegistryIntValue kRecoverDialogY{kMachine, "RecoverDialog", "Y", 80};
inline constexpr RegistryIntValue kRecoverDialogWidth{kMachine, "RecoverDialog", "Width", 700};
inline constexpr RegistryIntValue kRecoverDialogHeight{kMachine, "RecoverDialog", "Height", 500};
inline constexpr RegistryBoolValue kRecoverDialogMaximized{kMachine, "RecoverDialog", "Maximized",
                                                           false};
// Count sits in the unnumbered Incoming subkey, apart from the numbered subkeys the per-source
// entries use, where index 0 gives Incoming0.
inline constexpr RegistryIntValue kIncomingCount{kMachine, "Incoming", "Count", 0};
// One incoming source: subkey "Incoming%d".
inline constexpr RegistryIntValue kIncomingType{kMachine, "Incoming%d", "Type", -1};
// ReadRegistryAt(kIncomingFolder, 1) reads Folder under subkey Incoming1; an absent value answers
// the empty default.
inline constexpr RegistryStringValue kIncomingFolder{kMachine, "Incoming%d", "Folder", ""};
inline constexpr RegistryStringValue kIncomingFtpServer{kMachine, "Incoming%d", "FTPServer", ""};
inline constexpr RegistryStringValue kIncomingUserName{kMachine, "Incoming%d", "UserName", ""};
inline constexpr RegistryStringValue kIncomingPassword{kMachine, "Incoming%d", "Password", ""};
inline constexpr RegistryStringValue kIncomingDir{kMachine, "Incoming%d", "Dir", ""};
inline constexpr RegistryIntValue kIncomingLoadMode{kMachine, "Incoming%d", "LoadMode", -1};
inline constexpr RegistryIntValue kIncomingCheckInterval{kMachine, "Incoming%d", "CheckInterval",
                                                         30};
inline constexpr RegistryIntValue kIncomingFileTypes{kMachine, "Incoming%d", "FileTypes", 15};
inline constexpr RegistryIntValue kIncomingLastCheck{kMachine, "Incoming%d", "LastCheck", 0};
inline constexpr RegistryIntValue kVoxSampleRate{kMachine, "VoxAudio", "SampleRate", 8000};
inline constexpr RegistryIntValue kVoxChannels{kMachine, "VoxAudio", "Channels", 1};
inline constexpr RegistryIntValue kVoxCodec{kMachine, "VoxAudio", "Codec", 0};  // Dialogic ADPCM
// How mail goes out and from whom: through the desktop's mail program or by SMTP.
inline constexpr RegistryBoolValue kEmailUseMapi{kMachine, "Email", "UseMAPI", true};
// SMTP host, port and security share the Email subkey; the port defaults to 25, the standard SMTP
// port.
inline constexpr RegistryStringValue kEmailSmtpHost{kMachine, "Email", "MailSMTPHost", ""};
inline constexpr RegistryIntValue kEmailSmtpPort{kMachine, "Email", "MailSMTPPort", 25};
// A MailSecurity value.
inline constexpr RegistryIntValue kEmailSmtpSecurity{kMachine, "Email", "MailSMTPSecurity", 0};
inline constexpr RegistryStringValue kEmailReplyTo{kMachine, "Email", "ReplyToEmail", ""};
inline constexpr RegistryStringValue kFoldersProgramFiles{kMachine, "Folders", "ProgramFiles", ""};
inline constexpr RegistryStringValue kFoldersDataFiles{kMachine, "Folders", "DataFiles", ""};
// Install-on-demand components ("oggdec", "flacdec", "aacdec", "dss32", "vecusb").
inline constexpr RegistryStringValue kComponentPath{kMachine, "Components\\%s", "Path", ""};

// ---- per-user registry store ----
inline constexpr RegistryIntValue kNotesDividerY{kUser, "MainWindow", "NotesDividerY", 200};
// The word list is a count plus one string per entry; here the pattern is in the name, so index 2
// reads Word2 in the Settings subkey.
inline constexpr RegistryIntValue kWordCount{kUser, "Settings", "WordCount", 0};
inline constexpr RegistryStringValue kWordItem{kUser, "Settings", "Word%d", ""};
inline constexpr RegistryIntValue kWordDefault{kUser, "Settings", "WordDefault", -1};
inline constexpr RegistryStringValue kWordDir{kUser, "Settings", "WordDir", ""};
inline constexpr RegistryStringValue kSoundDir{kUser, "Settings", "SoundDir", ""};
inline constexpr RegistryStringValue kAddAttachmentDir{kUser, "Settings", "AddAttachmentDir", ""};
inline constexpr RegistryStringValue kSaveAttachmentDir{kUser, "Settings", "SaveAttachmentDir", ""};
inline constexpr RegistryBoolValue kUseWordProc{kUser, "Settings", "UseWordProc", false};
inline constexpr RegistryBoolValue kReencrypt{kUser, "Settings", "Reencrypt", false};
// The Send values echo the Incoming ones (folder, FTP server, user name, password, directory), but
// they are single per-user values, not indexed.
inline constexpr RegistryIntValue kSendMethod{kUser, "Send", "SendMethod", 0};
inline constexpr RegistryStringValue kSendEmailTo{kUser, "Send", "EmailTo", ""};
inline constexpr RegistryStringValue kSendFolder{kUser, "Send", "Folder", ""};
inline constexpr RegistryStringValue kSendFtpServer{kUser, "Send", "FtpServer", ""};
inline constexpr RegistryStringValue kSendFtpUserName{kUser, "Send", "FtpUserName", ""};
inline constexpr RegistryStringValue kSendFtpPassword{kUser, "Send", "FtpPassword", ""};
inline constexpr RegistryStringValue kSendFtpDirectory{kUser, "Send", "FtpDirectory", ""};
inline constexpr RegistryBoolValue kBookmarkPromptDescription{kUser, "Bookmark",
                                                              "PromptDescription", false};
inline constexpr RegistryIntValue kRecentLoadFoldersCount{kUser, "RecentLoadFolders", "Count", 0};
// The item pattern has a space: ReadRegistryAt(kRecentLoadFolderItem, 1) reads "Item 1" under
// RecentLoadFolders.
inline constexpr RegistryStringValue kRecentLoadFolderItem{kUser, "RecentLoadFolders", "Item %d",
                                                           ""};  // 1 .. Count, at most 9

// Puts `arg` in place of the first printf conversion (%d, %lu, %s, ...) of a pattern; a name
// without one is answered unchanged.
std::string SettingsPattern(std::string_view pattern, std::string_view arg);
// Index form for %d and %lu patterns: ("key%lu", 7) answers "key7".
std::string SettingsPattern(std::string_view pattern, long long index);

// ---- typed helpers; without a file they use SettingsFile() ----
int ReadSetting(const IntSetting& s, const std::string& file = SettingsFile());
bool WriteSetting(const IntSetting& s, int value, const std::string& file = SettingsFile());
bool ReadSetting(const BoolSetting& s, const std::string& file = SettingsFile());
bool WriteSetting(const BoolSetting& s, bool value, const std::string& file = SettingsFile());
std::string ReadSetting(const StringSetting& s, const std::string& file = SettingsFile());
bool WriteSetting(const StringSetting& s, IniArg value, const std::string& file = SettingsFile());
long ReadSetting(const PositionSetting& s, const std::string& file = SettingsFile());
bool WriteSetting(const PositionSetting& s, long ms, const std::string& file = SettingsFile());
int ReadSetting(const LevelSetting& s, const std::string& file = SettingsFile());
bool WriteSetting(const LevelSetting& s, int db, const std::string& file = SettingsFile());
// Pattern keys ("key%d", "command%d", "key%lu", "spk%lu").
int ReadSettingAt(const IntSetting& s, long long index, const std::string& file = SettingsFile());
bool WriteSettingAt(const IntSetting& s, long long index, int value,
                    const std::string& file = SettingsFile());
std::string ReadSettingAt(const StringSetting& s, long long index,
                          const std::string& file = SettingsFile());
bool WriteSettingAt(const StringSetting& s, long long index, IniArg value,
                    const std::string& file = SettingsFile());

// No file parameter: the descriptor's store and subkey alone say where the value lives.
int ReadRegistry(const RegistryIntValue& v);
bool WriteRegistry(const RegistryIntValue& v, int value);
bool ReadRegistry(const RegistryBoolValue& v);
bool WriteRegistry(const RegistryBoolValue& v, bool value);
std::string ReadRegistry(const RegistryStringValue& v);
bool WriteRegistry(const RegistryStringValue& v, IniArg value);
// Pattern subkeys or names ("Incoming%d", "Word%d", "Item %d", "Components\\%s"): the index or
// name fills the pattern in whichever of subkey and name has one.
int ReadRegistryAt(const RegistryIntValue& v, long long index);
bool WriteRegistryAt(const RegistryIntValue& v, long long index, int value);
std::string ReadRegistryAt(const RegistryStringValue& v, long long index);
bool WriteRegistryAt(const RegistryStringValue& v, long long index, IniArg value);
std::string ReadRegistryAt(const RegistryStringValue& v, std::string_view name);
bool WriteRegistryAt(const RegistryStringValue& v, std::string_view name, IniArg value);
// Deletion is offered only for indexed string values, such as one Word%d or Item %d entry.
bool DeleteRegistryAt(const RegistryStringValue& v, long long index);
