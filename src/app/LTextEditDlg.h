#pragma once

#include <optional>

#include "app/LDialog.h"

class QLabel;
class QLineEdit;

// Asks for one line of text under a prompt: a bookmark's description, a field of a template.
class LTextEditDlg : public LDialog {
    Q_OBJECT

public:
    enum { kIdOk = 1, kIdCancel = 2, kIdPrompt = 101, kIdText = 102 };

    LTextEditDlg(QWidget* pParent, const QString& szPrompt, const QString& szText);

    // The text entered, or nothing when the dialog was cancelled.
    static std::optional<QString> Ask(QWidget* pParent, const QString& szPrompt,
                                      const QString& szText = QString());

protected:
    void OnCommand(int id) override;

private:
    QLineEdit* pText;
};
