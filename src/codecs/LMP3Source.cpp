/*
 * Plays an MP3 file as a sound source. The constructor skips an ID3 version 2 tag and reads the
 * first headers to fix the format, the data start, the bytes per frame and the length. Read then
 * decodes frames in file order, either into the output or into m_anFrame. Seek jumps to an
 * estimated byte offset a few frames early, so the decoder's state rebuilds before the target.
 * Without a frame count the length moves with the bytes left, and a failed decode ends it.
 */
#include "codecs/LMP3Source.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "runtime/DebugLog.h"

namespace {

constexpr int kInitialHeaders = 8;
// Frames decoded before a seek target to refill the reservoir and the filter history.
constexpr int kPrimingFrames = 4;
constexpr int kVbrTagBytes = 4;

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

int32_t ClampFrames(int64_t n) {
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

LMP3Source::LMP3Source(const char* szPath) : LSoundSourceBase(44100, 1, LSOUND_PEAK_WIDE) {
    if (!m_reader.Open(szPath)) {
        SetError(LSOUND_ERROR_OPEN);
        return;
    }
    if (!DecodeInitialHeader()) {
        DebugTrace("LMP3Source::LMP3Source DecodeInitialHeader FAILED so SetError");
        SetError(LSOUND_ERROR_PARAMETERS);
        return;
    }
    const MP3Header& first = m_stream.FirstHeader();
    SetSampleRate(first.SampleRate());
    SetChannels(first.Channels());
    m_nSamplesPerFrame = first.SamplesPerFrame();
    m_anFrame.resize(static_cast<size_t>(m_nSamplesPerFrame) * first.Channels());
    m_iFrameSample = m_nSamplesPerFrame;
}

// An ID3 version 2 tag is skipped by its size: pictures in such tags hold byte pairs that pass
// for frame headers, and large ones would exceed the byte-wise search.
void LMP3Source::SkipId3v2Tag() {
    uint8_t abTag[10];
    const bool bTag = m_reader.ReadBytes(abTag, 10) == 10 && std::memcmp(abTag, "ID3", 3) == 0 &&
                      std::all_of(abTag + 6, abTag + 10, [](uint8_t b) { return b < 0x80; });
    if (!bTag) {
        m_reader.SeekTo(0);
        return;
    }
    // The size is four 7-bit bytes. Example: bytes 00 00 02 01 give 257, so audio is sought from
    // 267; a footer adds 10 more.
    const int64_t nSize = (int64_t{abTag[6]} << 21) | (abTag[7] << 14) | (abTag[8] << 7) | abTag[9];
    const int64_t nFooter = (abTag[5] & 0x10) ? 10 : 0;
    m_reader.SeekTo(10 + nSize + nFooter);
}

bool LMP3Source::DecodeInitialHeader() {
    SkipId3v2Tag();
    MP3Header header;
    int64_t nRateSum = 0;
    int nHeaders = 0;
    while (nHeaders < kInitialHeaders && header.ReadHeader(m_reader)) {
        if (nHeaders == 0) {
            // The reader sits past the 4 header bytes and any 2-byte CRC, so this is the header's
            // own offset.
            m_nDataStart = m_reader.Offset() - 4 - (header.bProtected ? 2 : 0);
            m_stream.SetFirstHeader(header);
            if (ReadVbrHeader(header)) {
                // The info frame holds no audio, so data starts at the next frame, and the bytes
                // per frame are the bytes left averaged over the frame count.
                m_nDataStart = m_reader.Offset();
                m_dBytesPerFrame = static_cast<double>(m_reader.BytesLeft()) / m_nVbrFrames;
                m_nLength = ClampFrames(m_nVbrFrames * header.SamplesPerFrame());
                return true;
            }
        } else if (!m_reader.SkipBytes(header.BodyBytes())) {
            break;
        }
        nRateSum += header.nBitRate;
        ++nHeaders;
    }
    if (nHeaders == 0) {
        return false;
    }
    if (nHeaders == kInitialHeaders) {
        DebugTrace(
            "LMP3Source::DecodeInitialHeader() - we are using the average 8 bitrates to "
            "estimate length");
    }
    const MP3Header& first = m_stream.FirstHeader();
    m_dBytesPerFrame = first.FrameBytesAt(static_cast<int>(nRateSum / nHeaders));
    m_reader.SeekTo(m_nDataStart);
    // Adding 0.9 counts a partial last frame once it is more than a tenth full. Example: 100000
    // bytes at 417.96 bytes a frame gives 239.26, so 240 frames.
    const auto nFrames = static_cast<int64_t>(m_reader.BytesLeft() / m_dBytesPerFrame + 0.9);
    m_nLength = ClampFrames(nFrames * first.SamplesPerFrame());
    return true;
}

bool LMP3Source::ReadVbrHeader(const MP3Header& header) {
    const int nSide = header.SideInfoBytes();
    uint8_t abHead[32 + kVbrTagBytes + 14];
    int nRead = m_reader.ReadBytes(abHead, nSide + kVbrTagBytes);
    const uint8_t* pTag = abHead + nSide;
    const bool bXing = std::memcmp(pTag, "Xing", 4) == 0;
    const bool bVbri = std::memcmp(pTag, "VBRI", 4) == 0;
    bool bCounted = false;
    if (nRead == nSide + kVbrTagBytes && (bXing || bVbri)) {
        // An info frame carries all-zero side info; any other frame is not counted.
        if (std::any_of(abHead, abHead + nSide, [](uint8_t b) { return b != 0; })) {
            DebugTrace(
                "LMP3Source::DecodeInitialHeader() XING or VBRI found but side info is "
                "not silence");
        } else if (bVbri) {
            nRead += m_reader.ReadBytes(abHead + nRead, 14);
            // The frame count is big-endian, 10 bytes after the tag name.
            m_nVbrFrames = BigEndian32(abHead + nSide + kVbrTagBytes + 10);
            bCounted = true;
            DebugTrace("LMP3Source::DecodeInitialHeader() VBRI header found");
        } else {
            nRead += m_reader.ReadBytes(abHead + nRead, 8);
            // Bit 0 of the flags says whether a frame count follows.
            bCounted = (BigEndian32(abHead + nSide + kVbrTagBytes) & 1) != 0;
            if (bCounted) {
                m_nVbrFrames = BigEndian32(abHead + nSide + kVbrTagBytes + 4);
                DebugTrace("LMP3Source::DecodeInitialHeader() XING or VBRI VBR header found");
            } else {
                DebugTrace(
                    "LMP3Source::DecodeInitialHeader() XING found but does not contain "
                    "nFrames");
            }
        }
    }
    m_reader.SkipBytes(std::max(header.BodyBytes() - nRead, 0));
    return bCounted && m_nVbrFrames > 0;
}

bool LMP3Source::DecodeFrame(int32_t* pnOut) {
    return m_stream.DecodeFrame(m_reader, pnOut, Channels());
}

// While no frame count is known, the length follows what the bytes left still promise.
void LMP3Source::RefineLength(int32_t nWanted) {
    if (m_nVbrFrames != 0) {
        return;
    }
    const auto nFramesLeft = static_cast<int64_t>(m_reader.BytesLeft() / m_dBytesPerFrame + 0.9);
    m_nLength =
        ClampFrames(int64_t{m_iPosition} + m_nSamplesPerFrame * (nFramesLeft + 1) - nWanted);
}

void LMP3Source::EndStream(int32_t nWanted) {
    DebugTrace("LMP3Source::Read DecodeFrame failed so end");
    // The length ends where the failed frame would have started, that is after the last good one.
    m_nLength = m_iPosition - nWanted;
    m_iFrameSample = m_nSamplesPerFrame;
}

void LMP3Source::Read(int32_t* pSamples, int32_t nFrames) {
    const int nChannels = Channels();
    const int32_t iStart = m_iPosition;
    m_iPosition += nFrames;
    if (Error() != LSOUND_OK || m_nLength < iStart || m_iPosition <= 0) {
        std::fill_n(pSamples, static_cast<size_t>(std::max(nFrames, 0)) * nChannels, 0);
        return;
    }
    int32_t iDone = iStart < 0 ? -iStart : 0;
    std::fill_n(pSamples, iDone * nChannels, 0);
    while (iDone < nFrames) {
        const int32_t nWanted = nFrames - iDone;
        if (m_iFrameSample == m_nSamplesPerFrame) {
            // A frame that fits whole is decoded straight into the output; m_iFrameSample stays
            // used up, so the next pass decodes again.
            const bool bDirect = nWanted >= m_nSamplesPerFrame;
            if (!DecodeFrame(bDirect ? pSamples + iDone * nChannels : m_anFrame.data())) {
                EndStream(nWanted);
                std::fill_n(pSamples + iDone * nChannels, nWanted * nChannels, 0);
                return;
            }
            RefineLength(nWanted);
            if (bDirect) {
                iDone += m_nSamplesPerFrame;
                continue;
            }
            m_iFrameSample = 0;
        }
        const int32_t nCopy = std::min(nWanted, m_nSamplesPerFrame - m_iFrameSample);
        std::copy_n(m_anFrame.data() + m_iFrameSample * nChannels, nCopy * nChannels,
                    pSamples + iDone * nChannels);
        m_iFrameSample += nCopy;
        iDone += nCopy;
    }
}

void LMP3Source::Seek(int32_t iFrame) {
    if (Error() != LSOUND_OK) {
        return;
    }
    const int32_t iTarget = std::clamp(iFrame, 0, m_nLength);
    const int64_t nFrame = iTarget / m_nSamplesPerFrame;
    const int64_t iFirst = std::max<int64_t>(nFrame - kPrimingFrames, 0);
    // The bytes per frame are an average, so this offset is an estimate when the bit rate varies.
    m_reader.SeekTo(m_nDataStart + static_cast<int64_t>(iFirst * m_dBytesPerFrame));
    m_stream.Reset();
    bool bDecoded = true;
    // Frames iFirst to nFrame are decoded, and the last is the one that holds the target. Example:
    // target 5000 with 1152 samples a frame decodes frames 0 to 4 and keeps offset 392.
    for (int64_t i = iFirst; i <= nFrame && bDecoded; ++i) {
        bDecoded = DecodeFrame(m_anFrame.data());
    }
    m_iFrameSample = bDecoded ? iTarget % m_nSamplesPerFrame : m_nSamplesPerFrame;
    // The unclamped position lets a negative target read silence before frame 0.
    m_iPosition = iFrame;
}
