// Audio CD tracks: the table of contents and the ripping of tracks, against stand-in drives that
// answer the same command blocks a real drive gets, and .cda requests through the loader.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CdStandIn.h"
#include "MediaFixtures.h"
#include "loading/CDROM.h"
#include "loading/LSCSI.h"
#include "runtime/Settings.h"

namespace {

using namespace cd_stand_in;
using namespace media_fixtures;

// Keeps what is written to it.
class RecordingSink : public LSoundSinkBase {
public:
    // Reports 44100 Hz stereo. Write stores two interleaved values per frame and notes the largest
    // single write, so a test can bound chunk size. It then calls Advance so the base class's
    // position moves on.
    RecordingSink() : LSoundSinkBase(44100, 2) {}
    void Write(const int32_t* pSamples, int32_t nFrames) override {
        samples.insert(samples.end(), pSamples, pSamples + 2 * nFrames);
        nLargestWrite = std::max(nLargestWrite, nFrames);
        Advance(nFrames);
    }
    std::vector<int32_t> samples;
    int32_t nLargestWrite = 0;
};

// Tracks of 1, 13, 14, 40, 41 and 100 sectors.
const Disc kDisc{{150, 151, 164, 178, 218, 259, 359}};

// pDrive is declared before drives, so it is built first and can go into the drive list. The
// drives member installs itself as the drive set when it is constructed.
class CDROMTest : public MediaLoadTest {
protected:
    std::shared_ptr<StandInDrive> pDrive = std::make_shared<StandInDrive>(kDisc);
    StandInDrives drives{{pDrive}};
};

// Thirteen addresses give twelve tracks. pTwelve is listed first, so its tracks land in
// info.tracks[0] and pDrive's in info.tracks[1].
TEST_F(CDROMTest, TwelveTracksGiveTheirAddressesAndDurationsAndABackwardStepShowsNoTime) {
    // Track 3 starts before track 2: its distance is negative. The last track is 185 s long.
    Disc twelve{{0, 4500, 4400, 9000, 9075, 9076, 20000, 20001, 30000, 30150, 31000, 40000,
                 40000 + 185 * 75}};
    auto pTwelve = std::make_shared<StandInDrive>(twelve);
    StandInDrives both({pTwelve, pDrive});
    LCDROMInfo info;
    ASSERT_EQ(Process(controller, info), LPROCESS_SUCCEEDED);
    // The TOC length field counts 2 bytes plus 8 per entry, lead-out included: 2 + 8 × 13 = 106.
    EXPECT_EQ(pTwelve->TocDataLength(), 106);
    ASSERT_EQ(info.nDrives, 2);
    ASSERT_EQ(info.tracks[0].size(), 12u);
    // Seconds are the sector count divided by 75, rounded down. Track 0 has 4500 / 75 = 60. Track
    // 2 has 4600 / 75 = 61.33, shown as 61. Track 1 steps back by 100 sectors and shows 0, as does
    // the one-sector track 4.
    const int kSeconds[] = {60, 0, 61, 1, 0, 145, 0, 133, 2, 11, 120, 185};
    for (size_t t = 0; t < 12; t++) {
        SCOPED_TRACE(t);
        EXPECT_EQ(info.tracks[0][t].uStart, twelve.starts[t]);
        EXPECT_EQ(info.tracks[0][t].uEnd, twelve.starts[t + 1]);
        EXPECT_EQ(info.tracks[0][t].nSeconds, kSeconds[t]);
    }
    // The text is minutes and two-digit seconds, so 185 s gives "3:05".
    EXPECT_EQ(CdDurationText(info.tracks[0][1].nSeconds), "0:00");
    EXPECT_EQ(CdDurationText(info.tracks[0][11].nSeconds), "3:05");
    EXPECT_EQ(info.tracks[1].size(), kDisc.starts.size() - 1);
}

// Ten drives are listed: one that cannot be opened, one whose READ TOC answers with sense, then
// eight copies of pDrive. Only LCDROMINFO_MAXDRIVES are counted, and the last of them, tracks[7],
// holds kDisc's tracks.
TEST_F(CDROMTest, DrivesThatCannotBeOpenedOrReadShowNoTracksAndAtMostEightAreListed) {
    auto pNoToc = std::make_shared<StandInDrive>(kDisc);
    pNoToc->bTocFails = true;
    std::vector<std::shared_ptr<StandInDrive>> list{nullptr, pNoToc};
    list.resize(10, pDrive);
    StandInDrives ten(list);
    LCDROMInfo info;
    // A stale entry is put in first, so the empty result shows Process clears a drive's tracks
    // rather than appending.
    info.tracks[0].push_back({});
    ASSERT_EQ(Process(controller, info), LPROCESS_SUCCEEDED);
    EXPECT_EQ(info.nDrives, LCDROMINFO_MAXDRIVES);
    EXPECT_TRUE(info.tracks[0].empty());
    EXPECT_TRUE(info.tracks[1].empty());
    EXPECT_EQ(info.tracks[7].size(), kDisc.starts.size() - 1);

    // With no drives at all the call still succeeds and reports zero drives.
    StandInDrives none({});
    ASSERT_EQ(Process(controller, info), LPROCESS_SUCCEEDED);
    EXPECT_EQ(info.nDrives, 0);
}

// Each case gets a fresh drive, so ReadSizes counts only that rip. The first read is 13 sectors
// and later reads are 27, with the remainder last. For example, track 5 has 100 sectors, read as
// 13 + 27 + 27 + 27 + 6.
TEST_F(CDROMTest, EachTrackIsReadWholeFirstThirteenSectorsThenTwentySevenAtATime) {
    struct Case {
        int iTrack;
        std::vector<int> sizes;
    };
    const Case kCases[] = {
        {0, {1}},      {1, {13}},        {2, {13, 1}},
        {3, {13, 27}}, {4, {13, 27, 1}}, {5, {13, 27, 27, 27, 6}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iTrack);
        auto pFresh = std::make_shared<StandInDrive>(kDisc);
        StandInDrives one({pFresh});
        auto pSink = LRef<RecordingSink>(new RecordingSink);
        controller.progress.clear();
        ASSERT_EQ(Process(controller, LCDROMRipTrack{0, c.iTrack, pSink}), LPROCESS_SUCCEEDED);
        EXPECT_EQ(pFresh->ReadSizes(), c.sizes);
        uint32_t uStart = kDisc.starts[c.iTrack], uEnd = kDisc.starts[c.iTrack + 1];
        std::vector<uint32_t> addresses = pFresh->ReadAddresses();
        ASSERT_FALSE(addresses.empty());
        EXPECT_EQ(addresses.front(), uStart);
        EXPECT_TRUE(pSink->samples == DiscChainSamples(uStart, uEnd));
        EXPECT_EQ(pSink->samples.size(), size_t(uEnd - uStart) * kCdSectorFrames * 2);
        EXPECT_LE(pSink->nLargestWrite, 8192);
        for (double d : controller.progress) {
            EXPECT_LE(d, 1.0);
        }
    }
}

// Five addresses make four tracks, so track index 4 is out of range and must fail before any READ
// CD is sent.
TEST_F(CDROMTest, ATrackBeyondTheDiscFailsWithoutReading) {
    Disc four{{150, 1000, 2000, 3000, 4000}};
    auto pFour = std::make_shared<StandInDrive>(four);
    StandInDrives one({pFour});
    auto pSink = LRef<RecordingSink>(new RecordingSink);
    EXPECT_EQ(Process(controller, LCDROMRipTrack{0, 4, pSink}), LPROCESS_FAILED);
    EXPECT_TRUE(pFour->ReadSizes().empty());
    EXPECT_TRUE(pSink->samples.empty());
    // The last track ends at the lead-out: 1000 sectors in 13, 36 times 27, then 15.
    EXPECT_EQ(Process(controller, LCDROMRipTrack{0, 3, pSink}), LPROCESS_SUCCEEDED);
    // Track 3 spans 3000 to 4000, which is 1000 sectors: 13 + 36 × 27 = 985, then 15, for 1 + 36 +
    // 1 = 38 reads.
    EXPECT_EQ(pFour->ReadSizes().size(), 38u);
    EXPECT_EQ(pFour->ReadSizes().back(), 15);
}

// The range 150 to 359 is 209 sectors: 13 + 7 × 27 = 202, then 7, for 9 reads. A stop must leave
// fewer reads than that and fewer samples than the whole range.
TEST_F(CDROMTest, AStopEndsTheRipWithOneAndNoFurtherReads) {
    auto pSink = LRef<RecordingSink>(new RecordingSink);
    controller.nStopAfter = 4;
    EXPECT_EQ(Process(controller, LCDROMRipSectors{0, 150, 359, pSink, "Track 1"}),
              LPROCESS_STOPPED);
    size_t nReads = pDrive->ReadSizes().size();
    EXPECT_GE(nReads, 1u);
    EXPECT_LT(nReads, 9u);  // the whole range takes 9 reads
    EXPECT_LT(pSink->samples.size(), size_t(359 - 150) * kCdSectorFrames * 2);
    // A sector is 2352 bytes of 16-bit samples, so it gives 1176 sink values. The samples written
    // so far must be exactly the first whole sectors of the range.
    EXPECT_TRUE(pSink->samples == DiscChainSamples(150, 150 + pSink->samples.size() / 1176));
}

TEST_F(CDROMTest, AReadThatDoesNotAnswerInTimeOrAnswersWithAnErrorFails) {
    auto pSink = LRef<RecordingSink>(new RecordingSink);
    pDrive->iHangOnRead = 2;
    LCDROMRipSectors rip{0, 150, 359, pSink, "Track 1"};
    rip.nReadTimeoutMs = 200;
    EXPECT_EQ(Process(controller, rip), LPROCESS_FAILED);
    // The first chunk arrived; the second never did.
    EXPECT_EQ(pSink->samples.size(), size_t(13) * kCdSectorFrames * 2);
    pDrive->Release();

    auto pFailing = std::make_shared<StandInDrive>(kDisc);
    // The third READ CD answers with a medium error, so the first two chunks of 13 and 27 sectors
    // are all that reach the sink.
    pFailing->iFailRead = 3;
    StandInDrives one({pFailing});
    auto pOther = LRef<RecordingSink>(new RecordingSink);
    EXPECT_EQ(Process(controller, LCDROMRipSectors{0, 150, 359, pOther, "Track 1"}),
              LPROCESS_FAILED);
    EXPECT_EQ(pOther->samples.size(), size_t(13 + 27) * kCdSectorFrames * 2);
}

// Fixed answers are given to a six-byte all-zero command. Check-condition status alone, or sense
// data alone, still succeeds. Status together with any nonzero sense field fails, and so does a
// result whose first field is false.
TEST_F(CDROMTest, OnlyAStatusTogetherWithSenseDataFailsACommand) {
    struct Answer : LSCSIDevice {
        LSCSIResult result;
        LSCSIResult ExecuteDataIn(const uint8_t*, int, uint8_t*, uint32_t) override {
            return result;
        }
    };
    struct Case {
        LSCSIResult result;
        int r;
    };
    const Case kCases[] = {
        {{true, 0, 0, 0, 0}, LPROCESS_SUCCEEDED},
        {{true, kCheckCondition, 0, 0, 0}, LPROCESS_SUCCEEDED},
        {{true, 0, 3, 0x11, 0}, LPROCESS_SUCCEEDED},
        {{true, kCheckCondition, 3, 0x11, 0}, LPROCESS_FAILED},
        {{true, kCheckCondition, 0, 0, 1}, LPROCESS_FAILED},
        {{false, 0, 0, 0, 0}, LPROCESS_FAILED},
    };
    for (const Case& c : kCases) {
        auto pAnswer = std::make_shared<Answer>();
        pAnswer->result = c.result;
        struct One : LSCSIDrives {
            std::shared_ptr<LSCSIDevice> p;
            int Count() override { return 1; }
            std::shared_ptr<LSCSIDevice> Open(int) override { return p; }
        } one;
        one.p = pAnswer;
        SetCDROMDrives(&one);
        LSCSI scsi;
        ASSERT_TRUE(scsi.OpenCDROMDrive(0));
        LSCSIPending pending;
        EXPECT_EQ(
            scsi.ProcessSCSIExecuteCommand(controller, {0x00, 0, 0, 0, 0, 0}, 0, 1000, pending),
            c.r);
        // Puts the fixture's drives back in place, because one is local to this loop pass and is
        // destroyed at its end.
        SetCDROMDrives(&drives);
    }
}

// A null entry cannot be opened, and drive index 3 is beyond the count, so Open returns null.
// Every rip fails with nothing written.
TEST_F(CDROMTest, ADriveThatCannotBeOpenedFailsTheRipCleanly) {
    StandInDrives missing({nullptr});
    auto pSink = LRef<RecordingSink>(new RecordingSink);
    EXPECT_EQ(Process(controller, LCDROMRipTrack{0, 0, pSink}), LPROCESS_FAILED);
    EXPECT_EQ(Process(controller, LCDROMRipSectors{0, 150, 151, pSink, "Track 1"}),
              LPROCESS_FAILED);
    EXPECT_EQ(Process(controller, LCDROMRipTrack{3, 0, pSink}), LPROCESS_FAILED);
    EXPECT_TRUE(pSink->samples.empty());

    // The request's path is only a label: the record is made, and stays incomplete.
    StandInDrives none({});
    LoadListItem item;
    ASSERT_TRUE(MakeLoadListItem("CD01Track03.cda", false, item));
    EXPECT_EQ(Process(controller, item), LPROCESS_FAILED);
    std::string szDat = CurrentFolder() + "/00000001.dat";
    EXPECT_EQ(SettingsReadString(szDat, "file", "loadfile"), "CD01Track03.cda");
    EXPECT_FALSE(SettingsReadBool(szDat, "file", "loadcomplete", true));
}

// Builds the request for a zero-based drive and track and flags a refusal as a test failure.
LoadListItem TrackRequest(int iDrive, int iTrack) {
    LoadListItem item;
    EXPECT_TRUE(MakeCdTrackRequest(iDrive, iTrack, item));
    return item;
}

// Drive 1, track 4 (both zero-based) are named one-based in the file name, "CD02Track05.cda". Only
// the second drive is read, and the WAV holds track 4's sectors 218 to 259.
TEST_F(CDROMTest, ATrackRequestLoadsTheTrackIntoARecordAndEveryDiscLoadsAgain) {
    auto pSecond = std::make_shared<StandInDrive>(kDisc);
    StandInDrives two({pDrive, pSecond});
    LoadListItem item = TrackRequest(1, 4);
    EXPECT_STREQ(item.szLoadFilePath, "CD02Track05.cda");
    EXPECT_EQ(item.bDeleteOriginal, 0);
    // Track 256 is refused while the earlier item keeps its value.
    EXPECT_FALSE(MakeCdTrackRequest(0, 256, item));
    ASSERT_EQ(Process(controller, item), LPROCESS_SUCCEEDED);
    std::string szDat = RecordOf("CD02Track05.cda");
    ASSERT_FALSE(szDat.empty());
    EXPECT_EQ(SettingsReadString(szDat, "file", "name"), "CD02Track05");
    WaveContent wave = ReadWave(_ApplyNewFileExtension(szDat, ".wav"));
    EXPECT_EQ(wave.nRate, 44100);
    EXPECT_EQ(wave.nChannels, 2);
    EXPECT_TRUE(wave.samples == DiscChainSamples(218, 259));
    EXPECT_TRUE(pDrive->ReadSizes().empty());

    // The same drive and track of the next disc is another dictation.
    item = TrackRequest(1, 4);
    // The same name processed again is loaded as a second record, not treated as a duplicate.
    ASSERT_EQ(Process(controller, item), LPROCESS_SUCCEEDED);
    EXPECT_EQ(LoadedRecordsOf("CD02Track05.cda").size(), 2u);
}

// After a stop no loaded record exists yet. The rerun reuses the stopped run's record, because the
// settings number is unchanged, and holds the whole track, sectors 259 to 359.
TEST_F(CDROMTest, AStoppedTrackRequestKeepsItsRecordForTheNextRun) {
    LoadListItem item = TrackRequest(0, 5);
    controller.nStopAfter = 3;
    ASSERT_EQ(Process(controller, item), LPROCESS_STOPPED);
    EXPECT_TRUE(LoadedRecordsOf("CD01Track06.cda").empty());
    int nNumber = SettingsReadInt(SettingsFile(), "settings", "number", 1);
    controller.nStopAfter = -1;
    ASSERT_EQ(Process(controller, item), LPROCESS_SUCCEEDED);
    EXPECT_EQ(SettingsReadInt(SettingsFile(), "settings", "number", 1), nNumber);
    WaveContent wave = ReadWave(_ApplyNewFileExtension(RecordOf("CD01Track06.cda"), ".wav"));
    EXPECT_TRUE(wave.samples == DiscChainSamples(259, 359));
}

}  // namespace
