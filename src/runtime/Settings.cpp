/*
 * Implements the INI module: every read opens the file afresh with ReadWhole, parses it with
 * IniText and converts the value with the parse helpers, so nothing is cached. Every write goes
 * through SettingsUpdate. It resolves a symlinked path, takes a per-path stripe mutex and then the
 * lock file, and rereads the file. An edit callback then changes the IniText, and only a changed
 * text is stored by ReplaceContents (temp file, fsync, rename). The typed Read/Write pairs differ
 * only in how the value is formatted.
 */
#include "runtime/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/OfdLock.h"

namespace {

// Reads the whole file. Answers false on a read error; a missing file is an empty text with
// *exists false.
bool ReadWhole(const std::string& path, std::string* text, bool* exists, struct stat* info) {
    text->clear();
    *exists = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file or missing folder counts as success with an empty text; any other
        // open error answers false, so SettingsUpdate refuses to write over a file it could not
        // read.
        return errno == ENOENT || errno == ENOTDIR;
    }
    *exists = true;
    struct stat st {};
    // A failing fstat is tolerated: info is left as the caller set it and the file is still read;
    // the size is only a capacity hint.
    if (fstat(fd, &st) == 0) {
        if (info != nullptr) {
            *info = st;
        }
        if (st.st_size > 0) {
            text->reserve(static_cast<size_t>(st.st_size));
        }
    }
    char buffer[16384];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // On error the text may hold a partial read; SettingsLoad clears it for that reason.
        if (got < 0) {
            close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        text->append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return true;
}

// "/a/b.ini" gives "/a", "/b.ini" gives "/" rather than an empty string, and "b.ini" gives ".", so
// the temp and lock names always get a usable folder prefix.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes go to the file a symbolic link points at, so the link survives the rename.
std::string WriteTarget(const std::string& file) {
    // lstat sees the link itself; realpath then follows the whole chain to the final file. When
    // realpath fails, the given path is used unchanged.
    struct stat st {};
    if (lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(file.c_str(), nullptr)) {
            std::string target(real);
            free(real);
            return target;
        }
    }
    return file;
}

std::mutex& StripeMutex(const std::string& path) {
    // 64 mutexes picked by the path's hash: writers of one path in this process always meet the
    // same mutex, and two paths sharing one are only serialised more. This keeps threads ordered
    // even when the lock file cannot be taken.
    static std::array<std::mutex, 64> stripes;
    return stripes[std::hash<std::string>{}(path) % stripes.size()];
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// Temporary file in the same folder, synced, then renamed over the file.
bool ReplaceContents(const std::string& path, const std::string& text, const struct stat* old) {
    // The pid plus a per-process counter keeps concurrent temp names apart, e.g.
    // ".settings.ini.tmp4242.7"; O_EXCL makes a clash fail instead of sharing a file.
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u", static_cast<long>(getpid()),
                  counter.fetch_add(1));
    std::string folder = FolderOf(path);
    // The temp file sits in the target's folder so rename stays on one file system, where it
    // replaces the target atomically.
    std::string temp = folder + "/." + NameOf(path) + suffix;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  static_cast<mode_t>(FileCreationMode(path)));
    if (fd < 0) {
        DebugTrace("Settings::Write cannot create %s (errno %d)", temp.c_str(), errno);
        return false;
    }
    // Copies the old permission bits so replacing the file keeps its mode; a new file keeps the
    // creation mode.
    if (old != nullptr) {
        fchmod(fd, old->st_mode & 07777);
    }
    // fsync before rename puts the new contents on disk before the name points at them; close's
    // result counts too, since some file systems report write errors only there.
    bool ok = WriteAll(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        DebugTrace("Settings::Write rename to %s failed (errno %d)", path.c_str(), errno);
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
    }
    return ok;
}

std::string LockPathFor(const std::string& path) {
    return FolderOf(path) + "/." + NameOf(path) + ".lock";
}

std::optional<std::string> ReadValue(const std::string& file, IniArg section, IniArg key) {
    if (section.null() || key.null()) {
        return std::nullopt;
    }
    std::string text;
    bool exists = false;
    if (!ReadWhole(file, &text, &exists, nullptr) || !exists) {
        return std::nullopt;
    }
    return IniText(std::move(text)).Get(section.view(), key.view());
}

long long Clamp(long long value, long long low, long long high) {
    return value < low ? low : (value > high ? high : value);
}

}  // namespace

// Only a cut that lands on a continuation byte (10xxxxxx) moves, stepping back at most 3 bytes to
// the lead byte. Example with limit 259: a 3-byte sequence starting at byte 258 has its lead 1
// back, 1 < 3, so the cut becomes 258.
std::string SettingsCutText(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    size_t cut = limit;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if ((byte(cut) & 0xC0) == 0x80) {
        // Find the lead byte of the sequence that the cut splits.
        for (size_t back = 1; back <= 3 && back <= cut; ++back) {
            unsigned char lead = byte(cut - back);
            if ((lead & 0xC0) == 0xC0) {
                size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
                // When back >= length, the lead's sequence ended before the cut, so the byte at
                // the cut is a stray continuation byte and the cut stays.
                if (back < length) {
                    cut -= back;
                }
                break;
            }
            if ((lead & 0xC0) != 0x80) {
                break;  // not UTF-8 (Windows-1252 text): cut where asked
            }
        }
    }
    return std::string(text.substr(0, cut));
}

