#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whole-file and folder helpers. None shows a message; callers report failures.

// The first 65536 bytes of a file at most; nullopt when it cannot be opened or is empty.
std::optional<std::string> FileReadText(const std::string& path);
inline constexpr size_t kFileReadTextLimit = 65536;
// The whole file, any size; nullopt when it cannot be opened.
std::optional<std::string> FileReadAll(const std::string& path);
// Creates or truncates the file and writes the text.
bool FileWriteText(const std::string& path, std::string_view text);
// A C stream for reading and writing the file, created when missing (with FileCreationMode, so a
// file in the data folder is the user's alone) and emptied when bTruncate; null when it cannot be
// opened. The caller closes it.
std::FILE* FileOpenReadWriteStream(const std::string& path, bool bTruncate);

// Whether another program has the file open. Where the file system grants leases, a write
// lease is tried (it is refused while anyone else has the file open); elsewhere a file
// changed within the last two seconds counts as open. An exclusive LFile open elsewhere also
// counts. A missing file is not in use.
bool FileInUse(const std::string& path);

// The names of the regular files directly in a folder (and of links to them), in the folder's
// own order; names beginning with '.' are left out. Empty when the folder cannot be read.
std::vector<std::string> FolderFileNames(const std::string& folder);

// Deletes every file directly in the folder (names beginning with '.' are left alone) and then
// the folder; true when the folder is gone.
bool DeleteFolderAndFiles(const std::string& folder);
// The same, after doing so for every sub-folder whose name contains no '.'.
bool DeleteFolderAndFilesRecursive(const std::string& folder);
