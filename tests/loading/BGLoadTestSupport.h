#pragma once

// Shared by the incoming loader's tests: sources in the machine store, a queue that records
// what the loader hands over, and a private folder each poller fetches into.

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dispatch/FtpRecordingController.h"
#include "runtime/FileHelpers.h"

#include "loading/BGLoad.h"
#include "runtime/RegistryStore.h"
#include "runtime/TempFolder.h"

namespace bgloadtest {

struct SourceValues {
    int nType = 0;
    int nLoadMode = 0;
    std::string szFolder;
    std::string szServer;
    std::string szUser;
    std::string szPassword;
    std::string szDir;
    int nFileTypes = 15;
};

inline void SetSources(const std::vector<SourceValues>& sources) {
    RegistryWriteInt(RegistryStore::Machine, "Incoming", "Count", static_cast<int>(sources.size()));
    for (size_t i = 0; i < sources.size(); ++i) {
        std::string szKey = "Incoming" + std::to_string(i);
        const SourceValues& s = sources[i];
        RegistryWriteInt(RegistryStore::Machine, szKey, "Type", s.nType);
        RegistryWriteInt(RegistryStore::Machine, szKey, "LoadMode", s.nLoadMode);
        RegistryWriteInt(RegistryStore::Machine, szKey, "FileTypes", s.nFileTypes);
        RegistryWriteString(RegistryStore::Machine, szKey, "Folder", s.szFolder);
        RegistryWriteString(RegistryStore::Machine, szKey, "FtpServer", s.szServer);
        RegistryWriteString(RegistryStore::Machine, szKey, "UserName", s.szUser);
        RegistryWriteString(RegistryStore::Machine, szKey, "Password", s.szPassword);
        RegistryWriteString(RegistryStore::Machine, szKey, "Dir", s.szDir);
    }
}

inline void SetWriteTime(const std::string& szPath, long long tWrite) {
    struct utimbuf times = {static_cast<time_t>(tWrite), static_cast<time_t>(tWrite)};
    utime(szPath.c_str(), &times);
}

// A poller: the loader with its own computer name, fetch folder and queue.
struct Poller {
    explicit Poller(IncomingStatusState& state, IncomingFtpFactory factory = {},
                    const std::string& szComputer = "Pool PC")
        : loader(state, std::move(factory), [this](const std::string& szPath) {
              std::lock_guard<std::mutex> lock(mutex);
              queued.push_back(szPath);
              return true;
          }) {
        loader.SetComputerName(szComputer);
        loader.SetFetchFolder(fetch.path());
    }
    std::vector<std::string> Queued() {
        std::lock_guard<std::mutex> lock(mutex);
        return queued;
    }

    TempFolder fetch;
    std::mutex mutex;
    std::vector<std::string> queued;
    BGLoad loader;
};

// What one "Load Now" pass of a poller fetched (the contents of the files it queued) and the
// messages it gave.
struct PassResult {
    std::vector<std::string> contents;
    std::vector<std::string> errors;
};
inline PassResult RunLoadNowPass(Poller& poller) {
    size_t nBefore = poller.Queued().size();
    FtpRecordingController controller;
    poller.loader.LoadNow();
    poller.loader.RunPass(controller);
    PassResult result{{}, controller.errors};
    std::vector<std::string> queued = poller.Queued();
    for (size_t i = nBefore; i < queued.size(); ++i) {
        result.contents.push_back(ReadText(queued[i]));
    }
    return result;
}

// The content of waiting file i of the exactly-once tests.
inline std::string Dictation(int i) {
    return "dictation " + std::to_string(i);
}

// Each poller on a thread of its own asks "Load Now" pass after pass until the watched folder
// (the source, or the server's folder behind it) is empty. Then every dictation must be in
// exactly one queue, and each fetch folder must hold nothing but the files queued from it.
inline void ExpectEachDictationLoadedOnce(std::vector<std::unique_ptr<Poller>>& pollers,
                                          const std::string& szWatched, int nFiles) {
    std::vector<std::thread> threads;
    for (auto& pPoller : pollers) {
        threads.emplace_back([&, p = pPoller.get()] {
            FtpRecordingController own;
            for (int nPass = 0; nPass < 2 * nFiles && !FolderFileNames(szWatched).empty();
                 ++nPass) {
                p->loader.LoadNow();
                p->loader.RunPass(own);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<std::string> contents;
    for (auto& pPoller : pollers) {
        for (const std::string& szPath : pPoller->Queued()) {
            contents.push_back(ReadText(szPath));
        }
        EXPECT_EQ(FolderFileNames(pPoller->fetch.path()).size(), pPoller->Queued().size());
    }
    std::vector<std::string> expected;
    for (int i = 0; i < nFiles; ++i) {
        expected.push_back(Dictation(i));
    }
    std::sort(contents.begin(), contents.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
    EXPECT_TRUE(FolderFileNames(szWatched).empty());
}

}  // namespace bgloadtest
