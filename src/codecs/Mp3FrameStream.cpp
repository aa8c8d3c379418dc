/*
 * Reads layer III frames from an Mp3ByteReader and hands their bodies to the frame decoder.
 * Headers must match m_first in version, sample-rate index and channel count, so SetFirstHeader
 * has to come before DecodeHeader. DecodeFrame joins the header search and the body decode.
 */
#include "codecs/Mp3FrameStream.h"

#include "runtime/DebugLog.h"

namespace {

constexpr int kMaxHeaderTries = 11;

}  // namespace

bool Mp3FrameStream::DecodeHeader(Mp3ByteReader& reader, MP3Header& header) const {
    // Each try runs ReadHeader's own byte scan. A mismatching header's body is not skipped; the
    // next scan starts right after its four bytes, and after its CRC when it is protected.
    for (int nTry = 0; nTry < kMaxHeaderTries; ++nTry) {
        if (!header.ReadHeader(reader)) {
            break;
        }
        if (header.iVersion != m_first.iVersion) {
            DebugTrace("LMP3Source::DecodeHeader() Header rejected because version does not match");
        } else if (header.iSampleRate != m_first.iSampleRate) {
            DebugTrace(
                "LMP3Source::DecodeHeader() Header rejected because sampling frequency does not "
                "match");
        } else if (header.Channels() != m_first.Channels()) {
            DebugTrace("LMP3Source::DecodeHeader() Header rejected because channels do not match");
        } else {
            return true;
        }
    }
    DebugTrace("LMP3Source::DecodeHeader() returned false because ReadHeader did");
    return false;
}

bool Mp3FrameStream::DecodeBody(Mp3ByteReader& reader, const MP3Header& header, int32_t* pnOut,
                                int nOutChannels) {
    const int nBody = header.BodyBytes();
    // A body shorter than its side information, or one cut short by the reader, fails before the
    // decoder is called.
    if (nBody < header.SideInfoBytes() || reader.ReadBytes(m_abBody, nBody) != nBody) {
        return false;
    }
    m_decoder.DecodeFrame(header, m_abBody, pnOut, nOutChannels);
    return true;
}

bool Mp3FrameStream::DecodeFrame(Mp3ByteReader& reader, int32_t* pnOut, int nOutChannels) {
    MP3Header header;
    if (!DecodeHeader(reader, header)) {
        DebugTrace("LMP3Source::DecodeFrame DecodeHeader FAILED so this function fails");
        return false;
    }
    return DecodeBody(reader, header, pnOut, nOutChannels);
}
