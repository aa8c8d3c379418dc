/*
 * Decodes one audio file through FFmpeg's demuxer, decoder and resampler into interleaved signed
 * 16-bit samples. OpenMediaDecoder builds an FfmpegDecoder, and its Open first sends the
 * libraries' log to the debug log. It then opens the file through a custom AVIOContext whose
 * callbacks are FileInput's pread-based ones, picks the best audio stream and opens its codec.
 * Each Read takes frames from the codec, calling Feed for another packet whenever the codec asks
 * for more input, and converts every frame with a resampler that is rebuilt when the frame's
 * format, rate or layout changes. At the end of the file the codec is drained, the resampler's
 * held samples are flushed once, and later Reads answer kEnd.
 */
#include "platform/MediaDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "runtime/DebugLog.h"

namespace {

// The buffer handed to avio_alloc_context, so each demuxer read through ReadPacket asks for at
// most this many bytes.
constexpr int kIoBufferBytes = 65536;

// The libraries' complaints go to the debug log, never to the terminal of whoever started us.
void LogLine(void* pClass, int nLevel, const char* szFormat, va_list args) {
    // AV_LOG levels grow less severe as their numbers rise, so only error, fatal and panic
    // messages pass and warnings and info are dropped.
    if (nLevel > AV_LOG_ERROR) {
        return;
    }
    char szLine[512];
    int nPrefix = 1;
    // Starting nPrefix at 1 lets the line carry the libraries' context prefix, and the text is cut
    // to fit the 512-byte buffer.
    av_log_format_line2(pClass, nLevel, szFormat, args, szLine, sizeof szLine, &nPrefix);
    DebugTrace("MediaDecoder %s", szLine);
}

// call_once installs the callback a single time, even when decoders are opened from several
// threads at once.
void RouteLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(LogLine); });
}

// The file as the demuxer reads it: positioned reads on a descriptor opened here.
struct FileInput {
    // Owned here and closed by the destructor, which runs after FfmpegDecoder's destructor body
    // has freed the contexts that read through it.
    int fd = -1;
    // Taken from fstat when the file opens; Seek uses it for AVSEEK_SIZE and SEEK_END, and
    // Progress divides by it.
    int64_t nSize = 0;
    // The offset of the next pread. Only ReadPacket and Seek move it, and Progress reads it.
    int64_t nPosition = 0;

    ~FileInput() {
        if (fd >= 0) {
            close(fd);
        }
    }

    static int ReadPacket(void* pOpaque, uint8_t* pBuffer, int nBytes) {
        auto* pInput = static_cast<FileInput*>(pOpaque);
        // pread at the kept position never uses the descriptor's own offset, so a seek is just an
        // assignment in Seek.
        ssize_t nRead = pread(pInput->fd, pBuffer, size_t(nBytes), pInput->nPosition);
        if (nRead < 0) {
            return AVERROR(errno);
        }
        // The demuxer expects AVERROR_EOF, not 0, at the end of the file.
        if (nRead == 0) {
            return AVERROR_EOF;
        }
        pInput->nPosition += nRead;
        return int(nRead);
    }

    static int64_t Seek(void* pOpaque, int64_t nOffset, int nWhence) {
        auto* pInput = static_cast<FileInput*>(pOpaque);
        // AVSEEK_FORCE is only a hint and is masked off. AVSEEK_SIZE asks for the size without
        // moving the position.
        switch (nWhence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return pInput->nSize;
            case SEEK_SET:
                break;
            case SEEK_CUR:
                nOffset += pInput->nPosition;
                break;
            case SEEK_END:
                // For example, SEEK_END with -128 on a 1000-byte file moves to 872.
                nOffset += pInput->nSize;
                break;
            default:
                return AVERROR(EINVAL);
        }
        // A position past the end is accepted; the next pread there returns 0, which ReadPacket
        // reports as end of file.
        if (nOffset < 0) {
            return AVERROR(EINVAL);
        }
        pInput->nPosition = nOffset;
        return nOffset;
    }
};

