/*
 * Reads and writes the incoming-source list, kept as indexed settings entries where a type of -1
 * marks a removed slot. IncomingRows turns every live slot into display text and keeps its slot
 * index. IncomingSlotForAdd reuses the first removed slot. StoreIncomingProperties checks and
 * writes one slot, raising the count only when the slot lies at or past it.
 */
#include "app/IncomingSourceList.h"

#include <QFile>

#include "loading/IncomingSources.h"
#include "runtime/SettingsDefaults.h"

namespace {

std::string LoadModeText(const IncomingSource& source) {
    switch (source.nLoadMode) {
        case INCOMING_MANUAL_ONE:
            return "Manual (one at a time)";
        case INCOMING_MANUAL_ALL:
            return "Manual (all files)";
        case INCOMING_AUTOMATIC:
            // Automatic mode with a 15 minute interval gives "Automatic every 15 mins"; an unknown
            // mode gives empty text.
            return "Automatic every " + std::to_string(source.nCheckInterval) + " mins";
        default:
            return {};
    }
}

std::string FileTypesText(int nFileTypes) {
    static const char* const kNames[] = {"dct ", "wav ", "mp3 ", "aif "};
    std::string szText;
    // Bit 0 is dct, bit 1 wav, bit 2 mp3, bit 3 aif. A mask of 5 gives "dct mp3 " with its
    // trailing space; higher bits are ignored.
    for (int iBit = 0; iBit < 4; iBit++) {
        if (nFileTypes & (1 << iBit)) {
            szText += kNames[iBit];
        }
    }
    return szText;
}

}  // namespace

std::vector<IncomingRow> IncomingRows() {
    std::vector<IncomingRow> rows;
    const int nCount = IncomingSourceCount();
    for (int i = 0; i < nCount; i++) {
        const IncomingSource source = ReadIncomingSource(i);
        // Removed slots are skipped, but row.i keeps the slot number, so later rows still point at
        // their own slot.
        if (source.nType == -1) {
            continue;
        }
        IncomingRow row;
        row.i = i;
        row.szIncoming = source.nType == INCOMING_TYPE_FOLDER ? "Folder (" + source.szFolder + ")"
                                                              : "FTP (" + source.szServer + ")";
        row.szLoadMode = LoadModeText(source);
        row.szFileTypes = FileTypesText(source.nFileTypes);
        rows.push_back(row);
    }
    return rows;
}

int IncomingSlotForAdd() {
    const int nCount = IncomingSourceCount();
    for (int i = 0; i < nCount; i++) {
        // Only the type entry of each slot is read; reusing a gap leaves the count as it is.
        if (ReadRegistryAt(kIncomingType, i) == -1) {
            return i;
        }
    }
    return nCount;
}

void RemoveIncomingSource(int i) {
    // Only the type is marked; the slot's other fields and the count are left in place.
    WriteRegistryAt(kIncomingType, i, -1);
}

IncomingProperties IncomingProperties::Load(int i) {
    const IncomingSource source = ReadIncomingSource(i);
    IncomingProperties properties;
    properties.nType = source.nType;
    properties.szFolder = source.szFolder;
    properties.szServer = source.szServer;
    properties.szUser = source.szUser;
    properties.szPassword = source.szPassword;
    properties.szDir = source.szDir;
    properties.nLoadMode = source.nLoadMode;
    properties.nCheckInterval = source.nCheckInterval;
    properties.nFileTypes = source.nFileTypes;
    return properties;
}

namespace {

std::string PropertiesError(const IncomingProperties& p) {
    // Checks run in this order and the first failure is the message returned; an empty string
    // means the properties pass.
    if (p.nType == INCOMING_TYPE_FOLDER && p.szFolder.empty()) {
        return "The folder specified is invalid. Please select a valid folder to receive the "
               "dictations from.";
    }
    if (p.nType == INCOMING_TYPE_FTP &&
        (p.szServer.empty() || p.szUser.empty() || p.szPassword.empty() || p.szDir.empty())) {
        return "FTP Server or user details are required. If you don't know what they are, contact "
               "your typing server or the ftp hosting server company.";
    }
    if (p.nLoadMode < 0) {
        return "Please select the loading mode.";
    }
    return {};
}

}  // namespace

std::string StoreIncomingProperties(int i, const IncomingProperties& p) {
    // The file types are written before any check, and the folder and FTP fields are written
    // whether or not they pass, so what was typed survives an error.
    WriteRegistryAt(kIncomingFileTypes, i, p.nFileTypes);
    if (p.nType < 0) {
        return "Please select the incoming source.";
    }
    WriteRegistryAt(kIncomingFolder, i, p.szFolder);
    WriteRegistryAt(kIncomingFtpServer, i, p.szServer);
    WriteRegistryAt(kIncomingUserName, i, p.szUser);
    WriteRegistryAt(kIncomingPassword, i, p.szPassword);
    WriteRegistryAt(kIncomingDir, i, p.szDir);
    std::string szError = PropertiesError(p);
    if (!szError.empty()) {
        return szError;
    }
    // Type, load mode and interval are written only after the checks pass, so a free slot stays
    // marked -1 until its properties are valid.
    WriteRegistryAt(kIncomingType, i, p.nType);
    WriteRegistryAt(kIncomingLoadMode, i, p.nLoadMode);
    WriteRegistryAt(kIncomingCheckInterval, i, p.nCheckInterval);
    // Storing into slot 3 of a three-slot list raises the count to 4; a reused gap leaves the
    // count alone.
    if (i >= IncomingSourceCount()) {
        WriteRegistry(kIncomingCount, i + 1);
    }
    return {};
}

bool FolderAllowsWriting(const std::string& szFolder) {
    // Writability is tested by creating a probe file in the folder.
    QFile probe(QString::fromStdString(szFolder) + QStringLiteral("/__wt"));
    // NewOnly refuses a file that already exists, so a leftover probe of that name also makes the
    // folder count as not writable.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return false;
    }
    probe.close();
    // The result is the removal's, so a folder where the probe can be created but not deleted
    // counts as not writable.
    return probe.remove();
}
