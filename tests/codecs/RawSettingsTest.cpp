#include <gtest/gtest.h>

#include "codecs/LRawSettings.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/RegistryStore.h"

TEST(RawSettings, DefaultsAreDialogicAdpcmAt8000HzMono) {
    DataFolderEnv env;
    const LRawSettings settings = LRawSettings::Load();
    EXPECT_EQ(settings.nSampleRate, 8000);
    EXPECT_EQ(settings.nChannels, 1);
    EXPECT_EQ(settings.iCodec, LRAW_CODEC_DIALOGIC_ADPCM);
    EXPECT_STREQ(LRAW_CODEC_NAMES[settings.iCodec], "Dialogic ADPCM");
}

TEST(RawSettings, StoredValuesComeBackAndNoChannelsMeansMono) {
    DataFolderEnv env;
    LRawSettings settings;
    settings.nSampleRate = 22050;
    settings.nChannels = 2;
    settings.iCodec = LRAW_CODEC_ALAW;
    settings.Store();
    EXPECT_EQ(RegistryReadInt(RegistryStore::Machine, "VoxAudio", "Codec", -1), 2);
    const LRawSettings loaded = LRawSettings::Load();
    EXPECT_EQ(loaded.nSampleRate, 22050);
    EXPECT_EQ(loaded.nChannels, 2);
    EXPECT_EQ(loaded.iCodec, LRAW_CODEC_ALAW);

    RegistryWriteInt(RegistryStore::Machine, "VoxAudio", "Channels", 0);
    EXPECT_EQ(LRawSettings::Load().nChannels, 1);
    settings.nChannels = 0;
    settings.Store();
    EXPECT_EQ(RegistryReadInt(RegistryStore::Machine, "VoxAudio", "Channels", -1), 1);
}