// The only MediaDecoder implementation here. OpenMediaDecoder hands one out only after Open has
// succeeded, so pFormat, pCodec, pPacket and pFrame are set whenever Read runs.
class FfmpegDecoder : public MediaDecoder {
public:
    ~FfmpegDecoder() override;

    bool Open(const std::string& szPath, std::string& szWhy);

    int SampleRate() const override { return nRate; }
    int Channels() const override { return outLayout.nb_channels; }
    Status Read(std::vector<int16_t>& samples) override;
    double Progress() const override {
        // The count is bytes the demuxer has read, which runs ahead of decoding. For example,
        // 250000 of 1000000 bytes gives 0.25. The result is capped at 1 because Seek may move past
        // the end, and it is 0 for an empty file.
        return input.nSize > 0 ? std::min(double(input.nPosition) / double(input.nSize), 1.0) : 0.0;
    }

private:
    bool OpenInput(const std::string& szPath, std::string& szWhy);
    bool OpenCodec(std::string& szWhy);
    bool Convert(const AVFrame* pSource, std::vector<int16_t>& samples);
    bool ConfigureResampler(const AVFrame* pSource);
    Status Feed();

    FileInput input;
    AVIOContext* pIo = nullptr;
    AVFormatContext* pFormat = nullptr;
    AVCodecContext* pCodec = nullptr;
    AVPacket* pPacket = nullptr;
    AVFrame* pFrame = nullptr;
    SwrContext* pResampler = nullptr;
    int iStream = -1;
    int nRate = 0;
    // The layout of the samples handed out; Channels() reports its count.
    AVChannelLayout outLayout{};
    // What the resampler was set up for: a stream may change its format midway.
    int nInFormat = -1;
    int nInRate = 0;
    AVChannelLayout inLayout{};
    // Set once Feed has sent the codec the end-of-stream null packet. From then on an EAGAIN from
    // the codec cannot be answered.
    bool bDraining = false;
    // Set once the resampler has been drained, so a second AVERROR_EOF answers kEnd without
    // converting again.
    bool bFlushed = false;
};

// The format context is closed before pIo is freed because it reads through pIo. The buffer is
// freed through pIo->buffer, because avio_context_free leaves it alone and the library may have
// replaced the original one.
FfmpegDecoder::~FfmpegDecoder() {
    swr_free(&pResampler);
    av_frame_free(&pFrame);
    av_packet_free(&pPacket);
    avcodec_free_context(&pCodec);
    avformat_close_input(&pFormat);
    if (pIo) {
        av_freep(&pIo->buffer);
    }
    avio_context_free(&pIo);
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&inLayout);
}

