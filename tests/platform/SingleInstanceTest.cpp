/*
 * Tests how a start hands its arguments to an instance already running for the same data folder,
 * over a Unix stream socket. RunArgumentsEncode and RunArgumentsDecode build and check a block of
 * fixed size, and LRunArgumentsServer with RunArgumentsForward covers delivery, acknowledgement,
 * breakage, stale sockets and ownership. Server tests run a thread that polls the listening
 * handle, accepts and reads, while the test thread forwards; Forward's result shows whether that
 * thread acknowledged. Each fixture test points XDG_RUNTIME_DIR and XDG_CONFIG_HOME at fresh
 * temporary folders, and the tests gated by SKIP_UNLESS_USER_CAN_CHANGE run code as OtherUser to
 * check that another user can neither deliver a start nor receive one.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/OtherUser.h"
#include "runtime/DataFolders.h"
#include "runtime/FileModes.h"
#include "runtime/ScopedEnv.h"

namespace {

// Gives "arg0", "arg1", and so on, so that cutting at a count keeps a known prefix.
std::vector<std::string> Arguments(int nCount) {
    std::vector<std::string> arguments;
    for (int i = 0; i < nCount; ++i) {
        arguments.push_back("arg" + std::to_string(i));
    }
    return arguments;
}

// Encodes a valid two-argument block and overwrites its first four bytes with nCount, least
// significant byte first, so the decoder sees a forged count over slots that are otherwise
// unchanged; 65 becomes the bytes 0x41, 0, 0, 0.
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
    // 16644 = 4 count bytes + 64 slots of 260 bytes, whatever the number of arguments given.
    ASSERT_EQ(block.size(), 16644u);
    // The count 3 is stored little-endian in the first four bytes.
    EXPECT_EQ(std::vector<char>(block.begin(), block.begin() + 4), (std::vector<char>{3, 0, 0, 0}));
    // Slot i begins at 4 + 260·i and holds a NUL-terminated string.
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
    // Seventy arguments go in and only the first 64 come back.
    std::vector<std::string> seventy = Arguments(70);
    // 300 bytes are cut to 259, which leaves the terminator room in a 260-byte slot.
    std::string szLong(300, 'p');
    // 259 bytes is the longest argument that survives whole.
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
    // A count of zero, a negative count or one above 64 is refused, and a refused block leaves the
    // output vector as it was.
    for (int32_t nCount : {0, -1, 65, 1000, INT32_MIN, INT32_MAX}) {
        std::vector<std::string> received{"untouched"};
        EXPECT_FALSE(RunArgumentsDecode(BlockWithCount(nCount), received)) << nCount;
        EXPECT_EQ(received, std::vector<std::string>{"untouched"});
    }
    std::vector<std::string> received;
    // 64 is the largest count accepted, and decoding yields one string for each counted slot.
    EXPECT_TRUE(RunArgumentsDecode(BlockWithCount(64), received));
    EXPECT_EQ(received.size(), 64u);
    // A block that is one byte short of 16644 is refused even though its count is valid.
    std::vector<char> shortBlock = RunArgumentsEncode({"orvanta"});
    shortBlock.pop_back();
    EXPECT_FALSE(RunArgumentsDecode(shortBlock, received));
}

TEST(RunArgumentsBlock, SlotWithoutTerminatorIsReadUpTo259Bytes) {
    std::vector<char> block = RunArgumentsEncode({"orvanta", "x"});
    // Fills slot 1 completely so that it has no NUL; the decoder stops at 259 bytes instead of
    // reading into the next slot.
    std::fill(block.begin() + 4 + 260, block.begin() + 4 + 520, 'z');
    std::vector<std::string> received;
    ASSERT_TRUE(RunArgumentsDecode(block, received));
    EXPECT_EQ(received[1], std::string(259, 'z'));
}

std::string MadeTempFolder(const char* szPrefix) {
    std::string szTemplate = std::string("/tmp/") + szPrefix + "-XXXXXX";
    // mkdtemp replaces the X's in place; on failure the empty string is returned, which SetUp
    // rejects.
    return mkdtemp(szTemplate.data()) != nullptr ? szTemplate : std::string();
}

// Each test has a data folder, a session runtime folder and a user folder of its own.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The member initialisers have already made the folders by the time SetUp runs.
        ASSERT_FALSE(szFolder.empty());
        ASSERT_FALSE(szRuntime.empty());
        ASSERT_FALSE(szConfig.empty());
        // Makes the folder paths be worked out afresh under the environment set by the ScopedEnv
        // members.
        DataFoldersReset();
    }
    void TearDown() override {
        for (const std::string& szMade : {szFolder, szRuntime, szConfig}) {
            std::filesystem::remove_all(szMade);
        }
        // Resets again so that a later test doesn't use paths into the folders just removed.
        DataFoldersReset();
    }

    // Serves one start on a thread the way the window does: accept, work off, acknowledge.
    std::thread Serve(LRunArgumentsServer& server, std::vector<std::string>& received,
                      bool bAcknowledge) {
        // Captures server and received by reference, so the caller must join before either goes
        // away; an ASSERT inside only leaves the lambda.
        return std::thread([&server, &received, bAcknowledge] {
            pollfd poller{server.ListenHandle(), POLLIN, 0};
            // Waits up to ten seconds for a connection, so that Accept isn't called before the
            // sender has connected.
            ASSERT_EQ(poll(&poller, 1, 10000), 1);
            std::unique_ptr<LRunArgumentsRequest> pRequest = server.Accept();
            ASSERT_NE(pRequest, nullptr);
            received = pRequest->Arguments();
            // Without Acknowledge the request is destroyed at the end of the lambda, closing the
            // connection, and the sender reports Broken.
            if (bAcknowledge) {
                pRequest->Acknowledge();
            }
        });
    }

    // A start of this user's, served as ever.
    void ExpectServed(LRunArgumentsServer& server, const std::vector<std::string>& sent) {
        std::vector<std::string> received;
        std::thread serving = Serve(server, received, true);
        // Forward waits for the acknowledgement, so it has to run here while the thread serves.
        EXPECT_EQ(RunArgumentsForward(szFolder, sent), RunForward::Delivered);
        serving.join();
        EXPECT_EQ(received, sent);
    }

    std::string szFolder = MadeTempFolder("orvanta-si");
    std::string szRuntime = MadeTempFolder("orvanta-si-run");
    std::string szConfig = MadeTempFolder("orvanta-si-config");
    // Declared after the three folder strings so that they are initialised with the folders
    // already made.
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", szRuntime};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", szConfig};
};

TEST_F(SingleInstanceTest, NoRunningInstanceMeansNoInstance) {
    EXPECT_EQ(RunArgumentsForward(szFolder, {"orvanta", "-exit"}), RunForward::NoInstance);
    EXPECT_FALSE(RunArgumentsListening(szFolder));
}

TEST_F(SingleInstanceTest, AskingWhetherAnInstanceListensSendsNoStart) {
    LRunArgumentsServer server(szFolder);
    ASSERT_TRUE(server.IsListening());
    // Asking connects, which makes the handle readable, but no block follows, so Accept yields no
    // request.
    EXPECT_TRUE(RunArgumentsListening(szFolder));
    pollfd poller{server.ListenHandle(), POLLIN, 0};
    ASSERT_EQ(poll(&poller, 1, 10000), 1);
    EXPECT_EQ(server.Accept(), nullptr);
}

TEST_F(SingleInstanceTest, ArgumentsReachTheServerAndTheSenderWaitsForTheAcknowledgement) {
    LRunArgumentsServer server(szFolder);
    ASSERT_TRUE(server.IsListening());
    // With no connection pending, Accept returns nullptr at once.
    EXPECT_EQ(server.Accept(), nullptr);  // nobody waits yet: does not block

    std::vector<std::string> received;
    std::thread serving = Serve(server, received, true);
    std::vector<std::string> sent{"/usr/bin/orvanta", "-DoneFile", std::string(400, 'd')};
    EXPECT_EQ(RunArgumentsForward(szFolder, sent), RunForward::Delivered);
    serving.join();
    // The 400-byte argument arrives cut to 259 bytes.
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
        // Closes while the sender's connection is still queued and not accepted.
        ASSERT_EQ(poll(&poller, 1, 10000), 1);  // the start waits in the backlog
        server.Close();
    });
    EXPECT_EQ(RunArgumentsForward(szFolder, {"orvanta", "x.dct"}), RunForward::Broken);
    closing.join();
    EXPECT_FALSE(server.IsListening());
    // After Close the name is free: a new start finds no instance rather than a broken one.
    EXPECT_EQ(RunArgumentsForward(szFolder, {"orvanta", "x.dct"}), RunForward::NoInstance);
}

TEST_F(SingleInstanceTest, EachDataFolderHasItsOwnInstance) {
    LRunArgumentsServer server(szFolder);
    ASSERT_TRUE(server.IsListening());
    std::filesystem::path other = std::filesystem::path(szFolder) / "other";
    std::filesystem::create_directory(other);
    // A subfolder of the data folder has its own socket name, so nobody listens for it.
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
    // Reads the address of the listening socket so that a raw client can connect to it.
    ASSERT_EQ(getsockname(server.ListenHandle(), reinterpret_cast<sockaddr*>(&address), &nLength),
              0);
    int hClient = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(hClient, reinterpret_cast<sockaddr*>(&address), nLength), 0);
    // 65 is one above the largest count the decoder accepts.
    std::vector<char> block = BlockWithCount(65);
    ASSERT_EQ(send(hClient, block.data(), block.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(block.size()));
    pollfd poller{server.ListenHandle(), POLLIN, 0};
    ASSERT_EQ(poll(&poller, 1, 10000), 1);
    // The forged block is refused, so Accept returns no request and closes the connection.
    EXPECT_EQ(server.Accept(), nullptr);
    char c = 0;
    // recv returns 0, an orderly close with no acknowledgement byte.
    EXPECT_EQ(recv(hClient, &c, 1, 0), 0);
    close(hClient);
}

TEST_F(SingleInstanceTest, SocketLivesInTheSessionFolderAndIsTheUsersAlone) {
    const std::string szPath = RunSocketPath(szFolder);
    // The socket path begins with the session runtime folder followed by "/orvanta-".
    EXPECT_EQ(szPath.rfind(szRuntime + "/orvanta-", 0), 0u) << szPath;
    LRunArgumentsServer server(szFolder);
    ASSERT_TRUE(server.IsListening());
    struct stat status {};
    ASSERT_EQ(stat(szPath.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // Only the owner may read or write the socket.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    server.Close();
    // Close removes the socket file.
    EXPECT_FALSE(std::filesystem::exists(szPath));
}

// Without a session folder of the user's own, the socket goes into a private folder in the user
// folder.
TEST_F(SingleInstanceTest, SessionFolderThatIsNotPrivateIsPassedOver) {
    const std::string szOpen = szRuntime + "/open";
    const std::string szForeign = szRuntime + "/foreign";
    std::filesystem::create_directory(szOpen);
    ASSERT_EQ(chmod(szOpen.c_str(), 0755), 0);
    std::filesystem::create_directory(szForeign);
    ASSERT_EQ(chmod(szForeign.c_str(), 0700), 0);
    const uid_t other = OtherUser::kUid;
    // A folder can be given away only when chown succeeds and this isn't already the other user;
    // otherwise the fourth case repeats the open folder.
    const bool bCanGiveAway = geteuid() != other && chown(szForeign.c_str(), other, other) == 0;
    const std::string szFallback = szConfig + "/Brannoch/Orvanta/run";
    // Unset, relative, open to others and, where possible, owned by another user: each is refused
    // as the session folder.
    for (const std::string& szSession :
         {std::string(), std::string("relative/run"), szOpen, bCanGiveAway ? szForeign : szOpen}) {
        ScopedEnv session("XDG_RUNTIME_DIR", szSession);
        DataFoldersReset();
        const std::string szPath = RunSocketPath(szFolder);
        EXPECT_EQ(szPath.rfind(szFallback + "/orvanta-", 0), 0u) << szSession << ": " << szPath;
        // The fallback folder is made private to the user.
        EXPECT_EQ(FileMode(szFallback), 0700u);
        LRunArgumentsServer server(szFolder);
        EXPECT_TRUE(server.IsListening()) << szSession;
    }
}

TEST_F(SingleInstanceTest, SocketLeftByACrashedWindowIsReplaced) {
    const std::string szPath = RunSocketPath(szFolder);
    int hCrashed = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = SocketAddressOf(szPath);
    ASSERT_EQ(bind(hCrashed, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(hCrashed, 1), 0);
    // Closing a bound socket leaves its file behind.
    close(hCrashed);  // the file stays behind, as after a crash
    ASSERT_TRUE(std::filesystem::exists(szPath));

    // The stale file refuses connections, so the start sees no instance.
    EXPECT_EQ(RunArgumentsForward(szFolder, {"orvanta"}), RunForward::NoInstance);
    // The new server takes the name over the stale file.
    LRunArgumentsServer server(szFolder);
    ASSERT_TRUE(server.IsListening());
    ExpectServed(server, {"orvanta", "-front"});
}

TEST_F(SingleInstanceTest, AnotherUsersStartCannotReachTheSocket) {
    SKIP_UNLESS_USER_CAN_CHANGE();
    LRunArgumentsServer server(szFolder);
    ASSERT_TRUE(server.IsListening());
    const sockaddr_un address = SocketAddressOf(RunSocketPath(szFolder));
    const std::vector<char> block = RunArgumentsEncode({"orvanta", "-delete", "-exit"});
    // Results: 0 passes, 1 means it connected, 2 means another error than EACCES, 3 means its own
    // start found something to forward to.
    OtherUser intruder([&] {
        int hSocket = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(hSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            send(hSocket, block.data(), block.size(), MSG_NOSIGNAL);
            return 1;
        }
        // EACCES is expected because the runtime folder is 0700 and belongs to the test user.
        if (errno != EACCES) {
            return 2;
        }
        // Its own start finds no socket it could use, so it hands nothing over.
        return RunArgumentsForward(szFolder, {"orvanta", "-delete"}) == RunForward::NoInstance ? 0
                                                                                               : 3;
    });
    EXPECT_EQ(intruder.Wait(), 0);
    pollfd poller{server.ListenHandle(), POLLIN, 0};
    // A poll that times out shows that no connection was ever queued.
    EXPECT_EQ(poll(&poller, 1, 200), 0);  // nobody waits to be served

    ExpectServed(server, {"orvanta", "-front"});
}

// Should the folder be opened up by mistake, the window still takes nothing from another user.
TEST_F(SingleInstanceTest, AnotherUsersBlockIsDroppedUnreadEvenThroughAnOpenedFolder) {
    SKIP_UNLESS_USER_CAN_CHANGE();
    LRunArgumentsServer server(szFolder);
    ASSERT_TRUE(server.IsListening());
    const std::string szPath = RunSocketPath(szFolder);
    // With 0711 on the folder and 0666 on the socket another user can connect, so only the
    // server's own check is left to stop it.
    ASSERT_EQ(chmod(szRuntime.c_str(), 0711), 0);
    ASSERT_EQ(chmod(szPath.c_str(), 0666), 0);
    const sockaddr_un address = SocketAddressOf(szPath);
    const std::vector<char> block = RunArgumentsEncode({"orvanta", "-delete", "-exit"});
    OtherUser intruder([&] {
        int hSocket = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(hSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return 1;
        }
        // The window may drop the connection before the block is all sent: so much the better.
        send(hSocket, block.data(), block.size(), MSG_NOSIGNAL);
        char cAck = 0;
        // Closed without an acknowledgement; with the block unread, closed by a reset.
        const ssize_t nAck = recv(hSocket, &cAck, 1, 0);
        // End of stream or a reset passes; a received byte would be an acknowledgement and fails.
        return nAck == 0 || (nAck < 0 && errno == ECONNRESET) ? 0 : 3;
    });
    pollfd poller{server.ListenHandle(), POLLIN, 0};
    ASSERT_EQ(poll(&poller, 1, 10000), 1);
    // The other user's connection yields no request.
    EXPECT_EQ(server.Accept(), nullptr);
    EXPECT_EQ(intruder.Wait(), 0);

    // Restores the folder's mode before checking that the user's own starts still get through.
    ASSERT_EQ(chmod(szRuntime.c_str(), 0700), 0);
    ExpectServed(server, {"orvanta", "x.dct"});
}

TEST_F(SingleInstanceTest, AStartHandsNothingToASocketOfAnotherUser) {
    SKIP_UNLESS_USER_CAN_CHANGE();
    const std::string szPath = RunSocketPath(szFolder);
    const sockaddr_un address = SocketAddressOf(szPath);
    // 0777 on the runtime folder lets the other user bind at the socket path.
    ASSERT_EQ(chmod(szRuntime.c_str(), 0777), 0);  // lets the other user plant its socket
    // The pipe tells the test that the impostor is listening before the folder is tightened again
    // and the start is forwarded.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    OtherUser impostor([&] {
        int hListen = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(hListen, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(hListen, 1) != 0) {
            return 1;
        }
        (void)!write(ready[1], "r", 1);
        pollfd poller{hListen, POLLIN, 0};
        if (poll(&poller, 1, 10000) != 1) {
            return 2;
        }
        int hConnection = accept(hListen, nullptr, nullptr);
        char buffer[256];
        pollfd reader{hConnection, POLLIN, 0};
        if (poll(&reader, 1, 10000) != 1) {
            return 3;
        }
        // The start connected and then closed without sending anything, so recv sees end of
        // stream.
        return recv(hConnection, buffer, sizeof buffer, 0) == 0 ? 0 : 4;  // nothing came
    });
    close(ready[1]);
    char cReady = 0;
    ASSERT_EQ(read(ready[0], &cReady, 1), 1);
    close(ready[0]);
    // Tightening the folder leaves the planted socket in place and listening.
    ASSERT_EQ(chmod(szRuntime.c_str(), 0700), 0);

    // The start finds the socket owned by another user and sends it nothing.
    EXPECT_EQ(RunArgumentsForward(szFolder, {"orvanta", "-donefile", "/in/secret.dct"}),
              RunForward::Foreign);
    EXPECT_EQ(impostor.Wait(), 0);
}

}  // namespace
