#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A binary file for the audio sources and sinks, over the C library's streams. Reads go on
// after the end of the file, so a source can follow a file that another writer still extends;
// every write reaches the file before Write returns, so such a reader sees it. A read-only file
// reads ahead in large blocks; a seek drops what was read ahead, so a reader that seeks back to
// a part another writer rewrites (a header's size field) reads it anew.
class LAudioFile {
public:
    enum Mode {
        ReadOnly,         // shared with writers
        ReadWriteAlways,  // opened for reading and writing, created when absent
        CreateAlways,     // created anew (emptied when present)
    };

    LAudioFile() = default;
    LAudioFile(const LAudioFile&) = delete;
    LAudioFile& operator=(const LAudioFile&) = delete;
    ~LAudioFile() { Close(); }

    bool Open(const std::string& path, Mode mode);
    void Close();
    bool IsOpen() const { return pFile != nullptr; }
    const std::string& Path() const { return szPath; }

    // Answers the bytes read; fewer at the end of the file.
    size_t Read(void* pBuffer, size_t nBytes);
    bool Write(const void* pBuffer, size_t nBytes);
    bool Seek(int64_t nOffset);
    int64_t Tell();
    // The size as other readers see it; the file position is kept.
    int64_t Size();
    // Cuts (or extends) the file; the file position is kept.
    bool Truncate(int64_t nSize);

private:
    size_t ReadAhead(uint8_t* pBuffer, size_t nBytes);
    size_t TakeReadAhead(uint8_t* pBuffer, size_t nBytes);

    std::FILE* pFile = nullptr;
    std::string szPath;
    bool bWritable = false;
    // Read ahead of a read-only file: file bytes [nAheadStart, nAheadStart + nAheadBytes), of
    // which the first nAheadUsed were handed out. The stream stands at the end of the block.
    std::vector<uint8_t> ahead;
    int64_t nAheadStart = 0;
    size_t nAheadBytes = 0;
    size_t nAheadUsed = 0;
};
