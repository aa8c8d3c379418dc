#include "loading/LProcessList.h"

#include <algorithm>
#include <vector>

#include "runtime/DebugLog.h"
#include "runtime/LFile.h"

namespace {

// Another thread or process holds the queue only for one short read or write.
constexpr int QUEUE_OPEN_WAIT_MS = 5000;

void StoreHeader(uint8_t* pBytes, const LProcessListHeader& header) {
    const uint32_t uWords[3] = {header.uVersion, header.uFailCount, header.uSizeOfT};
    const int nWidths[3] = {2, 2, 4};
    for (int w = 0, iByte = 0; w < 3; w++) {
        for (int i = 0; i < nWidths[w]; i++) {
            pBytes[iByte++] = uint8_t(uWords[w] >> (8 * i));
        }
    }
}

LProcessListHeader LoadHeader(const uint8_t* pBytes) {
    LProcessListHeader header;
    header.uVersion = uint16_t(pBytes[0] | pBytes[1] << 8);
    header.uFailCount = uint16_t(pBytes[2] | pBytes[3] << 8);
    header.uSizeOfT = uint32_t(pBytes[4]) | uint32_t(pBytes[5]) << 8 | uint32_t(pBytes[6]) << 16 |
                      uint32_t(pBytes[7]) << 24;
    return header;
}

bool WriteHeader(LFile& file, const LProcessListHeader& header) {
    uint8_t bytes[LPROCESSLIST_HEADER_BYTES];
    StoreHeader(bytes, header);
    file.Seek(0, LFileSeek::Begin);
    return file.Write(bytes, sizeof(bytes)) == long(sizeof(bytes));
}

bool PutItem(LFile& file, long long nAt, const void* pItem, size_t uItemSize) {
    if (nAt == 0 && !WriteHeader(file, {1, 0, uint32_t(uItemSize)})) {
        return false;
    }
    file.Seek(std::max<long long>(nAt, LPROCESSLIST_HEADER_BYTES), LFileSeek::Begin);
    return file.Write(pItem, uItemSize) == long(uItemSize);
}

// Emptied through the handle that holds the lock, never unlinked by its path: an add waiting
// for the lock then writes into this same file rather than into one deleted under it.
void EmptyLocked(LFile& file) {
    file.Seek(0, LFileSeek::Begin);
    file.Truncate();
}

// Why a header found at start cannot be resumed; null when it can.
const char* RefuseHeader(const LProcessListHeader& header, size_t uItemSize) {
    if (header.uVersion != LPROCESSLIST_VERSION) {
        return "plh.uVersion != LPROCESSLIST_VERSION";
    }
    if (header.uSizeOfT != uItemSize) {
        return "plh.uSizeOfT != sizeof(T)";
    }
    if (header.uFailCount > 1) {
        return "plh.uFailCount > 1 so abandon it!";
    }
    return nullptr;
}

}  // namespace

size_t LProcessListFile::ItemsIn(long long nFileSize) const {
    if (nFileSize <= static_cast<long long>(LPROCESSLIST_HEADER_BYTES)) {
        return 0;
    }
    return size_t(nFileSize - LPROCESSLIST_HEADER_BYTES) / m_uItemSize;
}

long long LProcessListFile::WholeItemsEnd(long long nFileSize) const {
    if (nFileSize < static_cast<long long>(LPROCESSLIST_HEADER_BYTES)) {
        return 0;
    }
    return static_cast<long long>(LPROCESSLIST_HEADER_BYTES + ItemsIn(nFileSize) * m_uItemSize);
}

size_t LProcessListFile::Resume() {
    LFile file;
    if (!file.Open(m_szPath, LFILE_READ | LFILE_WRITE, LFILE_SHARE_NONE,
                   LFileDisposition::OpenAlways)) {
        return 0;
    }
    uint8_t bytes[LPROCESSLIST_HEADER_BYTES];
    long nRead = file.Read(bytes, sizeof(bytes));
    const char* szRefusal = "empty file";
    LProcessListHeader header;
    if (nRead == long(sizeof(bytes))) {
        header = LoadHeader(bytes);
        szRefusal = RefuseHeader(header, m_uItemSize);
    }
    if (szRefusal) {
        DebugTrace("LProcessListThread<T>::SetListFilePath %s", szRefusal);
        EmptyLocked(file);
        return 0;
    }
    header.uFailCount++;
    WriteHeader(file, header);
    return ItemsIn(file.GetFileSizeBytes());
}

