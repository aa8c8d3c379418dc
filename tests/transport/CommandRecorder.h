/*
 * Stands in for a CommandTarget in tests: each override appends a short lowercase string to
 * actions, so a test compares the whole call sequence with one vector. The button overrides record
 * a down or up string from their flag, and CmCopyItem records its index, so calls with different
 * arguments stay distinguishable.
 */
#pragma once

#include <string>
#include <vector>

#include "transport/Commands.h"

// A command target that writes down every action it is asked for, one line each.
class CommandRecorder : public CommandTarget {
public:
    // The calls in the order they came; the class never clears it, so tests use a fresh recorder
    // for each check.
    std::vector<std::string> actions;

    void CmOpen() override { actions.push_back("open"); }
    void CmMinimize() override { actions.push_back("minimize"); }
    void CmPlay() override { actions.push_back("play"); }
    void CmPlayReal() override { actions.push_back("play real"); }
    void CmPlaySlow() override { actions.push_back("play slow"); }
    void CmPlayFast() override { actions.push_back("play fast"); }
    void CmStop() override { actions.push_back("stop"); }
    void CmStart() override { actions.push_back("start"); }
    void CmEnd() override { actions.push_back("end"); }
    // One override serves both press and release, so the recorded string carries the flag.
    void RewindButton(bool bDown) override {
        actions.push_back(bDown ? "rewind down" : "rewind up");
    }
    void FastForwardButton(bool bDown) override {
        actions.push_back(bDown ? "fast forward down" : "fast forward up");
    }
    // Index 2 is recorded as "copy 2".
    void CmCopyItem(int iItem) override { actions.push_back("copy " + std::to_string(iItem)); }
    void CmDone() override { actions.push_back("done"); }
    void CmSetBookmark() override { actions.push_back("set bookmark"); }
    void CmGoToBookmark() override { actions.push_back("go to bookmark"); }
    void CmPreviousBookmark() override { actions.push_back("previous bookmark"); }
    void CmNextBookmark() override { actions.push_back("next bookmark"); }
    void CmVolumeUp() override { actions.push_back("volume up"); }
    void CmVolumeDown() override { actions.push_back("volume down"); }
    void CmStepBack() override { actions.push_back("step back"); }
    void CmStepForward() override { actions.push_back("step forward"); }
};
