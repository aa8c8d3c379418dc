#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/CurlFtp.h"

// One entry of a remote directory.
struct FtpDirEntry {
    std::string szName;
    long long tWrite = 0;  // last write, seconds since 1970 as the server states it; 0 unknown
    long long nSize = -1;  // -1 unknown
    bool bDirectory = false;
};

// Parsers of listing lines. Everything in a listing comes from the server and is untrusted: a
// line that does not parse, and an entry whose name could not be a plain file name in the
// listed directory (empty, ".", "..", a '/' or a control character in it), give nullopt and are
// skipped. "Now" is needed for "ls -l" dates without a year (they fall within the last year).

// An MLSD line: "fact=value;fact=value; name".
std::optional<FtpDirEntry> ParseMlsdLine(std::string_view line);
// A LIST line in the Unix "ls -l" form or the DOS form ("12-13-26  09:05AM  1234 name").
std::optional<FtpDirEntry> ParseListLine(std::string_view line, long long tNow);

// What the server field of a source or a forward names: a bare server name ("host", plain FTP
// on port 21), "host:port", or a URL "ftp://", "ftps://" (explicit TLS) or "sftp://" with an
// optional ":port" ("[::1]:2121" for an IPv6 address). Anything after the server ("/dir") is
// left out. nullopt when no server is named or the port or scheme is not one of these.
std::optional<CurlFtpServer> ParseFtpServer(std::string_view szServer);

// "[scheme://][user[:password]@]server[/directory]" split as the log-on by path does: the
// credentials at the first '@', the user at the first ':', the directory after the first '/'.
struct FtpLogOnPath {
    std::string szServer;  // with its scheme and port
    std::string szUser;
    std::string szPassword;
    std::string szDirectory;
};
FtpLogOnPath SplitFtpLogOnPath(std::string_view szPath);