// Blanks and tabs are skipped, then an optional sign and digits, stopping at the first non-digit:
// "  -42x" gives -42. Only blank text gives def; a bare sign or a non-digit start gives 0.
int SettingsParseInt(std::string_view text, int def) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (i == text.size()) {
        return def;
    }
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 avoids long long overflow on long digit runs and still lets
        // "-2147483648" reach INT_MIN; a positive overflow is clamped to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
        ++i;
    }
    return static_cast<int>(Clamp(negative ? -value : value, INT_MIN, INT_MAX));
}

// Hours do not wrap: 3723004 ms gives "1:02:03.004" and 90000000 gives "25:00:00.000". Negating in
// unsigned arithmetic keeps LONG_MIN from overflowing.
std::string SettingsFormatPosition(long ms) {
    unsigned long long magnitude =
        ms < 0 ? 0ULL - static_cast<unsigned long long>(ms) : static_cast<unsigned long long>(ms);
    char text[64];
    std::snprintf(text, sizeof text, "%s%llu:%.2llu:%.2llu.%.3llu", ms < 0 ? "-" : "",
                  magnitude / 3600000, magnitude / 60000 % 60, magnitude / 1000 % 60,
                  magnitude % 1000);
    return text;
}

// Each colon turns the seconds so far into the next unit: "1:02:03.5" gives total 60, then 3720,
// field 3, fraction 5 padded to 500, so 3723500 ms. Only three fraction digits count, other
// characters are ignored, and a '-' anywhere makes the result negative.
long SettingsParsePosition(std::string_view text) {
    // Whole seconds so far (before the current field), the current field, the fraction.
    constexpr long long kCap = 1000000000000000LL;
    long long total = 0;
    long long field = 0;
    long long fraction = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    bool negative = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (inFraction) {
                if (fractionDigits < 3) {
                    fraction = fraction * 10 + (c - '0');
                    ++fractionDigits;
                }
            } else if (field < kCap) {
                field = field * 10 + (c - '0');
            }
        } else if (c == ':') {
            // kCap keeps the sums from overflowing long long on huge inputs; once reached, the
            // value stays saturated.
            total = total + field < kCap ? (total + field) * 60 : kCap;
            field = 0;
        } else if (c == '.') {
            inFraction = true;
        } else if (c == '-') {
            negative = true;
        }
    }
    while (fractionDigits < 3) {
        fraction *= 10;
        ++fractionDigits;
    }
    long long seconds = total + field < kCap ? total + field : kCap;
    long long ms = seconds * 1000 + fraction;
    ms = Clamp(ms, 0, LONG_MAX);
    return static_cast<long>(negative ? -ms : ms);
}

// -127 is never written as a number: -127 gives "--dB", 5 gives "5dB" and 300 gives "127dB".
std::string SettingsFormatLevel(int db) {
    if (db < -126) {
        return "--dB";
    }
    if (db > 127) {
        db = 127;
    }
    return std::to_string(db) + "dB";
}

// All digits form one number capped at 1000, and any '-' makes it negative; a second '-' forces
// 127, so "--dB" reads as -127. "-12dB" gives -12 and "200dB" is clamped to 127.
int SettingsParseLevel(std::string_view text) {
    int magnitude = 0;
    int dashes = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            magnitude = magnitude * 10 + (c - '0');
            if (magnitude > 1000) {
                magnitude = 1000;
            }
        } else if (c == '-') {
            if (++dashes == 2) {
                magnitude = 127;
            }
        }
    }
    int value = dashes > 0 ? -magnitude : magnitude;
    return static_cast<int>(Clamp(value, -127, 127));
}

std::string SettingsReadString(const std::string& file, IniArg section, IniArg key, IniArg def) {
    std::optional<std::string> value = ReadValue(file, section, key);
    return SettingsCutText(value ? std::string_view(*value) : def.view());
}

// The mutex comes before the lock file, and both are held across read, edit and replace, so while
// the lock is held no other writer slips in between the read and the rename. The write goes ahead
// even when the lock is not held.
bool SettingsUpdate(const std::string& file, const std::function<bool(IniText&)>& edit) {
    std::string path = WriteTarget(file);
    std::lock_guard guard(StripeMutex(path));
    OfdPathLock lock(LockPathFor(path));
    std::string text;
    bool exists = false;
    struct stat info {};
    if (!ReadWhole(path, &text, &exists, &info)) {
        DebugTrace("Settings::Write cannot read %s (errno %d)", path.c_str(), errno);
        return false;
    }
    IniText ini(text);
    if (!edit(ini)) {
        return false;
    }
    if (ini.Text() == text) {
        return true;  // nothing changed (also: deleting from a missing file creates none)
    }
    return ReplaceContents(path, ini.Text(), exists ? &info : nullptr);
}

