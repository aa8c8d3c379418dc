#pragma once

#include <QPointer>
#include <QString>

#include "app/LDialog.h"
#include "runtime/LProcessController.h"

class QEventLoop;
class LProgressWindow;

// Runs a long operation on the user-interface thread inside a small modeless window with two
// text lines, a progress bar and Cancel. The operation's waits and stop checks pump the event
// loop, so the window (and every other window) stays responsive. Cancel closes the window at
// once; the operation sees it gone at its next check, removes its partial output and stops.
class LProgressDialog : public LProcessController {
public:
    explicit LProgressDialog(const QString& szTitle);
    ~LProgressDialog() override;
    LProgressDialog(const LProgressDialog&) = delete;
    LProgressDialog& operator=(const LProgressDialog&) = delete;

    // Disables pParent, runs Process and answers its answer; false when the window could not
    // open (the operation then counts as failed).
    bool Run(QWidget* pParent);

    // The open window, null when closed or cancelled.
    LDialog* Window() const;

    void SetText(const std::string& text, int line) override;
    void SetProgress(double fraction) override;
    bool IsStopped() override;
    int Wait(int milliseconds) override;
    int WaitForHandle(int fd, int milliseconds) override;
    void SetError(const std::string& text) override;

protected:
    // The operation; its answer says only that it ran. Derived classes keep the result code.
    virtual bool Process() = 0;

private:
    friend class LProgressWindow;
    void EvCancel();

    QString szTitle;
    QPointer<LProgressWindow> pWindow;
    QEventLoop* pWaitLoop = nullptr;
};

// The window itself: controls 100 and 101 (text lines), 102 (progress bar) and 2 (Cancel).
class LProgressWindow : public LDialog {
    Q_OBJECT

public:
    LProgressWindow(LProgressDialog* pOwner, QWidget* pParent);
    void reject() override;

protected:
    void Layout() override;
    void OnCommand(int id) override;

private:
    LProgressDialog* pOwner;
};
