/*
 * Reads a recorder's transfer folder like a folder of dictations. DockFilesToLoad walks it to a
 * limited depth, keeps the loadable files written at or after a given time and orders them oldest
 * first. DockLoadFiles hands each of them to the caller's queue callback with the delete option.
 * With "only new" on, the newest write time among the files the queue took is stored, and the next
 * dock starts from it.
 */
#include "dock/DockTransfer.h"

#include <algorithm>
#include <filesystem>

#include "loading/LoadListItem.h"
#include "runtime/SettingsDefaults.h"

namespace fs = std::filesystem;

namespace {

// Recorders keep their files a folder or two down (one per button or author); deeper than this
// is not a recorder's card.
constexpr int kMaxDepth = 4;

bool Hidden(const fs::path& path) {
    const std::string szName = path.filename().string();
    // A name beginning with '.' counts as hidden; an empty file name does not.
    return !szName.empty() && szName[0] == '.';
}

void AddIfLoadable(const fs::directory_entry& entry, long long tSince,
                   std::vector<DockFile>& files) {
    std::error_code error;
    // An error while checking the entry counts as not a regular file, so the entry is skipped.
    if (!entry.is_regular_file(error) || !IsLoadableFile(entry.path().string())) {
        return;
    }
    InputTimes times;
    // A file whose times cannot be read is left out; with tSince 0, every file with a readable
    // time is kept.
    if (ReadInputTimes(entry.path().string(), times) && times.tWrite >= tSince) {
        files.push_back({entry.path().string(), times.tWrite});
    }
}

}  // namespace

DockTransferOptions ReadDockTransferOptions() {
    return {ReadSetting(kDockTnfFolder), ReadSetting(kDockTnfDelete), ReadSetting(kDockTnfNew)};
}

void StoreDockTransferOptions(const DockTransferOptions& options) {
    WriteSetting(kDockTnfFolder, options.szFolder);
    WriteSetting(kDockTnfDelete, options.bDelete);
    WriteSetting(kDockTnfNew, options.bOnlyNew);
}

std::vector<DockFile> DockFilesToLoad(const std::string& szFolder, long long tSince) {
    std::vector<DockFile> files;
    std::error_code error;
    // Folders the process may not read are skipped rather than ending the walk; a folder that
    // cannot be opened at all gives an empty list.
    fs::recursive_directory_iterator it(szFolder, fs::directory_options::skip_permission_denied,
                                        error);
    // An error while advancing ends the walk, but the files found so far are still returned.
    for (fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        const bool bHidden = Hidden(it->path());
        // depth() is 0 for entries directly in the folder, so a subfolder at depth 3 is listed but
        // not entered. Files are found in the folder and in up to three levels of subfolders. A
        // hidden folder is neither entered nor added.
        if (bHidden || it.depth() + 1 >= kMaxDepth) {
            it.disable_recursion_pending();
        }
        if (!bHidden) {
            AddIfLoadable(*it, tSince, files);
        }
    }
    std::stable_sort(files.begin(), files.end(), [](const DockFile& a, const DockFile& b) {
        // Files of the same second keep a fixed order by path: "b.wav" and "a.wav" both written at
        // 500 give a.wav first.
        return a.tWrite != b.tWrite ? a.tWrite < b.tWrite : a.szPath < b.szPath;
    });
    return files;
}

DockTransferResult DockLoadFiles(
    const std::function<bool(const std::string& szPath, bool bDelete)>& queueLoad) {
    const DockTransferOptions options = ReadDockTransferOptions();
    DockTransferResult result;
    std::error_code error;
    if (options.szFolder.empty()) {
        result.szError = "Please choose the folder your portable recorder shows up as.";
        return result;
    }
    if (!fs::is_directory(options.szFolder, error)) {
        result.szError = "The folder \"" + options.szFolder +
                         "\" cannot be found. Please check that your portable recorder is "
                         "connected.";
        return result;
    }
    // Without "only new", tSince is 0 and every loadable file is queued.
    const long long tSince = options.bOnlyNew ? ReadSetting(kDockTnfDate) : 0;
    long long tNewest = tSince;
    for (const DockFile& file : DockFilesToLoad(options.szFolder, tSince)) {
        // A refused file does not move tNewest, so it is not counted as loaded.
        if (!queueLoad(file.szPath, options.bDelete)) {
            result.refused.push_back(file.szPath);
            continue;
        }
        result.nQueued++;
        tNewest = std::max(tNewest, file.tWrite);
    }
    // The stored date only moves forward, and only when at least one file newer than it was
    // queued.
    if (options.bOnlyNew && tNewest > tSince) {
        WriteSetting(kDockTnfDate, static_cast<int>(tNewest));
    }
    return result;
}
