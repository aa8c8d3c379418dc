#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/LSoundSource.h"

// The codec tests' own namespace keeps this folder class apart from the runtime tests' class
// of the same name, which other test programs link beside it.
inline namespace codec_tests {

// A folder of its own for each test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string szTemplate =
            (std::filesystem::temp_directory_path() / "orvanta-codecs-XXXXXX").string();
        const char* szMade = mkdtemp(szTemplate.data());
        folder = szMade != nullptr ? szMade : "";
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path() const { return folder.string(); }
    std::string File(const std::string& szName) const { return (folder / szName).string(); }
    std::string operator/(const std::string& szName) const { return File(szName); }

private:
    std::filesystem::path folder;
};

}  // namespace codec_tests

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian 16-bit samples of a raw file.
inline std::vector<int16_t> ReadRaw16(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<int16_t> a(bytes.size() / 2);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return a;
}

// Reads a whole source (to its end as it reports it) as 16-bit samples.
inline std::vector<int16_t> ReadAll16(LSoundSourceBase& source) {
    std::vector<int16_t> out;
    std::vector<int32_t> block(static_cast<size_t>(LSOUND_MAX_READ_FRAMES) * source.Channels());
    while (source.GetPosition() < source.GetEndSample()) {
        const int32_t n =
            std::min(LSOUND_MAX_READ_FRAMES, source.GetEndSample() - source.GetPosition());
        source.Read(block.data(), n);
        for (size_t i = 0; i < static_cast<size_t>(n) * source.Channels(); ++i) {
            out.push_back(LSampleTo16(block[i]));
        }
    }
    return out;
}

// The extra bytes of a WAVE_FORMAT_EXTENSIBLE block that wrap the tag wTag: valid bits, the
// front centre speaker, and the sub-format GUID of the tag.
inline std::vector<uint8_t> ExtensibleExtra(uint16_t wTag, uint16_t wValidBits) {
    const uint8_t aGuidSuffix[] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
    std::vector<uint8_t> extra = {
        static_cast<uint8_t>(wValidBits), static_cast<uint8_t>(wValidBits >> 8), 4, 0, 0, 0,
        static_cast<uint8_t>(wTag),       static_cast<uint8_t>(wTag >> 8)};
    extra.insert(extra.end(), std::begin(aGuidSuffix), std::end(aGuidSuffix));
    return extra;
}

inline int RunCommand(const std::string& szCommand) {
    return std::system((szCommand + " 2>/dev/null").c_str());
}
