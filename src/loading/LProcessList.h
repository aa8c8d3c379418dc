#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class LFile;

// The file of a persistent work queue: an 8-byte little-endian header {version, fail count,
// item size} followed by fixed-size items, first item first. An empty queue is a missing or
// empty file, or a header alone. The file is shared between threads and processes through
// exclusive opens retried while another holder has it.
inline constexpr uint16_t LPROCESSLIST_VERSION = 1;
inline constexpr size_t LPROCESSLIST_HEADER_BYTES = 8;

struct LProcessListHeader {
    uint16_t uVersion = LPROCESSLIST_VERSION;
    uint16_t uFailCount = 0;  // program starts since the first item last completed
    uint32_t uSizeOfT = 0;
};

enum class LProcessListRead { Item, Empty, Corrupt };

class LProcessListFile {
public:
    explicit LProcessListFile(size_t uItemSize) : m_uItemSize(uItemSize) {}

    void SetPath(const std::string& szPath) { m_szPath = szPath; }
    const std::string& Path() const { return m_szPath; }
    size_t ItemSize() const { return m_uItemSize; }

    // At program start: counts the start in the header and answers the number of items
    // waiting. A file with another version or item size, or one whose first item has
    // already failed to finish twice, is emptied (answer 0).
    size_t Resume();
    // Appends an item right after the last whole one (a fresh header first when there is no
    // header); on failure the file keeps its whole items only.
    bool Append(const void* pItem);
    // Reads the first item. A file that ends inside the first item is emptied as corrupt.
    LProcessListRead ReadFirst(void* pItem);
    // Drops the first item; the header's fail count starts again from 0.
    void RemoveFirst();

private:
    long ReadFirstFrom(LFile& file, void* pItem) const;
    LProcessListRead DropPartialFirst(void* pItem);
    size_t ItemsIn(long long nFileSize) const;
    // Where the next item goes: after the last whole item, 0 when the header is missing.
    long long WholeItemsEnd(long long nFileSize) const;

    size_t m_uItemSize;
    std::string m_szPath;
};
