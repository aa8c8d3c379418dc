#include "loading/DctFile.h"

#include <climits>

bool DCTFile::OpenRead(const std::string& szPath) {
    Close();
    m_pFile = std::fopen(szPath.c_str(), "rb");
    if (!m_pFile || std::fseek(m_pFile, 0, SEEK_END) != 0) {
        Close();
        return false;
    }
    long nSize = std::ftell(m_pFile);
    m_uSize = nSize > 0 ? uint64_t(nSize) : 0;
    return true;
}

bool DCTFile::Create(const std::string& szPath) {
    Close();
    m_pFile = std::fopen(szPath.c_str(), "w+b");
    return m_pFile != nullptr;
}

void DCTFile::Close() {
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_uSize = 0;
}

size_t DCTFile::ReadAt(uint64_t uOffset, void* pBuffer, size_t uLength) {
    if (!m_pFile || uOffset > uint64_t(LONG_MAX) || std::fseek(m_pFile, long(uOffset), SEEK_SET)) {
        return 0;
    }
    return std::fread(pBuffer, 1, uLength, m_pFile);
}

bool DCTFile::Write(const void* pData, size_t uLength) {
    if (!m_pFile || std::fseek(m_pFile, 0, SEEK_END) != 0) {
        return false;
    }
    return uLength == 0 || std::fwrite(pData, 1, uLength, m_pFile) == uLength;
}

bool DCTFile::WriteAt(uint64_t uOffset, const void* pData, size_t uLength) {
    if (!m_pFile || uOffset > uint64_t(LONG_MAX) || std::fseek(m_pFile, long(uOffset), SEEK_SET)) {
        return false;
    }
    return std::fwrite(pData, 1, uLength, m_pFile) == uLength;
}

std::string DCTReadWholeFile(const std::string& szPath) {
    DCTFile file;
    std::string szText;
    if (file.OpenRead(szPath)) {
        szText.resize(file.Size());
        szText.resize(file.ReadAt(0, szText.data(), szText.size()));
    }
    return szText;
}

bool DCTWriteWholeFile(const std::string& szPath, const std::string& szText) {
    DCTFile file;
    return file.Create(szPath) && file.Write(szText.data(), szText.size());
}

std::string DCTRecordBase(const std::string& szDatPath) {
    size_t iSeparator = szDatPath.find_last_of("/\\");
    size_t iDot = szDatPath.find_last_of('.');
    bool bHasExtension =
        iDot != std::string::npos && (iSeparator == std::string::npos || iDot > iSeparator + 1);
    return bHasExtension ? szDatPath.substr(0, iDot) : szDatPath;
}
