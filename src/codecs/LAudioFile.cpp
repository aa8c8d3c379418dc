#include "codecs/LAudioFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/FileHelpers.h"

namespace {

// Large enough that a source reading a few kilobytes at a time costs few system calls.
constexpr size_t kReadAheadBytes = 65536;

// A read that goes on at the end of a file another writer may still extend.
size_t ReadStream(std::FILE* pFile, void* pBuffer, size_t nBytes) {
    std::clearerr(pFile);
    return std::fread(pBuffer, 1, nBytes, pFile);
}

}  // namespace

bool LAudioFile::Open(const std::string& path, Mode mode) {
    Close();
    switch (mode) {
        case ReadOnly:
            pFile = std::fopen(path.c_str(), "rb");
            break;
        case ReadWriteAlways:
            pFile = FileOpenReadWriteStream(path, false);
            break;
        case CreateAlways:
            pFile = FileOpenReadWriteStream(path, true);
            break;
    }
    szPath = path;
    bWritable = mode != ReadOnly;
    ahead.assign(bWritable ? 0 : kReadAheadBytes, 0);
    nAheadStart = 0;
    nAheadBytes = nAheadUsed = 0;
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
    if (ahead.empty()) {
        return ReadStream(pFile, pBuffer, nBytes);
    }
    return ReadAhead(static_cast<uint8_t*>(pBuffer), nBytes);
}

size_t LAudioFile::TakeReadAhead(uint8_t* pBuffer, size_t nBytes) {
    const size_t nTaken = std::min(nBytes, nAheadBytes - nAheadUsed);
    std::memcpy(pBuffer, ahead.data() + nAheadUsed, nTaken);
    nAheadUsed += nTaken;
    return nTaken;
}

// Reads past the end of the block go to the file again, so a growing file is followed.
size_t LAudioFile::ReadAhead(uint8_t* pBuffer, size_t nBytes) {
    size_t nDone = TakeReadAhead(pBuffer, nBytes);
    if (nDone == nBytes) {
        return nDone;
    }
    nAheadStart += static_cast<int64_t>(nAheadBytes);
    nAheadBytes = nAheadUsed = 0;
    if (nBytes - nDone >= ahead.size()) {
        const size_t nRead = ReadStream(pFile, pBuffer + nDone, nBytes - nDone);
        nAheadStart += static_cast<int64_t>(nRead);
        return nDone + nRead;
    }
    nAheadBytes = ReadStream(pFile, ahead.data(), ahead.size());
    return nDone + TakeReadAhead(pBuffer + nDone, nBytes - nDone);
}

bool LAudioFile::Write(const void* pBuffer, size_t nBytes) {
    return pFile != nullptr && std::fwrite(pBuffer, 1, nBytes, pFile) == nBytes &&
           std::fflush(pFile) == 0;
}

bool LAudioFile::Seek(int64_t nOffset) {
    if (pFile == nullptr || nOffset < 0 ||
        std::fseek(pFile, static_cast<long>(nOffset), SEEK_SET) != 0) {
        return false;
    }
    nAheadStart = nOffset;
    nAheadBytes = nAheadUsed = 0;
    return true;
}

int64_t LAudioFile::Tell() {
    if (pFile == nullptr) {
        return -1;
    }
    return ahead.empty() ? std::ftell(pFile) : nAheadStart + static_cast<int64_t>(nAheadUsed);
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
