#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// One Orvanta per data folder and user. Starts are serialised by the run lock, a lock file in the
// data folder; a later start hands its command line to the running window over a local socket
// named after the data folder, and waits until the window has worked the arguments off.
//
// The socket replaces a search for the running window by its title: the title carries the
// playback position, and from 100 minutes on it no longer matched, so a second start could not
// find the window. The socket's name never changes while the window lives.
//
// The arguments can delete dictations, so only the same user may hand them over: the socket lives
// in a folder no one else may enter ($XDG_RUNTIME_DIR, else "run" in the user folder), and both
// ends check the other's user through the kernel's peer credentials. A machine-wide data folder
// used by several accounts gets one Orvanta per account.

// The run-arguments block: count (int32, little-endian) at offset 0, then 64 slots of 260 bytes,
// each a zero-terminated argument of at most 259 bytes. Argument 0 is the sender's own path.
inline constexpr int kRunArgumentsMax = 64;
inline constexpr size_t kRunArgumentSlot = 260;
inline constexpr size_t kRunArgumentsBlock = 4 + kRunArgumentsMax * kRunArgumentSlot;

// Takes the first 64 arguments, each cut to 259 bytes.
std::vector<char> RunArgumentsEncode(const std::vector<std::string>& arguments);
// Refuses (false) a block of the wrong size or with a count outside 1..64.
bool RunArgumentsDecode(const std::vector<char>& block, std::vector<std::string>& arguments);

// The run lock's file in the data folder (for OfdPathLock).
std::string RunLockPath(const std::string& dataFolder);

enum class RunForward {
    NoInstance,  // nobody listens: this start is the program proper
    Delivered,   // the running window has worked the arguments off
    Broken,      // the running window went away or refused the block before acknowledging
    Foreign,     // a process of another user holds the socket: nothing was sent to it
};

// The socket a window on the data folder listens at; empty when no folder of the user's own
// can hold it (the path would be too long, or the folder is open to others).
std::string RunSocketPath(const std::string& dataFolder);

// Whether an Orvanta listens for starts on the data folder. Sends nothing: the window sees an
// empty start and drops it.
bool RunArgumentsListening(const std::string& dataFolder);

// What a second start does with its command line. Call it while holding the run lock.
// Blocks without a time limit until the running window acknowledges (it may show dialogs).
RunForward RunArgumentsForward(const std::string& dataFolder,
                               const std::vector<std::string>& arguments);

// One start's arguments, read by the running window. Closing without Acknowledge tells the
// sender that the arguments were not taken.
class LRunArgumentsRequest {
public:
    LRunArgumentsRequest(int hConnection, std::vector<std::string> arguments);
    ~LRunArgumentsRequest();
    LRunArgumentsRequest(const LRunArgumentsRequest&) = delete;
    LRunArgumentsRequest& operator=(const LRunArgumentsRequest&) = delete;

    const std::vector<std::string>& Arguments() const { return arguments; }
    // Releases the waiting sender.
    void Acknowledge();

private:
    int hConnection;
    std::vector<std::string> arguments;
};

// The running window's end of the socket.
class LRunArgumentsServer {
public:
    explicit LRunArgumentsServer(const std::string& dataFolder);
    ~LRunArgumentsServer();
    LRunArgumentsServer(const LRunArgumentsServer&) = delete;
    LRunArgumentsServer& operator=(const LRunArgumentsServer&) = delete;

    bool IsListening() const { return hListen >= 0; }
    // Stops taking starts; those waiting unaccepted see their connection fail.
    void Close();
    // Readable when a start waits; for the event loop's notifier.
    int ListenHandle() const { return hListen; }
    // Takes one waiting start without blocking for it. Null when none waits, when it comes from
    // another user (dropped unread), or when its block is incomplete or refused (its sender then
    // sees the connection close).
    std::unique_ptr<LRunArgumentsRequest> Accept();

private:
    bool Bind(const std::string& szPath);

    int hListen = -1;
    std::string szSocketPath;
    unsigned long long uSocketInode = 0;  // the file bind made, removed only while it is still ours
};