bool SettingsWriteString(const std::string& file, IniArg section, IniArg key, IniArg value) {
    if (section.null()) {
        // A null section with a non-null key or value answers false without touching the file.
        return key.null() && value.null();  // the flush request; nothing is cached
    }
    // Deletes skip the Valid* checks below, so any existing name can be removed.
    if (key.null()) {
        return SettingsUpdate(file, [&](IniText& ini) {
            ini.DeleteSection(section.view());
            return true;
        });
    }
    if (value.null()) {
        return SettingsUpdate(file, [&](IniText& ini) {
            ini.DeleteKey(section.view(), key.view());
            return true;
        });
    }
    if (!IniText::ValidSection(section.view()) || !IniText::ValidKey(key.view()) ||
        !IniText::ValidValue(value.view())) {
        DebugTrace("Settings::Write refused [%s] %s in %s", section.get(), key.get(), file.c_str());
        return false;
    }
    return SettingsUpdate(
        file, [&](IniText& ini) { return ini.Set(section.view(), key.view(), value.view()); });
}

int SettingsReadInt(const std::string& file, IniArg section, IniArg key, int def) {
    std::optional<std::string> value = ReadValue(file, section, key);
    return value ? SettingsParseInt(*value, def) : def;
}

bool SettingsWriteInt(const std::string& file, IniArg section, IniArg key, int value) {
    return SettingsWriteString(file, section, key, std::to_string(value));
}

bool SettingsReadBool(const std::string& file, IniArg section, IniArg key, bool def) {
    std::optional<std::string> value = ReadValue(file, section, key);
    // An existing empty value reads as false, not def.
    return value ? (!value->empty() && value->front() == 't') : def;
}

bool SettingsWriteBool(const std::string& file, IniArg section, IniArg key, bool value) {
    return SettingsWriteString(file, section, key, value ? "true" : "false");
}

long SettingsReadPosition(const std::string& file, IniArg section, IniArg key, long def) {
    std::optional<std::string> value = ReadValue(file, section, key);
    return value && !value->empty() ? SettingsParsePosition(*value) : def;
}

bool SettingsWritePosition(const std::string& file, IniArg section, IniArg key, long ms) {
    return SettingsWriteString(file, section, key, SettingsFormatPosition(ms));
}

int SettingsReadLevel(const std::string& file, IniArg section, IniArg key, int def) {
    std::optional<std::string> value = ReadValue(file, section, key);
    return value && !value->empty() ? SettingsParseLevel(*value) : def;
}

bool SettingsWriteLevel(const std::string& file, IniArg section, IniArg key, int db) {
    return SettingsWriteString(file, section, key, SettingsFormatLevel(db));
}

std::string SettingsItemKey(std::string_view name, int index, std::string_view suffix) {
    std::string key(name);
    key += std::to_string(index);
    key += suffix;
    return key;
}

int SettingsCountGet(const std::string& file, IniArg section, IniArg name) {
    return SettingsReadInt(file, section, std::string(name.view()) + "count", 0);
}

bool SettingsCountSet(const std::string& file, IniArg section, IniArg name, int count) {
    return SettingsWriteInt(file, section, std::string(name.view()) + "count", count);
}

// The edit runs under the file's lock; if the file cannot be read it never runs and def is
// answered. With the key missing and def 0, "1" is stored and 0 answered. A failed store is only
// traced.
int SettingsIncrementInt(const std::string& file, IniArg section, IniArg key, int def) {
    int old = def;
    if (section.null() || key.null()) {
        return def;
    }
    bool stored = SettingsUpdate(file, [&](IniText& ini) {
        std::optional<std::string> value = ini.Get(section.view(), key.view());
        old = value ? SettingsParseInt(*value, def) : def;
        return ini.Set(section.view(), key.view(), std::to_string(old + 1));
    });
    if (!stored) {
        DebugTrace("Settings::Increment [%s] %s not stored in %s", section.get(), key.get(),
                   file.c_str());
    }
    return old;
}

int SettingsCountIncrement(const std::string& file, IniArg section, IniArg name) {
    return SettingsIncrementInt(file, section, std::string(name.view()) + "count", 0);
}

bool SettingsMoveItem(const std::string& file, IniArg section, IniArg name, int to, int from,
                      IniArg suffix) {
    if (section.null()) {
        return false;
    }
    std::string fromKey = SettingsItemKey(name.view(), from, suffix.view());
    std::string toKey = SettingsItemKey(name.view(), to, suffix.view());
    // Read, delete and set happen on one IniText and one replace, so readers never see an
    // intermediate state; with to == from the item is rewritten with its own value.
    return SettingsUpdate(file, [&](IniText& ini) {
        std::string value = ini.Get(section.view(), fromKey).value_or("");
        ini.DeleteKey(section.view(), fromKey);
        return ini.Set(section.view(), toKey, value);
    });
}

bool SettingsFlush(const std::string& /*file*/) {
    return true;
}

IniText SettingsLoad(const std::string& file) {
    std::string text;
    bool exists = false;
    // Missing and unreadable files both give an empty IniText.
    if (!ReadWhole(file, &text, &exists, nullptr)) {
        text.clear();
    }
    return IniText(std::move(text));
}
