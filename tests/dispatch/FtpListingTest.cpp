#include "dispatch/FtpListing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// 2026-12-13 12:00:00 UTC.
constexpr long long kNow = 1797163200;

struct ListingCase {
    const char* szLine;
    bool bParsed;
    const char* szName;
    long long tWrite;
    long long nSize;
    bool bDirectory;
};

void ExpectEntry(const ListingCase& c, const std::optional<FtpDirEntry>& entry) {
    SCOPED_TRACE(c.szLine);
    ASSERT_EQ(entry.has_value(), c.bParsed);
    if (!entry) {
        return;
    }
    EXPECT_EQ(entry->szName, c.szName);
    EXPECT_EQ(entry->tWrite, c.tWrite);
    EXPECT_EQ(entry->nSize, c.nSize);
    EXPECT_EQ(entry->bDirectory, c.bDirectory);
}

TEST(FtpListing, MlsdLines) {
    const ListingCase cases[] = {
        {"type=file;size=1234;modify=20261213110500; report.dct", true, "report.dct", kNow - 3300,
         1234, false},
        {"Type=File;Size=5;Modify=20261213110500.123; name with  spaces.wav\r", true,
         "name with  spaces.wav", kNow - 3300, 5, false},
        {"modify=20261213120000;perm=el;type=dir; Letters", true, "Letters", kNow, -1, true},
        {"size=7; no-type", true, "no-type", 0, 7, false},
        {"type=cdir;modify=20261213120000; .", false, "", 0, 0, false},
        {"type=pdir;modify=20261213120000; ..", false, "", 0, 0, false},
        {"type=OS.unix=slink:/etc;modify=20261213120000; link", false, "", 0, 0, false},
        {"type=file;size=1; ..", false, "", 0, 0, false},
        {"type=file;size=1; a/b.dct", false, "", 0, 0, false},
        {"type=file;size=1; evil\x1b[2J.dct", false, "", 0, 0, false},
        {"type=file;size=1;", false, "", 0, 0, false},
        // A LIST line is no MLSD line, though it has a space.
        {"-rw-r--r--   1 typist   pool   10 Dec 13 11:05 report.dct", false, "", 0, 0, false},
        {"type=file;modify=2026121312; short-date.dct", true, "short-date.dct", 0, -1, false},
    };
    for (const ListingCase& c : cases) {
        ExpectEntry(c, ParseMlsdLine(c.szLine));
    }
}

TEST(FtpListing, UnixListLines) {
    const ListingCase cases[] = {
        {"-rw-r--r--   1 typist   pool         1234 Dec 13 11:05 report.dct", true, "report.dct",
         kNow - 3300, 1234, false},
        {"-rw-r--r--   1 typist        77 Dec 13 11:05 no group.wav", true, "no group.wav",
         kNow - 3300, 77, false},
        {"-rw-r--r--   1 typist   pool   99 Jan  2  2024 old.mp3\r", true, "old.mp3", 1704153600,
         99, false},
        // A date without a year that would lie ahead belongs to last year.
        {"-rw-r--r--   1 typist   pool   10 Dec 24 08:00 christmas.dct", true, "christmas.dct",
         1766563200, 10, false},
        {"drwxr-xr-x   2 typist   pool 4096 Nov 30 09:00 Letters", true, "Letters", 1796029200,
         4096, true},
        {"lrwxrwxrwx   1 typist   pool   12 Dec 13 11:05 latest.dct -> report.dct", true,
         "latest.dct", kNow - 3300, 12, false},
        {"crw-rw-rw-   1 root     root 1, 3 Dec 13 11:05 null", false, "", 0, 0, false},
        {"total 12", false, "", 0, 0, false},
        {"-rw-r--r--   1 typist   pool   10 Dec 13 25:00 bad-time.dct", false, "", 0, 0, false},
        {"-rw-r--r--   1 typist   pool   10 Dec 13 11:05 ..", false, "", 0, 0, false},
        {"-rw-r--r--   1 typist   pool   10 Dec 13 11:05 ", false, "", 0, 0, false},
        {"", false, "", 0, 0, false},
    };
    for (const ListingCase& c : cases) {
        ExpectEntry(c, ParseListLine(c.szLine, kNow));
    }
}

