#pragma once

#include "app/LDialog.h"
#include "dictation/FilesListHost.h"
#include "dispatch/Dispatch.h"

class QLineEdit;
class QPlainTextEdit;

// "Dispatch": the typed work goes back to the dictation's author by mail, with one document
// attached. The dialog ends with OK only once the mail went out; a failed send leaves it open
// with everything typed, to correct and try again.
class DispatchDlg : public LDialog {
    Q_OBJECT

public:
    enum {
        kIdTo = 101,
        kIdSubject = 102,
        kIdBody = 103,
        kIdAttach = 104,
        kIdBrowse = 105,
        kIdEmailSettings = 106,
        kIdDispatch = 1,
        kIdCancel = 2,
    };

    DispatchDlg(QWidget* pParent, const DispatchRequest& request);

    // What the fields hold now, the body's lines ending CR LF.
    DispatchFields Fields() const;

protected:
    void OnCommand(int id) override;
    // The send, in the "Sending Email" progress window; tests send without one.
    virtual int SendProcess(const EmailSendRequest& request, bool bUseDesktopMail);

private:
    void CmDispatch();
    void CmBrowse();

    QLineEdit* pTo;
    QLineEdit* pSubject;
    QPlainTextEdit* pBody;
    QLineEdit* pAttach;
};