bool LProcessListFile::Append(const void* pItem) {
    LFile file;
    if (!file.OpenRetry(m_szPath, LFILE_READ | LFILE_WRITE, LFILE_SHARE_READ, QUEUE_OPEN_WAIT_MS,
                        LFileDisposition::OpenAlways)) {
        return false;
    }
    // Bytes after the last whole item (a write cut short, maybe by another process) would put
    // the new item and all after it out of line; the new item goes over them.
    long long nEnd = WholeItemsEnd(file.GetFileSizeBytes());
    if (PutItem(file, nEnd, pItem, m_uItemSize)) {
        return true;
    }
    // A full disk must not leave part of an item behind for the next append to follow.
    file.Seek(nEnd, LFileSeek::Begin);
    file.Truncate();
    return false;
}

long LProcessListFile::ReadFirstFrom(LFile& file, void* pItem) const {
    file.Seek(LPROCESSLIST_HEADER_BYTES, LFileSeek::Begin);
    return file.Read(pItem, m_uItemSize);
}

LProcessListRead LProcessListFile::ReadFirst(void* pItem) {
    LFile file;
    if (!file.OpenRetry(m_szPath, LFILE_READ, LFILE_SHARE_READ, QUEUE_OPEN_WAIT_MS,
                        LFileDisposition::OpenExisting)) {
        return LProcessListRead::Empty;
    }
    long nRead = ReadFirstFrom(file, pItem);
    file.Close();
    if (nRead == long(m_uItemSize)) {
        return LProcessListRead::Item;
    }
    return nRead > 0 ? DropPartialFirst(pItem) : LProcessListRead::Empty;
}

// An add may have completed the first item since the shared read, so the file is read again
// under the exclusive lock, and only a first item still partial empties it.
LProcessListRead LProcessListFile::DropPartialFirst(void* pItem) {
    LFile file;
    if (!file.OpenRetry(m_szPath, LFILE_READ | LFILE_WRITE, LFILE_SHARE_NONE, QUEUE_OPEN_WAIT_MS,
                        LFileDisposition::OpenExisting)) {
        return LProcessListRead::Empty;
    }
    long nRead = ReadFirstFrom(file, pItem);
    if (nRead == long(m_uItemSize)) {
        return LProcessListRead::Item;
    }
    if (nRead <= 0) {
        return LProcessListRead::Empty;
    }
    DebugTrace(
        "LProcessListThread<T>::ThreadFunction file data does not match sizeof(T) - "
        "possibly corrupted");
    EmptyLocked(file);
    return LProcessListRead::Corrupt;
}

void LProcessListFile::RemoveFirst() {
    LFile file;
    if (!file.OpenRetry(m_szPath, LFILE_READ | LFILE_WRITE, LFILE_SHARE_NONE, QUEUE_OPEN_WAIT_MS,
                        LFileDisposition::OpenAlways)) {
        return;
    }
    size_t nItems = ItemsIn(file.GetFileSizeBytes());
    file.Seek(0, LFileSeek::Begin);
    if (nItems > 1) {
        std::vector<uint8_t> rest((nItems - 1) * m_uItemSize);
        file.Seek(static_cast<long long>(LPROCESSLIST_HEADER_BYTES + m_uItemSize),
                  LFileSeek::Begin);
        long nRead = file.Read(rest.data(), rest.size());
        rest.resize(size_t(std::max(nRead, 0L)));
        WriteHeader(file, {1, 0, uint32_t(m_uItemSize)});
        file.Write(rest.data(), rest.size());
    }
    file.Truncate();
}