TEST(FtpListing, DosListLines) {
    const ListingCase cases[] = {
        {"12-13-26  11:05AM                 1234 report.dct", true, "report.dct", kNow - 3300, 1234,
         false},
        {"12-13-26  12:00PM       <DIR>          Letters", true, "Letters", kNow, -1, true},
        {"12-13-26  12:00AM                    1 midnight.wav", true, "midnight.wav", kNow - 43200,
         1, false},
        {"12-13-2026  11:05AM   5 four digits.mp3\r", true, "four digits.mp3", kNow - 3300, 5,
         false},
        {"01-02-99  01:00PM   5 last-century.wav", true, "last-century.wav", 915282000, 5, false},
        {"12-13-26  13:05PM   5 bad-hour.wav", false, "", 0, 0, false},
        {"12-13-26  11:05XM   5 bad-half.wav", false, "", 0, 0, false},
        {"12-13-26  11:05AM   12k bad-size.wav", false, "", 0, 0, false},
        {"12/13/26  11:05AM   5 slashes.wav", false, "", 0, 0, false},
        {"12-13-26  11:05AM   5", false, "", 0, 0, false},
    };
    for (const ListingCase& c : cases) {
        ExpectEntry(c, ParseListLine(c.szLine, kNow));
    }
}

TEST(FtpListing, ServerFieldForms) {
    struct Case {
        const char* szServer;
        bool bValid;
        CurlFtpScheme scheme;
        const char* szHost;
        int nPort;
    } cases[] = {
        {"ftp.example.com", true, CurlFtpScheme::Ftp, "ftp.example.com", 21},
        {"  ftp.example.com ", true, CurlFtpScheme::Ftp, "ftp.example.com", 21},
        {"ftp.example.com:2121", true, CurlFtpScheme::Ftp, "ftp.example.com", 2121},
        {"ftp://host/dir", true, CurlFtpScheme::Ftp, "host", 21},
        {"FTPS://host:990", true, CurlFtpScheme::Ftps, "host", 990},
        {"ftps://host", true, CurlFtpScheme::Ftps, "host", 21},
        {"sftp://host", true, CurlFtpScheme::Sftp, "host", 22},
        {"sftp://[::1]:2222", true, CurlFtpScheme::Sftp, "::1", 2222},
        {"[::1]", true, CurlFtpScheme::Ftp, "::1", 21},
        {"::1", true, CurlFtpScheme::Ftp, "::1", 21},
        {"http://host", false, CurlFtpScheme::Ftp, "", 0},
        {"host:0", false, CurlFtpScheme::Ftp, "", 0},
        {"host:65536", false, CurlFtpScheme::Ftp, "", 0},
        {"host:21x", false, CurlFtpScheme::Ftp, "", 0},
        {"ftp://user@host", false, CurlFtpScheme::Ftp, "", 0},
        {"", false, CurlFtpScheme::Ftp, "", 0},
        {"ftp://", false, CurlFtpScheme::Ftp, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szServer);
        std::optional<CurlFtpServer> server = ParseFtpServer(c.szServer);
        ASSERT_EQ(server.has_value(), c.bValid);
        if (server) {
            EXPECT_EQ(server->scheme, c.scheme);
            EXPECT_EQ(server->szHost, c.szHost);
            EXPECT_EQ(server->nPort, c.nPort);
        }
    }
}

TEST(FtpListing, LogOnPathParts) {
    struct Case {
        const char* szPath;
        FtpLogOnPath parts;
    } cases[] = {
        {"ftp://pool:s3cret@host:2121/in/box", {"ftp://host:2121", "pool", "s3cret", "in/box"}},
        {"host", {"host", "", "", ""}},
        {"anna@host/in", {"host", "anna", "", "in"}},
        {"sftp://anna:a:b@host", {"sftp://host", "anna", "a:b", ""}},
        {"host/", {"host", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szPath);
        FtpLogOnPath parts = SplitFtpLogOnPath(c.szPath);
        EXPECT_EQ(parts.szServer, c.parts.szServer);
        EXPECT_EQ(parts.szUser, c.parts.szUser);
        EXPECT_EQ(parts.szPassword, c.parts.szPassword);
        EXPECT_EQ(parts.szDirectory, c.parts.szDirectory);
    }
}

}  // namespace
