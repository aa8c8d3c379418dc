/*
 * Implements DCTInput and DCTOutput on an LFile. The size is measured once, when a file is opened
 * for reading. Reads seek to the asked offset and loop until the length is met, and writes either
 * append at the end or overwrite at an offset.
 */
#include "loading/DctFile.h"

bool DCTFile::OpenRead(const std::string& szPath, int nWaitMs) {
    bool bOpen = m_file.OpenRetry(szPath, LFILE_READ, LFILE_SHARE_READ, nWaitMs,
                                  LFileDisposition::OpenExisting);
    // Writes never update this size, and a created file reports 0.
    m_uSize = bOpen ? uint64_t(m_file.GetFileSizeBytes()) : 0;
    return bOpen;
}

bool DCTFile::Create(const std::string& szPath) {
    m_uSize = 0;
    return m_file.Open(szPath, LFILE_READ | LFILE_WRITE, LFILE_SHARE_NONE,
                       LFileDisposition::CreateAlways);
}

size_t DCTFile::ReadAt(uint64_t uOffset, void* pBuffer, size_t uLength) {
    m_file.Seek((long long)uOffset, LFileSeek::Begin);
    size_t uDone = 0;
    while (uDone < uLength) {
        long nRead = m_file.Read(static_cast<uint8_t*>(pBuffer) + uDone, uLength - uDone);
        // At end of file or on an error the count comes back short; callers compare it with the
        // length they asked for.
        if (nRead <= 0) {
            break;
        }
        uDone += size_t(nRead);
    }
    return uDone;
}

bool DCTFile::Write(const void* pData, size_t uLength) {
    // Seeking to the end each time keeps appending correct even after a WriteAt has moved the
    // position back.
    m_file.Seek(0, LFileSeek::End);
    return m_file.Write(pData, uLength) == long(uLength);
}

bool DCTFile::WriteAt(uint64_t uOffset, const void* pData, size_t uLength) {
    m_file.Seek((long long)uOffset, LFileSeek::Begin);
    return m_file.Write(pData, uLength) == long(uLength);
}

std::string DCTReadWholeFile(const std::string& szPath, int nWaitMs) {
    DCTFile file;
    std::string szText;
    if (file.OpenRead(szPath, nWaitMs)) {
        szText.resize(file.Size());
        // Shrinks to the bytes actually read, in case the file turned out shorter than its
        // measured size.
        szText.resize(file.ReadAt(0, szText.data(), szText.size()));
    }
    return szText;
}
