/*
 * Parses FTP directory listing lines into FtpDirEntry values and takes apart FTP server strings.
 * ParseListLine tells a DOS-style line, which starts with a digit, from a Unix ls line;
 * ParseMlsdLine reads the machine-readable facts format. Each listing parser yields nullopt rather
 * than a partial entry when a required field fails. Times become UTC seconds since 1970 through
 * CalendarSeconds, and Unix lines without a year use the caller's current time to choose one.
 * ParseFtpServer and SplitFtpLogOnPath split what the user typed as the server into scheme, host,
 * port, credentials and directory.
 */
#include "dispatch/FtpListing.h"

#include <time.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// A name is refused when it is empty, "." or "..", or when it holds a control character, DEL or
// '/'. An accepted entry therefore names something inside the listed directory.
bool NameIsPlain(std::string_view szName) {
    if (szName.empty() || szName == "." || szName == "..") {
        return false;
    }
    for (unsigned char c : szName) {
        if (c < 0x20 || c == 0x7f || c == '/') {
            return false;
        }
    }
    return true;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The decimal number in text, which AllDigits accepted; nullopt past 18 digits.
std::optional<long long> Number(std::string_view text) {
    // 18 digits stay below 10^18, so the running value cannot overflow a long long, whose limit is
    // about 9.2·10^18.
    if (!AllDigits(text) || text.size() > 18) {
        return std::nullopt;
    }
    long long n = 0;
    for (char c : text) {
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// Seconds since 1970 of a UTC calendar time; nullopt when a field is out of range.
std::optional<long long> CalendarSeconds(int nYear, int nMonth, int nDay, int nHour, int nMinute,
                                         int nSecond) {
    // Seconds up to 60 allow a leap second, and timegm reads the fields as UTC, so listing times
    // are taken as UTC.
    if (nYear < 1970 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour > 23 ||
        nMinute > 59 || nSecond > 60 || nHour < 0 || nMinute < 0 || nSecond < 0) {
        return std::nullopt;
    }
    struct tm calendar = {};
    calendar.tm_year = nYear - 1900;
    calendar.tm_mon = nMonth - 1;
    calendar.tm_mday = nDay;
    calendar.tm_hour = nHour;
    calendar.tm_min = nMinute;
    calendar.tm_sec = nSecond;
    return static_cast<long long>(timegm(&calendar));
}

// The words of a line and where each starts.
struct Word {
    std::string_view text;
    size_t iStart;
};
// At most nMost words are split off, so what follows the last one stays whole for RestAfter; each
// word keeps its start offset so the rest of the line can be found.
std::vector<Word> SplitWords(std::string_view line, size_t nMost) {
    std::vector<Word> words;
    size_t i = 0;
    while (words.size() < nMost) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        size_t iStart = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        words.push_back({line.substr(iStart, i - iStart), iStart});
    }
    return words;
}

// The rest of the line after the word: the name, which may hold spaces.
std::string_view RestAfter(std::string_view line, const Word& word) {
    // Starts right after the word and skips only the blanks between, so a name with inner or
    // trailing spaces is kept whole.
    size_t i = word.iStart + word.text.size();
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
        ++i;
    }
    return line.substr(i);
}

std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    return line;
}

// Case-insensitive: "Dec", "DEC" and "dec" all give 12; anything else gives 0, which callers test
// as false.
int MonthOf(std::string_view word) {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string lower = Lower(word);
    for (int i = 0; i < 12; ++i) {
        if (lower == kMonths[i]) {
            return i + 1;
        }
    }
    return 0;
}

// "HH:MM" into hour and minute.
bool ParseClock(std::string_view text, int& nHour, int& nMinute) {
    // Both halves must be two digits: "09:05" gives 9 and 5, while "9:05" is refused by its
    // length.
    if (text.size() != 5 || text[2] != ':') {
        return false;
    }
    auto hour = Number(text.substr(0, 2));
    auto minute = Number(text.substr(3, 2));
    if (!hour || !minute) {
        return false;
    }
    nHour = static_cast<int>(*hour);
    nMinute = static_cast<int>(*minute);
    return true;
}

