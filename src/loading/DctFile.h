#pragma once

#include <cstdio>
#include <string>

#include "loading/DctFormat.h"

// A file read or written by the container code: positional reads for the reader, sequential
// writes with one patch for the writer, and plain block writes for the files a load extracts.
class DCTFile : public DCTInput, public DCTOutput {
public:
    DCTFile() = default;
    DCTFile(const DCTFile&) = delete;
    DCTFile& operator=(const DCTFile&) = delete;
    ~DCTFile() override { Close(); }

    bool OpenRead(const std::string& szPath);
    // Creates the file, replacing any old one.
    bool Create(const std::string& szPath);
    void Close();
    bool IsOpen() const { return m_pFile != nullptr; }

    uint64_t Size() override { return m_uSize; }
    size_t ReadAt(uint64_t uOffset, void* pBuffer, size_t uLength) override;
    bool Write(const void* pData, size_t uLength) override;
    bool WriteAt(uint64_t uOffset, const void* pData, size_t uLength) override;

private:
    std::FILE* m_pFile = nullptr;
    uint64_t m_uSize = 0;
};

// The whole of a file, or an empty text when it cannot be read.
std::string DCTReadWholeFile(const std::string& szPath);
// Creates the file with the text as its content.
bool DCTWriteWholeFile(const std::string& szPath, const std::string& szText);

// A record's companion files share its path without the extension: "Current/00000012" for
// "Current/00000012.dat".
std::string DCTRecordBase(const std::string& szDatPath);
