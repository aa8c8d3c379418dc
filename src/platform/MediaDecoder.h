#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An audio file of any format FFmpeg's libraries read (RealAudio, Windows Media, AU, AIFF, MPEG
// audio, DSS, Ogg, FLAC, AAC, MP4 and the rest), decoded to interleaved 16-bit samples at the
// file's own rate and channels. Of several audio streams the libraries' choice of the main one
// is read. Only a regular file is read, through a descriptor of its own; anything it names
// (playlists, segments, other files, URLs) is never opened.
class MediaDecoder {
public:
    enum class Status {
        kSamples,  // samples holds the next block
        kEnd,      // the stream is done
        kDamaged,  // the stream cannot be read or decoded on from here
    };

    virtual ~MediaDecoder() = default;

    virtual int SampleRate() const = 0;
    virtual int Channels() const = 0;
    // Replaces samples with the next decoded block (whole frames).
    virtual Status Read(std::vector<int16_t>& samples) = 0;
    // How much of the file has been read, 0..1.
    virtual double Progress() const = 0;
};

// Null when the file cannot be opened, is of no format the libraries know, or holds no audio
// stream they can decode; szWhy then says which, for the debug log.
std::unique_ptr<MediaDecoder> OpenMediaDecoder(const std::string& szPath, std::string& szWhy);