// "Dec 13 12:00" (within the last year before now) or "Dec 13 2025".
std::optional<long long> UnixDate(std::string_view month, std::string_view day,
                                  std::string_view yearOrClock, long long tNow) {
    int nMonth = MonthOf(month);
    auto nDay = Number(day);
    if (!nMonth || !nDay) {
        return std::nullopt;
    }
    // A four-digit third word is a year, with the time set to midnight; anything else must be an
    // "HH:MM" clock.
    if (auto nYear = Number(yearOrClock); nYear && yearOrClock.size() == 4) {
        return CalendarSeconds(static_cast<int>(*nYear), nMonth, static_cast<int>(*nDay), 0, 0, 0);
    }
    int nHour = 0;
    int nMinute = 0;
    if (!ParseClock(yearOrClock, nHour, nMinute)) {
        return std::nullopt;
    }
    // gmtime_r gives the current year in UTC, the same zone CalendarSeconds uses.
    time_t now = static_cast<time_t>(tNow);
    struct tm today = {};
    gmtime_r(&now, &today);
    int nYear = today.tm_year + 1900;
    auto t = CalendarSeconds(nYear, nMonth, static_cast<int>(*nDay), nHour, nMinute, 0);
    // A date more than a day ahead is last year's: ls leaves the year out for recent files
    // only, and the day allows for the server's time zone.
    if (t && *t > tNow + 86400) {
        // For example, with now early in January, a December listing time first lands nearly a
        // year ahead, so it moves to the year before.
        t = CalendarSeconds(nYear - 1, nMonth, static_cast<int>(*nDay), nHour, nMinute, 0);
    }
    return t;
}

std::optional<FtpDirEntry> ParseUnixLine(std::string_view line, long long tNow) {
    // Nine words: permissions, links, owner, group, size, month, day, time or year, and the first
    // word of the name. The whole name is later taken from the line.
    std::vector<Word> words = SplitWords(line, 9);
    // The first word must look like a permission string of at least 10 characters, such as
    // "-rw-r--r--".
    if (words.size() < 8 || words[0].text.size() < 10) {
        return std::nullopt;
    }
    // Only plain files, directories and links are accepted; other types give nullopt.
    char cType = words[0].text[0];
    if (cType != '-' && cType != 'd' && cType != 'l') {
        return std::nullopt;
    }
    // Some servers leave out the group: the date is the first month name after the size.
    for (size_t i = 3; i + 2 < words.size(); ++i) {
        // A month name right after an all-digit word marks the date. In "perms 1 own grp 1234
        // <month> <day> <time> name" that is i = 5, with size 1234. The check i + 2 < size keeps
        // the time word inside the split words.
        if (!MonthOf(words[i].text) || !AllDigits(words[i - 1].text)) {
            continue;
        }
        auto tWrite = UnixDate(words[i].text, words[i + 1].text, words[i + 2].text, tNow);
        if (!tWrite) {
            // A date that does not parse ends the line rather than trying a later month word.
            return std::nullopt;
        }
        std::string_view name = RestAfter(line, words[i + 2]);
        if (cType == 'l') {
            // A link's name stops before " -> target".
            name = name.substr(0, name.find(" -> "));
        }
        if (!NameIsPlain(name)) {
            return std::nullopt;
        }
        // An all-digit size too long for Number gives -1.
        return FtpDirEntry{std::string(name), *tWrite, Number(words[i - 1].text).value_or(-1),
                           cType == 'd'};
    }
    return std::nullopt;
}

