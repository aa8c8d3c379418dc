/*
 * Converts WAV format blocks to and from bytes and finds the codec for a block. FromBytes reads
 * the little-endian fixed fields from a zero-padded copy and keeps only the extra bytes actually
 * present. ToBytes writes them back with the extra size taken from the vector. The decoder and
 * encoder lookups unwrap an extensible block first, while LCodecSuggestFormat looks up the tag as
 * given.
 */
#include "codecs/LCodec.h"

#include <algorithm>
#include <iterator>

#include "codecs/ByteOrder.h"

namespace {

constexpr size_t kFixedBytes = 18;
constexpr size_t kExtensibleBytes = 22;  // valid bits, channel mask, sub-format GUID
// The GUID follows the 2-byte valid-bits field and the 4-byte channel mask. Its first two bytes
// are the tag, so the suffix compare runs from offset 8 to 22.
constexpr size_t kSubFormatOffset = 6;
// The sub-format GUIDs of the wrapped WAV tags differ only in their first two bytes, which hold
// the tag; any other GUID names a format that no tag describes.
constexpr uint8_t kTagGuidSuffix[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// The first entry with the tag wins; a later entry with the same tag is never reached.
const LCodecEntry* FindCodec(uint16_t wTag) {
    for (const LCodecEntry& entry : LCodecTable()) {
        if (entry.wFormatTag == wTag) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

LWaveFormat LWaveFormat::FromBytes(std::span<const uint8_t> block) {
    // Bytes that a short block lacks read as 0, so a 16-byte block gets extra size 0 and no extra
    // bytes.
    uint8_t a[kFixedBytes] = {};
    std::copy_n(block.begin(), std::min(block.size(), kFixedBytes), a);
    LWaveFormat format;
    format.wFormatTag = ReadLE16(a);
    format.nChannels = ReadLE16(a + 2);
    format.nSamplesPerSec = ReadLE32(a + 4);
    format.nAvgBytesPerSec = ReadLE32(a + 8);
    format.nBlockAlign = ReadLE16(a + 12);
    format.wBitsPerSample = ReadLE16(a + 14);
    if (block.size() > kFixedBytes) {
        // A declared size of 32 with only 10 bytes after the fixed part keeps those 10.
        const size_t nExtra = std::min<size_t>(ReadLE16(a + 16), block.size() - kFixedBytes);
        format.extra.assign(block.begin() + kFixedBytes, block.begin() + kFixedBytes + nExtra);
    }
    return format;
}

std::vector<uint8_t> LWaveFormat::ToBytes() const {
    std::vector<uint8_t> v;
    AppendLE16(v, wFormatTag);
    AppendLE16(v, nChannels);
    AppendLE32(v, nSamplesPerSec);
    AppendLE32(v, nAvgBytesPerSec);
    AppendLE16(v, nBlockAlign);
    AppendLE16(v, wBitsPerSample);
    AppendLE16(v, static_cast<uint16_t>(extra.size()));
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
}

LWaveFormat LWaveFormat::Unwrapped() const {
    // At least 22 extra bytes are needed so that the compare and the tag read stay inside the
    // vector.
    if (wFormatTag != WAVE_FORMAT_EXTENSIBLE || extra.size() < kExtensibleBytes ||
        !std::equal(std::begin(kTagGuidSuffix), std::end(kTagGuidSuffix),
                    extra.begin() + kSubFormatOffset + 2)) {
        return *this;
    }
    LWaveFormat inner = *this;
    inner.wFormatTag = ReadLE16(extra.data() + kSubFormatOffset);
    // Channels, rate, align and bits keep the outer block's values; only the bytes past the
    // extension remain as extra.
    inner.extra.assign(extra.begin() + kExtensibleBytes, extra.end());
    return inner;
}

std::unique_ptr<LCodecDecoder> LCodecOpenDecoder(const LWaveFormat& format) {
    const LWaveFormat inner = format.Unwrapped();
    const LCodecEntry* pEntry = FindCodec(inner.wFormatTag);
    if (pEntry == nullptr || pEntry->pOpenDecoder == nullptr || inner.nChannels == 0) {
        return nullptr;
    }
    return pEntry->pOpenDecoder(inner);
}

std::unique_ptr<LCodecEncoder> LCodecOpenEncoder(const LWaveFormat& format) {
    const LWaveFormat inner = format.Unwrapped();
    const LCodecEntry* pEntry = FindCodec(inner.wFormatTag);
    if (pEntry == nullptr || pEntry->pOpenEncoder == nullptr || inner.nChannels == 0) {
        return nullptr;
    }
    return pEntry->pOpenEncoder(inner);
}

bool LCodecSuggestFormat(LWaveFormat& format) {
    const LCodecEntry* pEntry = FindCodec(format.wFormatTag);
    return pEntry != nullptr && pEntry->pSuggestFormat != nullptr && format.nChannels > 0 &&
           format.nSamplesPerSec > 0 && pEntry->pSuggestFormat(format);
}
