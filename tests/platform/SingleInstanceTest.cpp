#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Arguments(int nCount) {
    std::vector<std::string> arguments;
    for (int i = 0; i < nCount; ++i) {
        arguments.push_back("arg" + std::to_string(i));
    }
    return arguments;
}

std::vector<char> BlockWithCount(int32_t nCount) {
    std::vector<char> block = RunArgumentsEncode({"orvanta", "-done"});
    uint32_t u = static_cast<uint32_t>(nCount);
    for (int i = 0; i < 4; ++i) {
        block[static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xff);
    }
    return block;
}

TEST(RunArgumentsBlock, LayoutIsCountThenFixedSlots) {
    std::vector<char> block = RunArgumentsEncode({"/opt/orvanta", "-front", "x"});
    ASSERT_EQ(block.size(), 16644u);
    EXPECT_EQ(std::vector<char>(block.begin(), block.begin() + 4), (std::vector<char>{3, 0, 0, 0}));
    EXPECT_STREQ(block.data() + 4, "/opt/orvanta");
    EXPECT_STREQ(block.data() + 4 + 260, "-front");
    EXPECT_STREQ(block.data() + 4 + 520, "x");
}

TEST(RunArgumentsBlock, RoundTripCutsCountAndLength) {
    struct Case {
        const char* szName;
        std::vector<std::string> sent;
        std::vector<std::string> expected;
    };
    std::vector<std::string> seventy = Arguments(70);
    std::string szLong(300, 'p');
    std::string szUtmost(259, 'q');
    const Case cases[] = {
        {"plain",
         {"orvanta", "-donefile", "/tmp/a b.dct"},
         {"orvanta", "-donefile", "/tmp/a b.dct"}},
        {"only own path", {"orvanta"}, {"orvanta"}},
        {"more than 64", seventy, std::vector<std::string>(seventy.begin(), seventy.begin() + 64)},
        {"too long", {"orvanta", szLong}, {"orvanta", szLong.substr(0, 259)}},
        {"exactly 259", {"orvanta", szUtmost}, {"orvanta", szUtmost}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> received;
        ASSERT_TRUE(RunArgumentsDecode(RunArgumentsEncode(c.sent), received)) << c.szName;
        EXPECT_EQ(received, c.expected) << c.szName;
    }
}

TEST(RunArgumentsBlock, ReceiverRefusesBadCountsAndSizes) {
    for (int32_t nCount : {0, -1, 65, 1000, INT32_MIN, INT32_MAX}) {
        std::vector<std::string> received{"untouched"};
        EXPECT_FALSE(RunArgumentsDecode(BlockWithCount(nCount), received)) << nCount;
        EXPECT_EQ(received, std::vector<std::string>{"untouched"});
    }
    std::vector<std::string> received;
    EXPECT_TRUE(RunArgumentsDecode(BlockWithCount(64), received));
    EXPECT_EQ(received.size(), 64u);
    std::vector<char> shortBlock = RunArgumentsEncode({"orvanta"});
    shortBlock.pop_back();
    EXPECT_FALSE(RunArgumentsDecode(shortBlock, received));
}

TEST(RunArgumentsBlock, SlotWithoutTerminatorIsReadUpTo259Bytes) {
    std::vector<char> block = RunArgumentsEncode({"orvanta", "x"});
    std::fill(block.begin() + 4 + 260, block.begin() + 4 + 520, 'z');
    std::vector<std::string> received;
    ASSERT_TRUE(RunArgumentsDecode(block, received));
    EXPECT_EQ(received[1], std::string(259, 'z'));
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char szTemplate[] = "/tmp/orvanta-si-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        szFolder = szTemplate;
    }
    void TearDown() override { std::filesystem::remove_all(szFolder); }

    // Serves one start on a thread the way the window does: accept, work off, acknowledge.
    std::thread Serve(LRunArgumentsServer& server, std::vector<std::string>& received,
                      bool bAcknowledge) {
        return std::thread([&server, &received, bAcknowledge] {
            pollfd poller{server.ListenHandle(), POLLIN, 0};
            ASSERT_EQ(poll(&poller, 1, 10000), 1);
            std::unique_ptr<LRunArgumentsRequest> pRequest = server.Accept();
            ASSERT_NE(pRequest, nullptr);
            received = pRequest->Arguments();
            if (bAcknowledge) {
                pRequest->Acknowledge();
            }
        });
    }

    std::string szFolder;
};

