#pragma once

#include <functional>
#include <string>
#include <vector>

// The file-transfer dock: a portable recorder that shows up as a folder (a memory card, a
// recorder mounted over USB) is read like a folder of dictations, and its files go through the
// load queue.
struct DockTransferOptions {
    std::string szFolder;
    bool bDelete = true;    // "Delete files after loading"
    bool bOnlyNew = false;  // "Only load new files since previous dock"
};

DockTransferOptions ReadDockTransferOptions();
void StoreDockTransferOptions(const DockTransferOptions& options);

struct DockFile {
    std::string szPath;
    long long tWrite = 0;  // seconds since 1970
};

// The files of the folder and of its subfolders that the loader takes, oldest first; hidden
// files and folders are left out. With tSince > 0 only those written at or after it: a file of
// the same second as the newest one of the last dock may have come later, and the loader knows a
// file it has loaded already.
std::vector<DockFile> DockFilesToLoad(const std::string& szFolder, long long tSince);

struct DockTransferResult {
    int nQueued = 0;
    std::vector<std::string> refused;  // files the load queue did not take
    std::string szError;               // why nothing could be read; empty when all went well
};

// Queues the transfer folder's files with the delete option; with "only new", only files since
// the newest one queued by the last dock, and the newest one queued now is remembered.
DockTransferResult DockLoadFiles(
    const std::function<bool(const std::string& szPath, bool bDelete)>& queueLoad);
