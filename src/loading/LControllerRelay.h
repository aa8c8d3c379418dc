#pragma once

#include <string>

#include "runtime/LProcessController.h"

// A controller that passes everything on to the one that runs the operation, so that a stage
// of a longer operation can change one aspect (the span of its progress) and keep the rest.
class LControllerRelay : public LProcessController {
public:
    explicit LControllerRelay(LProcessController& outer) : m_outer(outer) {}

    void SetText(const std::string& text, int line) override { m_outer.SetText(text, line); }
    void SetProgress(double fraction) override { m_outer.SetProgress(fraction); }
    bool IsStopped() override { return m_outer.IsStopped(); }
    int Wait(int milliseconds) override { return m_outer.Wait(milliseconds); }
    int WaitForHandle(int fd, int milliseconds) override {
        return m_outer.WaitForHandle(fd, milliseconds);
    }
    void SetError(const std::string& text) override { m_outer.SetError(text); }

protected:
    LProcessController& m_outer;
};
