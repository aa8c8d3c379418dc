#include "codecs/LAudioFile.h"

#include <filesystem>
#include <system_error>

bool LAudioFile::Open(const std::string& path, Mode mode) {
    Close();
    switch (mode) {
        case ReadOnly:
            pFile = std::fopen(path.c_str(), "rb");
            break;
        case ReadWriteAlways:
            pFile = std::fopen(path.c_str(), "r+b");
            if (pFile == nullptr) {
                pFile = std::fopen(path.c_str(), "w+b");
            }
            break;
        case CreateAlways:
            pFile = std::fopen(path.c_str(), "w+b");
            break;
    }
    szPath = path;
    bWritable = mode != ReadOnly;
    if (pFile == nullptr) {
        return false;
    }
    // A buffered stream may answer a seek from its buffer and so miss what another writer has
    // changed since; callers read and write in large blocks anyway.
    std::setvbuf(pFile, nullptr, _IONBF, 0);
    return true;
}

void LAudioFile::Close() {
    if (pFile != nullptr) {
        std::fclose(pFile);
        pFile = nullptr;
    }
}

size_t LAudioFile::Read(void* pBuffer, size_t nBytes) {
    if (pFile == nullptr) {
        return 0;
    }
    // A growing file has more to give after an earlier read hit its end.
    std::clearerr(pFile);
    return std::fread(pBuffer, 1, nBytes, pFile);
}

bool LAudioFile::Write(const void* pBuffer, size_t nBytes) {
    return pFile != nullptr && std::fwrite(pBuffer, 1, nBytes, pFile) == nBytes &&
           std::fflush(pFile) == 0;
}

bool LAudioFile::Seek(int64_t nOffset) {
    return pFile != nullptr && nOffset >= 0 &&
           std::fseek(pFile, static_cast<long>(nOffset), SEEK_SET) == 0;
}

int64_t LAudioFile::Tell() {
    return pFile != nullptr ? std::ftell(pFile) : -1;
}

int64_t LAudioFile::Size() {
    if (pFile == nullptr) {
        return -1;
    }
    // Flushing a read-only stream would drop its buffer; a writer's buffer is always empty.
    std::error_code error;
    const auto nSize = std::filesystem::file_size(szPath, error);
    return error ? -1 : static_cast<int64_t>(nSize);
}

bool LAudioFile::Truncate(int64_t nSize) {
    if (pFile == nullptr || !bWritable || nSize < 0 || std::fflush(pFile) != 0) {
        return false;
    }
    std::error_code error;
    std::filesystem::resize_file(szPath, static_cast<uintmax_t>(nSize), error);
    return !error;
}
