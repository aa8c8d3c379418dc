#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "runtime/IniText.h"

// The INI module: "settings.ini" and every dictation record (.dat) are INI files read and
// written through these functions. Every call takes the file's full path, the section and the
// key. Reading follows the private-profile rules (see IniText.h); every read supplies its default.
//
// Writing: a write reaches the file before the call returns. The new text is written to a
// temporary file in the same folder, synced and renamed over the file, so a reader (thread or
// process) sees either the old or the new file, never a partial one. Writers of one file are
// serialised by a lock file ".<name>.lock" in the same folder (an OFD lock, so it works between
// processes and between threads; the lock file is removed after each write) plus a mutex.
// Nothing is cached: the next read, in any process, sees the write.

// A text argument that may be null: accepts string literals, const char*, std::string, nullptr.
class IniArg {
public:
    IniArg(const char* text) : text_(text) {}                 // NOLINT: implicit on purpose
    IniArg(const std::string& text) : text_(text.c_str()) {}  // NOLINT
    IniArg(std::nullptr_t) : text_(nullptr) {}                // NOLINT
    const char* get() const { return text_; }
    bool null() const { return text_ == nullptr; }
    std::string_view view() const { return text_ ? std::string_view(text_) : std::string_view(); }

private:
    const char* text_;
};

// Longest string a read answers (the 260-byte buffers of the record layout).
inline constexpr size_t kSettingsMaxText = 259;

// String: the value cut to 259 bytes (never inside a UTF-8 sequence); missing → def.
std::string SettingsReadString(const std::string& file, IniArg section, IniArg key,
                               IniArg def = "");
// value null deletes the key; key null deletes the section (all sections of that name);
// section, key and value all null is the flush request (nothing is cached: answers true).
// Answers false, leaving the file unchanged, when the value or a name contains a line break
// (it would forge another key) or cannot be stored as one line, or the file cannot be written.
bool SettingsWriteString(const std::string& file, IniArg section, IniArg key, IniArg value);

// Integer: decimal, "-" when negative. Missing or empty → def; otherwise the leading number.
int SettingsReadInt(const std::string& file, IniArg section, IniArg key, int def);
bool SettingsWriteInt(const std::string& file, IniArg section, IniArg key, int value);

// Boolean: "true"/"false"; true when the first character is a lower-case 't'; missing → def.
bool SettingsReadBool(const std::string& file, IniArg section, IniArg key, bool def);
bool SettingsWriteBool(const std::string& file, IniArg section, IniArg key, bool value);

// Position in milliseconds: "%ld:%.2ld:%.2ld.%.3ld", "-" first when negative.
long SettingsReadPosition(const std::string& file, IniArg section, IniArg key, long def);
bool SettingsWritePosition(const std::string& file, IniArg section, IniArg key, long ms);

// Level in decibels, -127..127: "%ddB", or "--dB" for anything below -126 (off).
int SettingsReadLevel(const std::string& file, IniArg section, IniArg key, int def);
bool SettingsWriteLevel(const std::string& file, IniArg section, IniArg key, int db);

// Counted lists: the count under "<name>count", items under "<name><index><suffix>".
std::string SettingsItemKey(std::string_view name, int index, std::string_view suffix = "");
int SettingsCountGet(const std::string& file, IniArg section, IniArg name);
bool SettingsCountSet(const std::string& file, IniArg section, IniArg name, int count);
// Answers the old count and stores count + 1, atomically (under the file's lock).
int SettingsCountIncrement(const std::string& file, IniArg section, IniArg name);
// Reads item `from` (missing reads as ""), deletes it and writes the value as item `to`; one write.
bool SettingsMoveItem(const std::string& file, IniArg section, IniArg name, int to, int from,
                      IniArg suffix = "");

// Answers the integer (def when missing) and stores it + 1, atomically. For counters such as
// the record "number" that several threads or processes advance.
int SettingsIncrementInt(const std::string& file, IniArg section, IniArg key, int def);

// Nothing is cached; kept so callers can say where a flush belongs (before moving a record).
bool SettingsFlush(const std::string& file);

// The whole file at once, for many reads of one record without re-reading it per key.
// A missing or unreadable file gives an empty text.
IniText SettingsLoad(const std::string& file);
// Atomic read-modify-write under the file's lock: edit changes the text and answers true to
// store it (false abandons the change). Answers whether the file holds the edited text.
bool SettingsUpdate(const std::string& file, const std::function<bool(IniText&)>& edit);

// The value formats, for texts read some other way (SettingsLoad, the registry stores).
int SettingsParseInt(std::string_view text, int def);  // empty → def
std::string SettingsFormatPosition(long ms);
long SettingsParsePosition(std::string_view text);
std::string SettingsFormatLevel(int db);
int SettingsParseLevel(std::string_view text);
// Cuts a text to at most `limit` bytes without splitting a UTF-8 sequence.
std::string SettingsCutText(std::string_view text, size_t limit = kSettingsMaxText);
