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

// Places a stage's progress (0 to 1) within [dFrom, dTo] of the whole operation.
class LProgressRange : public LControllerRelay {
public:
    LProgressRange(LProcessController& outer, double dFrom, double dTo)
        : LControllerRelay(outer), m_dFrom(dFrom), m_dTo(dTo) {}

    void SetProgress(double fraction) override {
        m_outer.SetProgress(m_dFrom + (m_dTo - m_dFrom) * fraction);
    }

private:
    double m_dFrom;
    double m_dTo;
};
