#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DctFixtures.h"
#include "audio/AudioTestSupport.h"
#include "loading/DctFile.h"
#include "loading/LoadDCT.h"
#include "loading/SaveDCT.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/FilePaths.h"
#include "runtime/RegistryStore.h"
#include "runtime/Settings.h"

namespace {

namespace fs = std::filesystem;

class SaveDctTest : public testing::Test {
protected:
    // Loads a container into record number n and answers the record's path.
    std::string LoadRecord(const std::vector<uint8_t>& bytes, int n) {
        std::string szBase = CurrentFolder() + "/0000000" + std::to_string(n);
        std::string szContainer = env.data() + "/in" + std::to_string(n) + ".dct";
        WriteText(szContainer, std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(
            Process(controller, LoadDCTProcess{szContainer, szBase + ".wav", szBase + ".dat"}),
            LPROCESS_SUCCEEDED);
        return szBase + ".dat";
    }

    std::vector<uint8_t> Save(const std::string& szDatPath) {
        std::string szOut = env.data() + "/saved.dct";
        EXPECT_EQ(Process(controller, SaveDCTProcess{szOut, szDatPath}), LPROCESS_SUCCEEDED);
        std::string szBytes = ReadText(szOut);
        return std::vector<uint8_t>(szBytes.begin(), szBytes.end());
    }

    DCTPreamble Preamble(const std::vector<uint8_t>& bytes) {
        DCTMemoryInput input(bytes);
        DCTPreamble preamble;
        EXPECT_EQ(DCTReadPreamble(input, preamble), DCTError::None);
        return preamble;
    }

    // The record as a loader leaves it, apart from the load keys of the pipeline.
    static std::string RecordWithoutLoadKeys(const std::string& szDatPath) {
        IniText record = SettingsLoad(szDatPath);
        record.DeleteKey("file", "loadfile");
        return record.Text();
    }

    DataFolderEnv env;
    TestController controller;
};

TEST_F(SaveDctTest, SavedContainerLoadsBackWithTheSameRecordAndFiles) {
    DCTKey key;
    ASSERT_TRUE(key.Set("author key"));
    struct Case {
        bool bReencrypt;
        size_t nTracks;
        uint16_t uExpectedVersion;
    };
    const Case cases[] = {{false, 1, 0}, {false, 3, 1}, {true, 1, 2}, {true, 2, 2}};
    TempFolder scratch;
    const std::vector<std::string> allTracks = {PcmWave(scratch / "1.wav", 8000, 1, 35000),
                                                PcmWave(scratch / "2.wav", 8000, 1, 3001),
                                                PcmWave(scratch / "3.wav", 8000, 2, 77)};
    SettingsWriteString(SettingsFile(), "encrypt", "key4711", "author key");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bReencrypt << " " << c.nTracks);
        RegistryWriteBool(RegistryStore::User, "Settings", "Reencrypt", c.bReencrypt);
        DCTHead head = SampleHead(2);
        head.attachments = {{"letter.doc", std::string(100, 'L')}, {".xls", "sheet"}};
        std::vector<std::string> tracks(allTracks.begin(), allTracks.begin() + c.nTracks);
        std::string szFirst = LoadRecord(BuildContainer(head, tracks, &key), 1);

        std::vector<uint8_t> saved = Save(szFirst);
        DCTPreamble preamble = Preamble(saved);
        EXPECT_EQ(preamble.uVersion, c.uExpectedVersion);
        EXPECT_EQ(preamble.IsEncrypted(), c.bReencrypt);
        std::string szSecond = LoadRecord(saved, 2);

        EXPECT_EQ(RecordWithoutLoadKeys(szSecond), RecordWithoutLoadKeys(szFirst));
        std::string szBase1 = _ApplyNewFileExtension(szFirst, "");
        std::string szBase2 = _ApplyNewFileExtension(szSecond, "");
        for (const char* szSuffix : {".txt", "letter.doc", "Default.xls"}) {
            EXPECT_EQ(ReadText(szBase2 + szSuffix), ReadText(szBase1 + szSuffix)) << szSuffix;
        }
        for (size_t i = 1; i <= c.nTracks; i++) {
            std::string szTrack = "_" + std::to_string(i) + ".owf";
            EXPECT_EQ(ReadText(szBase2 + szTrack), tracks[i - 1]);
        }
        WaveContent audio = ReadWave(szBase2 + ".wav");
        EXPECT_EQ(audio.nChannels, int(c.nTracks));
        EXPECT_EQ(audio.samples.size(), 35000u * c.nTracks);
        EXPECT_EQ(audio.samples, ReadWave(szBase1 + ".wav").samples);
    }
}

TEST_F(SaveDctTest, RecordFromAPlainAudioFileSavesItsWavAsVersion0) {
    std::string szDat = CurrentFolder() + "/00000003.dat";
    SettingsWriteString(szDat, "file", "name", "Memo");
    WriteText(CurrentFolder() + "/00000003.wav", "RIFF wave bytes");
    std::vector<uint8_t> saved = Save(szDat);
    DCTMemoryInput input(saved);
    DCTPreamble preamble;
    DCTLayout layout;
    ASSERT_EQ(DCTReadPreamble(input, preamble), DCTError::None);
    ASSERT_EQ(DCTReadLayout(input, preamble, layout), DCTError::None);
    EXPECT_EQ(preamble.uVersion, 0);
    EXPECT_FALSE(preamble.HasAttachments());
    EXPECT_EQ(layout.details.szStrings[0], "Memo");
    EXPECT_EQ(layout.details.uPriority, DCT_DEFAULT_PRIORITY);
    EXPECT_EQ(layout.notes.uLength, 0u);
    ASSERT_EQ(layout.tracks.size(), 1u);
    std::string szTrack(saved.begin() + long(layout.tracks[0].uOffset), saved.end());
    EXPECT_EQ(szTrack, "RIFF wave bytes");
}

TEST_F(SaveDctTest, StopBetweenBlocksLeavesThePartialContainer) {
    TempFolder scratch;
    std::string szTrack = PcmWave(scratch / "long.wav", 8000, 1, 50000);
    std::string szDat = LoadRecord(BuildContainer(SampleHead(1), {szTrack}), 1);
    controller.nStopAfter = 1;
    std::string szOut = env.data() + "/partial.dct";
    EXPECT_EQ(Process(controller, SaveDCTProcess{szOut, szDat}), LPROCESS_STOPPED);
    EXPECT_TRUE(fs::exists(szOut));
    EXPECT_LT(fs::file_size(szOut), 100000u);
}

TEST_F(SaveDctTest, UncreatableContainerFails) {
    EXPECT_EQ(Process(controller, SaveDCTProcess{env.data() + "/no/such/folder/x.dct",
                                                 CurrentFolder() + "/00000001.dat"}),
              LPROCESS_FAILED);
}

}  // namespace