// "12-13-26  09:05AM  <DIR>  name" or "... 1234 name"; two-digit years before 70 are 20xx.
std::optional<FtpDirEntry> ParseDosLine(std::string_view line) {
    // Three words are split off: date, clock, and size or <DIR>; the name is the rest of the line.
    std::vector<Word> words = SplitWords(line, 3);
    if (words.size() < 3) {
        return std::nullopt;
    }
    std::string_view date = words[0].text;
    std::string_view clock = words[1].text;
    // The date must be MM-DD-YY or MM-DD-YYYY, and the clock 7 characters such as "09:05AM".
    if ((date.size() != 8 && date.size() != 10) || date[2] != '-' || date[5] != '-' ||
        clock.size() != 7) {
        return std::nullopt;
    }
    auto nMonth = Number(date.substr(0, 2));
    auto nDay = Number(date.substr(3, 2));
    auto nYear = Number(date.substr(6));
    int nHour = 0;
    int nMinute = 0;
    std::string half = Lower(clock.substr(5));
    if (!nMonth || !nDay || !nYear || !ParseClock(clock.substr(0, 5), nHour, nMinute) ||
        (half != "am" && half != "pm") || nHour < 1 || nHour > 12) {
        return std::nullopt;
    }
    // 12 AM maps to hour 0 and 12 PM to hour 12: "12:30AM" gives 0:30 and "01:15PM" gives 13:15.
    nHour = nHour % 12 + (half == "pm" ? 12 : 0);
    // With two-digit years, 69 gives 2069 and 70 gives 1970.
    long long nFullYear = date.size() == 10 ? *nYear : (*nYear < 70 ? 2000 : 1900) + *nYear;
    auto tWrite = CalendarSeconds(static_cast<int>(nFullYear), static_cast<int>(*nMonth),
                                  static_cast<int>(*nDay), nHour, nMinute, 0);
    std::string_view sizeOrDir = words[2].text;
    // "<DIR>" in any case marks a directory, whose size is -1.
    bool bDirectory = Lower(sizeOrDir) == "<dir>";
    std::string_view name = RestAfter(line, words[2]);
    if (!tWrite || (!bDirectory && !AllDigits(sizeOrDir)) || !NameIsPlain(name)) {
        return std::nullopt;
    }
    return FtpDirEntry{std::string(name), *tWrite, bDirectory ? -1 : Number(sizeOrDir).value_or(-1),
                       bDirectory};
}

// "YYYYMMDDHHMMSS" with optional fraction.
std::optional<long long> MlsdTime(std::string_view value) {
    // A fraction after '.' is dropped, so 14 digits followed by ".123" keep just the 14 digits.
    value = value.substr(0, value.find('.'));
    if (value.size() != 14 || !AllDigits(value)) {
        return std::nullopt;
    }
    // Number always has a value here, since all 14 characters were checked as digits and no field
    // is longer than 4.
    auto field = [&](size_t i, size_t n) { return static_cast<int>(*Number(value.substr(i, n))); };
    return CalendarSeconds(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2),
                           field(12, 2));
}

}  // namespace

std::optional<FtpDirEntry> ParseMlsdLine(std::string_view line) {
    line = TrimLineEnd(line);
    // Facts come before the first space and the name after it, so a name holding spaces stays
    // whole.
    size_t iSpace = line.find(' ');
    if (iSpace == std::string_view::npos) {
        return std::nullopt;
    }
    FtpDirEntry entry;
    entry.szName = std::string(line.substr(iSpace + 1));
    std::string_view facts = line.substr(0, iSpace);
    // Without a type fact the entry counts as a file, but at least one fact with '=' must still be
    // present.
    std::string szType = "file";
    bool bAnyFact = false;
    while (!facts.empty()) {
        size_t iEnd = facts.find(';');
        std::string_view fact = facts.substr(0, iEnd);
        // The trailing ';' after the last fact leaves an empty remainder, which ends the loop.
        facts = iEnd == std::string_view::npos ? std::string_view() : facts.substr(iEnd + 1);
        size_t iEquals = fact.find('=');
        if (iEquals == std::string_view::npos) {
            continue;
        }
        bAnyFact = true;
        std::string szFact = Lower(fact.substr(0, iEquals));
        std::string_view value = fact.substr(iEquals + 1);
        if (szFact == "type") {
            szType = Lower(value);
        } else if (szFact == "size") {
            // An unparsable size gives -1 and an unparsable modify time gives 0, without refusing
            // the line.
            entry.nSize = Number(value).value_or(-1);
        } else if (szFact == "modify") {
            entry.tWrite = MlsdTime(value).value_or(0);
        }
    }
    // Only "file" and "dir" pass, so the cdir and pdir entries for the listed directory and its
    // parent are dropped.
    if (!bAnyFact || (szType != "file" && szType != "dir") || !NameIsPlain(entry.szName)) {
        return std::nullopt;
    }
    entry.bDirectory = szType == "dir";
    return entry;
}

