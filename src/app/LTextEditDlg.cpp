/*
 * Builds a one-line text prompt with OK and Cancel. Ask runs it modally and hands back the edited
 * text only when the dialog is accepted.
 */
#include "app/LTextEditDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LTextEditDlg::LTextEditDlg(QWidget* pParent, const QString& szPrompt, const QString& szText)
    : LDialog(pParent), pText(new QLineEdit(szText)) {
    setWindowTitle(QStringLiteral("Orvanta"));
    QLabel* pPrompt = AddControl(this, kIdPrompt, new QLabel(szPrompt));
    SetControlId(pText, kIdText);
    pText->setMinimumWidth(DialogUnitsX(180));
    QPushButton* pOk = new QPushButton(QStringLiteral("OK"));
    QPushButton* pCancel = new QPushButton(QStringLiteral("Cancel"));
    BindButton(pOk, kIdOk);
    BindButton(pCancel, kIdCancel);
    // As the default button, OK accepts when Enter is pressed in the line edit.
    pOk->setDefault(true);
    QHBoxLayout* pButtons = new QHBoxLayout();
    pButtons->addStretch();
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pPrompt);
    pLayout->addWidget(pText);
    pLayout->addLayout(pButtons);
}

std::optional<QString> LTextEditDlg::Ask(QWidget* pParent, const QString& szPrompt,
                                         const QString& szText) {
    LTextEditDlg dialog(pParent, szPrompt, szText);
    // Cancel, Escape or closing the window all give nothing.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.pText->text();
}

void LTextEditDlg::OnCommand(int id) {
    if (id == kIdOk) {
        accept();
    } else if (id == kIdCancel) {
        reject();
    }
}