TEST_F(SingleInstanceTest, NoRunningInstanceMeansNoInstance) {
    EXPECT_EQ(RunArgumentsForward(szFolder, {"orvanta", "-exit"}), RunForward::NoInstance);
    EXPECT_FALSE(RunArgumentsListening(szFolder));
}

TEST_F(SingleInstanceTest, AskingWhetherAnInstanceListensSendsNoStart) {
    LRunArgumentsServer server(szFolder);
    ASSERT_TRUE(server.IsListening());
    EXPECT_TRUE(RunArgumentsListening(szFolder));
    pollfd poller{server.ListenHandle(), POLLIN, 0};
    ASSERT_EQ(poll(&poller, 1, 10000), 1);
    EXPECT_EQ(server.Accept(), nullptr);
}

TEST_F(SingleInstanceTest, ArgumentsReachTheServerAndTheSenderWaitsForTheAcknowledgement) {
    LRunArgumentsServer server(szFolder);
    ASSERT_TRUE(server.IsListening());
    EXPECT_EQ(server.Accept(), nullptr);  // nobody waits yet: does not block

    std::vector<std::string> received;
    std::thread serving = Serve(server, received, true);
    std::vector<std::string> sent{"/usr/bin/orvanta", "-DoneFile", std::string(400, 'd')};
    EXPECT_EQ(RunArgumentsForward(szFolder, sent), RunForward::Delivered);
    serving.join();
    EXPECT_EQ(received, (std::vector<std::string>{sent[0], sent[1], std::string(259, 'd')}));
}

TEST_F(SingleInstanceTest, RequestClosedWithoutAcknowledgementIsBroken) {
    LRunArgumentsServer server(szFolder);
    std::vector<std::string> received;
    std::thread serving = Serve(server, received, false);
    EXPECT_EQ(RunArgumentsForward(szFolder, {"orvanta", "-front"}), RunForward::Broken);
    serving.join();
}

TEST_F(SingleInstanceTest, ClosingServerBreaksAWaitingStartAndFreesTheName) {
    LRunArgumentsServer server(szFolder);
    std::thread closing([&server] {
        pollfd poller{server.ListenHandle(), POLLIN, 0};
        ASSERT_EQ(poll(&poller, 1, 10000), 1);  // the start waits in the backlog
        server.Close();
    });
    EXPECT_EQ(RunArgumentsForward(szFolder, {"orvanta", "x.dct"}), RunForward::Broken);
    closing.join();
    EXPECT_FALSE(server.IsListening());
    EXPECT_EQ(RunArgumentsForward(szFolder, {"orvanta", "x.dct"}), RunForward::NoInstance);
}

TEST_F(SingleInstanceTest, EachDataFolderHasItsOwnInstance) {
    LRunArgumentsServer server(szFolder);
    ASSERT_TRUE(server.IsListening());
    std::filesystem::path other = std::filesystem::path(szFolder) / "other";
    std::filesystem::create_directory(other);
    EXPECT_EQ(RunArgumentsForward(other.string(), {"orvanta"}), RunForward::NoInstance);
    // The same folder spelt differently is the same instance's.
    LRunArgumentsServer second(szFolder + "/other/..");
    EXPECT_FALSE(second.IsListening());
}

TEST_F(SingleInstanceTest, BadBlockIsRefusedAndTheSenderSeesTheConnectionClose) {
    LRunArgumentsServer server(szFolder);
    // Find the listening address and send a block with a forged count.
    sockaddr_un address{};
    socklen_t nLength = sizeof(address);
    ASSERT_EQ(getsockname(server.ListenHandle(), reinterpret_cast<sockaddr*>(&address), &nLength),
              0);
    int hClient = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(hClient, reinterpret_cast<sockaddr*>(&address), nLength), 0);
    std::vector<char> block = BlockWithCount(65);
    ASSERT_EQ(send(hClient, block.data(), block.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(block.size()));
    pollfd poller{server.ListenHandle(), POLLIN, 0};
    ASSERT_EQ(poll(&poller, 1, 10000), 1);
    EXPECT_EQ(server.Accept(), nullptr);
    char c = 0;
    EXPECT_EQ(recv(hClient, &c, 1, 0), 0);
    close(hClient);
}

}  // namespace
