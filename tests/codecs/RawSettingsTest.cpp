/*
 * Tests loading and storing LRawSettings inside a RawStoreFolder, whose store starts empty. Values
 * stored must come back, and zero channels is turned into mono both when loading and when storing.
 * OpenSoundFile must open .VOX and .raw files by extension, case aside, and give raw files the
 * settings stored last.
 */
#include <gtest/gtest.h>

#include "RawStoreFolder.h"
#include "codecs/LRawSettings.h"
#include "codecs/LSRCVOX.h"
#include "codecs/OpenSoundFile.h"
#include "runtime/RegistryStore.h"

TEST(RawSettings, DefaultsAreDialogicAdpcmAt8000HzMono) {
    // The folder must exist before Load, so that the defaults come from an empty store.
    RawStoreFolder store;
    const LRawSettings settings = LRawSettings::Load();
    EXPECT_EQ(settings.nSampleRate, 8000);
    EXPECT_EQ(settings.nChannels, 1);
    EXPECT_EQ(settings.iCodec, LRAW_CODEC_DIALOGIC_ADPCM);
    EXPECT_STREQ(LRAW_CODEC_NAMES[settings.iCodec], "Dialogic ADPCM");
}

TEST(RawSettings, StoredValuesComeBackAndNoChannelsMeansMono) {
    RawStoreFolder store;
    LRawSettings settings;
    settings.nSampleRate = 22050;
    settings.nChannels = 2;
    settings.iCodec = LRAW_CODEC_ALAW;
    settings.Store();
    // The A-law codec is kept in the store as the integer 2.
    EXPECT_EQ(RegistryReadInt(RegistryStore::Machine, "VoxAudio", "Codec", -1), 2);
    const LRawSettings loaded = LRawSettings::Load();
    EXPECT_EQ(loaded.nSampleRate, 22050);
    EXPECT_EQ(loaded.nChannels, 2);
    EXPECT_EQ(loaded.iCodec, LRAW_CODEC_ALAW);

    // A zero written straight into the store loads as 1, and storing zero writes 1.
    RegistryWriteInt(RegistryStore::Machine, "VoxAudio", "Channels", 0);
    EXPECT_EQ(LRawSettings::Load().nChannels, 1);
    settings.nChannels = 0;
    settings.Store();
    EXPECT_EQ(RegistryReadInt(RegistryStore::Machine, "VoxAudio", "Channels", -1), 1);
}

TEST(RawSettings, OpenSoundFileOpensVoxAndRawFilesWithTheStoredSettings) {
    RawStoreFolder files;
    WriteBytes(files.File("call.VOX"), std::vector<uint8_t>(10, 0x11));
    WriteBytes(files.File("line.raw"), std::vector<uint8_t>(10, 0x11));

    LSoundSourceRef pVox = OpenSoundFile(files.File("call.VOX"));
    EXPECT_NE(dynamic_cast<LSRCVOX*>(pVox.Get()), nullptr);
    // Ten ADPCM bytes give 20 frames, two 4-bit codes to a byte.
    EXPECT_EQ(pVox->GetEndSample(), 20);

    LRawSettings settings;
    settings.nSampleRate = 16000;
    settings.nChannels = 2;
    settings.iCodec = LRAW_CODEC_PCM16_BE;
    // The settings are stored before opening, because OpenSoundFile reads them from the store.
    settings.Store();
    LSoundSourceRef pRaw = OpenSoundFile(files.File("line.raw"));
    EXPECT_EQ(pRaw->Error(), LSOUND_OK);
    EXPECT_EQ(pRaw->SampleRate(), 16000);
    EXPECT_EQ(pRaw->Channels(), 2);
    // Stereo 16-bit takes 4 bytes a frame, so 10 bytes give 2 frames and 2 bytes are left over.
    EXPECT_EQ(pRaw->GetEndSample(), 2);
    EXPECT_TRUE(IsSoundFileType(files.File("LINE.RAW")));
}