std::optional<FtpDirEntry> ParseListLine(std::string_view line, long long tNow) {
    line = TrimLineEnd(line);
    // A line starting with a digit is taken as DOS style (date first); anything else goes to the
    // Unix parser.
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
        return ParseDosLine(line);
    }
    return ParseUnixLine(line, tNow);
}

std::optional<CurlFtpServer> ParseFtpServer(std::string_view szServer) {
    while (!szServer.empty() && std::isspace(static_cast<unsigned char>(szServer.front()))) {
        szServer.remove_prefix(1);
    }
    while (!szServer.empty() && std::isspace(static_cast<unsigned char>(szServer.back()))) {
        szServer.remove_suffix(1);
    }
    CurlFtpServer server;
    // Only ftp, ftps and sftp are accepted. sftp also sets the default port to 22, which an
    // explicit port below still overrides.
    if (size_t iScheme = szServer.find("://"); iScheme != std::string_view::npos) {
        std::string szScheme = Lower(szServer.substr(0, iScheme));
        if (szScheme == "ftps") {
            server.scheme = CurlFtpScheme::Ftps;
        } else if (szScheme == "sftp") {
            server.scheme = CurlFtpScheme::Sftp;
            server.nPort = 22;
        } else if (szScheme != "ftp") {
            return std::nullopt;
        }
        szServer.remove_prefix(iScheme + 3);
    }
    // Anything from the first '/' on is ignored here.
    std::string_view authority = szServer.substr(0, szServer.find('/'));
    std::string_view port;
    // A bracketed IPv6 address may carry a port after "]:", as in "[::1]:2121"; anything else
    // after ']' is refused.
    if (!authority.empty() && authority[0] == '[') {
        size_t iClose = authority.find(']');
        if (iClose == std::string_view::npos) {
            return std::nullopt;
        }
        server.szHost = std::string(authority.substr(1, iClose - 1));
        std::string_view after = authority.substr(iClose + 1);
        if (!after.empty() && after[0] != ':') {
            return std::nullopt;
        }
        port = after.empty() ? after : after.substr(1);
    } else if (size_t iColon = authority.find(':');
               iColon != std::string_view::npos &&
               authority.find(':', iColon + 1) == std::string_view::npos) {
        // Exactly one colon separates host from port. With two or more, as in a bare IPv6 address,
        // the whole authority is the host and no port is read.
        server.szHost = std::string(authority.substr(0, iColon));
        port = authority.substr(iColon + 1);
    } else {
        server.szHost = std::string(authority);
    }
    // An '@' means credentials were typed into the server field, which this form does not take.
    if (server.szHost.empty() || server.szHost.find('@') != std::string::npos) {
        return std::nullopt;
    }
    if (!port.empty()) {
        auto nPort = Number(port);
        // The port must be 1..65535; without a port, the scheme's default set above stays.
        if (!nPort || *nPort < 1 || *nPort > 65535) {
            return std::nullopt;
        }
        server.nPort = static_cast<int>(*nPort);
    }
    return server;
}

FtpLogOnPath SplitFtpLogOnPath(std::string_view szPath) {
    FtpLogOnPath parts;
    std::string_view scheme;
    if (size_t iScheme = szPath.find("://"); iScheme != std::string_view::npos) {
        scheme = szPath.substr(0, iScheme + 3);
        szPath.remove_prefix(iScheme + 3);
    }
    std::string_view server = szPath;
    if (size_t iAt = szPath.find('@'); iAt != std::string_view::npos) {
        std::string_view credentials = szPath.substr(0, iAt);
        server = szPath.substr(iAt + 1);
        // Without ':' the whole credential is the user, and the password is left unset.
        size_t iColon = credentials.find(':');
        parts.szUser = std::string(credentials.substr(0, iColon));
        if (iColon != std::string_view::npos) {
            parts.szPassword = std::string(credentials.substr(iColon + 1));
        }
    }
    // Without '/' the directory is left unset.
    size_t iSlash = server.find('/');
    parts.szServer = std::string(scheme) + std::string(server.substr(0, iSlash));
    if (iSlash != std::string_view::npos) {
        parts.szDirectory = std::string(server.substr(iSlash + 1));
    }
    return parts;
}