bool FfmpegDecoder::OpenInput(const std::string& szPath, std::string& szWhy) {
    // A pipe or device planted under an audio file's name would hold the load queue for ever.
    input.fd = open(szPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    // fstat on the descriptor already opened checks the very file that will be read.
    if (input.fd < 0 || fstat(input.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        szWhy = "cannot open the file, or it is no regular file";
        return false;
    }
    input.nSize = info.st_size;
    auto* pBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    // A write flag of 0 and no write callback make the context read-only.
    pIo = pBuffer ? avio_alloc_context(pBuffer, kIoBufferBytes, 0, &input, FileInput::ReadPacket,
                                       nullptr, FileInput::Seek)
                  : nullptr;
    pFormat = pIo ? avformat_alloc_context() : nullptr;
    if (!pFormat) {
        // Once pIo exists, it holds the buffer for the destructor to free. Only when
        // avio_alloc_context failed is the buffer freed here, and av_free of null does nothing.
        av_free(pIo ? nullptr : pBuffer);
        szWhy = "out of memory";
        return false;
    }
    pFormat->pb = pIo;
    // With AVFMT_FLAG_CUSTOM_IO, avformat_close_input leaves pIo alone and the destructor frees it
    // itself.
    pFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The name only helps the libraries guess the format from the extension. No protocol is
    // allowed, so demuxers that open files of their own (lists of files) cannot either.
    AVDictionary* pOptions = nullptr;
    av_dict_set(&pOptions, "protocol_whitelist", "none", 0);
    // On failure avformat_open_input frees pFormat and sets it to null, so the destructor's close
    // has nothing left to do.
    int nOpened = avformat_open_input(&pFormat, szPath.c_str(), nullptr, &pOptions);
    av_dict_free(&pOptions);
    if (nOpened < 0) {
        szWhy = "no format the libraries know";
        return false;
    }
    // Reads ahead to fill in the codec parameters, which moves nPosition, so Progress can start
    // above 0.
    if (avformat_find_stream_info(pFormat, nullptr) < 0) {
        szWhy = "the streams cannot be read";
        return false;
    }
    return true;
}

bool FfmpegDecoder::OpenCodec(std::string& szWhy) {
    const AVCodec* pDecoder = nullptr;
    // Returns the stream's index and, through pDecoder, a decoder for that stream.
    iStream = av_find_best_stream(pFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &pDecoder, 0);
    if (iStream < 0 || !pDecoder) {
        szWhy = "no audio stream that can be decoded";
        return false;
    }
    pCodec = avcodec_alloc_context3(pDecoder);
    pPacket = av_packet_alloc();
    pFrame = av_frame_alloc();
    if (!pCodec || !pPacket || !pFrame ||
        avcodec_parameters_to_context(pCodec, pFormat->streams[iStream]->codecpar) < 0 ||
        avcodec_open2(pCodec, pDecoder, nullptr) < 0) {
        szWhy = "the audio codec cannot be opened";
        return false;
    }
    nRate = pCodec->sample_rate;
    int nChannels = pCodec->ch_layout.nb_channels;
    // SampleRate and Channels hand these values on unchanged, so they are checked here, once.
    if (nRate <= 0 || nChannels <= 0 || nChannels > UINT8_MAX) {
        szWhy = "no usable rate or channel count";
        return false;
    }
    // The stream's own layout where it names one: the channels go out as they came in.
    if (pCodec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&outLayout, nChannels);
        return true;
    }
    return av_channel_layout_copy(&outLayout, &pCodec->ch_layout) >= 0;
}

bool FfmpegDecoder::Open(const std::string& szPath, std::string& szWhy) {
    RouteLibraryLog();
    // The codec is looked for only once the input has opened.
    return OpenInput(szPath, szWhy) && OpenCodec(szWhy);
}

// The output is always S16 at the opening rate in outLayout, so a stream that changes its rate
// midway is resampled to the rate it started with. The resampler is reused while each frame
// matches the last one.
bool FfmpegDecoder::ConfigureResampler(const AVFrame* pSource) {
    if (pResampler && pSource->format == nInFormat && pSource->sample_rate == nInRate &&
        av_channel_layout_compare(&pSource->ch_layout, &inLayout) == 0) {
        return true;
    }
    swr_free(&pResampler);
    av_channel_layout_uninit(&inLayout);
    if (av_channel_layout_copy(&inLayout, &pSource->ch_layout) < 0) {
        return false;
    }
    nInFormat = pSource->format;
    nInRate = pSource->sample_rate;
    // A layout the frames leave unnamed is taken as the output's when the counts agree (nothing
    // is mixed), else as the usual one for their channel count.
    AVChannelLayout source{};
    // For example, 2 unnamed channels with stereo output take stereo and nothing is remixed, while
    // 6 unnamed channels with stereo output are read as the default 6-channel layout and mixed
    // down.
    if (inLayout.order != AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_copy(&source, &inLayout);
    } else if (inLayout.nb_channels == outLayout.nb_channels) {
        av_channel_layout_copy(&source, &outLayout);
    } else {
        av_channel_layout_default(&source, inLayout.nb_channels);
    }
    // pResampler is null after swr_free, so swr_alloc_set_opts2 allocates a new one into it.
    int nResult = swr_alloc_set_opts2(&pResampler, &outLayout, AV_SAMPLE_FMT_S16, nRate, &source,
                                      AVSampleFormat(nInFormat), nInRate, 0, nullptr);
    av_channel_layout_uninit(&source);
    return nResult >= 0 && swr_init(pResampler) >= 0;
}

// pSource null drains what the resampler still holds.
bool FfmpegDecoder::Convert(const AVFrame* pSource, std::vector<int16_t>& samples) {
    if (pSource && !ConfigureResampler(pSource)) {
        return false;
    }
    // Reached only when draining before any frame was converted. The answer is then an empty
    // block.
    if (!pResampler) {
        samples.clear();
        return true;
    }
    int nInFrames = pSource ? pSource->nb_samples : 0;
    // An upper bound on the output frames for nInFrames of input plus whatever the resampler still
    // holds. The vector needs that many frames times Channels() values; for example, 1200 stereo
    // frames take 2400 values.
    int nMaxFrames = swr_get_out_samples(pResampler, nInFrames);
    if (nMaxFrames < 0) {
        return false;
    }
    samples.resize(size_t(nMaxFrames) * size_t(Channels()));
    // S16 is interleaved, so a single output plane takes every channel.
    auto* pOut = reinterpret_cast<uint8_t*>(samples.data());
    int nFrames = swr_convert(
        pResampler, &pOut, nMaxFrames,
        pSource ? const_cast<const uint8_t**>(pSource->extended_data) : nullptr, nInFrames);
    if (nFrames < 0) {
        return false;
    }
    // Trimmed to the frames actually written, which keeps whole frames only.
    samples.resize(size_t(nFrames) * size_t(Channels()));
    return true;
}

// Hands the decoder the next packet of the stream, or tells it the stream has ended.
MediaDecoder::Status FfmpegDecoder::Feed() {
    // Loops only to skip packets of the streams that are not decoded.
    for (;;) {
        int nResult = av_read_frame(pFormat, pPacket);
        if (nResult == AVERROR_EOF) {
            bDraining = true;
            // The null packet puts the codec into drain mode: it then hands out its last frames
            // and afterwards AVERROR_EOF. kSamples here means only that the codec was fed, not
            // that samples exist.
            return avcodec_send_packet(pCodec, nullptr) < 0 ? Status::kDamaged : Status::kSamples;
        }
        if (nResult < 0) {
            return Status::kDamaged;
        }
        if (pPacket->stream_index != iStream) {
            av_packet_unref(pPacket);
            continue;
        }
        nResult = avcodec_send_packet(pCodec, pPacket);
        // The decoder keeps its own reference or copy of the packet's data, so the packet is
        // released at once for the next av_read_frame.
        av_packet_unref(pPacket);
        return nResult < 0 ? Status::kDamaged : Status::kSamples;
    }
}

// A frame that converts to nothing, because the resampler keeps it buffered, is skipped, and the
// loop takes the next one. The order is: receive, and on EAGAIN feed and try again; then drain,
// flush the resampler once, and report kEnd.
MediaDecoder::Status FfmpegDecoder::Read(std::vector<int16_t>& samples) {
    for (;;) {
        int nResult = avcodec_receive_frame(pCodec, pFrame);
        if (nResult == 0) {
            bool bConverted = Convert(pFrame, samples);
            av_frame_unref(pFrame);
            if (!bConverted) {
                return Status::kDamaged;
            }
            if (!samples.empty()) {
                return Status::kSamples;
            }
        } else if (nResult == AVERROR_EOF) {
            if (bFlushed) {
                return Status::kEnd;
            }
            bFlushed = true;
            if (!Convert(nullptr, samples)) {
                return Status::kDamaged;
            }
            return samples.empty() ? Status::kEnd : Status::kSamples;
        } else if (nResult != AVERROR(EAGAIN) || bDraining) {
            return Status::kDamaged;
        } else if (Feed() == Status::kDamaged) {
            return Status::kDamaged;
        }
    }
}

}  // namespace

// When Open fails, the decoder is destroyed here along with whatever it had already allocated.
std::unique_ptr<MediaDecoder> OpenMediaDecoder(const std::string& szPath, std::string& szWhy) {
    auto pDecoder = std::make_unique<FfmpegDecoder>();
    if (!pDecoder->Open(szPath, szWhy)) {
        return nullptr;
    }
    return pDecoder;
}
