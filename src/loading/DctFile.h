#pragma once

#include <string>

#include "loading/DctFormat.h"
#include "runtime/LFile.h"

// A file read or written by the container code: positional reads for the reader, sequential
// writes with one patch for the writer, and plain block writes for the files a load extracts.
class DCTFile : public DCTInput, public DCTOutput {
public:
    // For reading, sharing reading; retried for up to waitMs while a writer holds the file.
    bool OpenRead(const std::string& szPath, int nWaitMs);
    // For reading and writing without sharing, replacing any old file.
    bool Create(const std::string& szPath);
    bool IsOpen() const { return m_file.IsOpen(); }

    uint64_t Size() override { return m_uSize; }
    size_t ReadAt(uint64_t uOffset, void* pBuffer, size_t uLength) override;
    bool Write(const void* pData, size_t uLength) override;
    bool WriteAt(uint64_t uOffset, const void* pData, size_t uLength) override;

private:
    LFile m_file;
    uint64_t m_uSize = 0;
};

// The whole of a file opened as OpenRead does; empty when it cannot be read.
std::string DCTReadWholeFile(const std::string& szPath, int nWaitMs);
