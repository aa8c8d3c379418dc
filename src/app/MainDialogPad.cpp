// The main window's typing-pad commands: clipboard, the items it inserts or copies, and the
// word-processor documents made from templates.
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrl>

#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/NotesItems.h"
#include "app/WordDocument.h"
#include "dictation/FilesList.h"
#include "runtime/SettingsDefaults.h"

namespace {

// The same caption serves both the "none chosen" box and the "base file missing" box.
const QString kWordCaption = QStringLiteral("Unable to Open Wordprocessor Document");

void NoWordDocument(QWidget* pParent) {
    QMessageBox::information(pParent, kWordCaption,
                             QStringLiteral("You have not selected the base wordprocessor "
                                            "document using the Other tab in Settings."));
}

}  // namespace

// Any id at or above kCmWordDocumentFirst is taken as a template index, so the other commands are
// reached only below it.
void MainDialog::CmPadCommand(int id) {
    QPlainTextEdit* pPad = ControlAs<QPlainTextEdit>(kIdTypePad);
    if (id >= kCmWordDocumentFirst) {
        OpenWordDocument(id - kCmWordDocumentFirst);
    } else if (id == kCmWordDefault || id == kCmWordButton) {
        CmWordDefault();
    } else if (id == kCmWordMenu) {
        CmWordMenu();
    } else if (id >= kCmInsertFirst && id < kCmInsertFirst + 4) {
        pPad->insertPlainText(PadItemText(id - kCmInsertFirst));
    } else if (id >= kCmCopyItemFirst && id < kCmCopyItemFirst + 4) {
        QGuiApplication::clipboard()->setText(PadItemText(id - kCmCopyItemFirst));
    } else if (id == kCmCut) {
        pPad->cut();
    } else if (id == kCmCopy) {
        pPad->copy();
    } else if (id == kCmPaste) {
        pPad->paste();
    } else if (id == kCmCopyAll) {
        // The whole pad stays selected after the copy.
        pPad->selectAll();
        pPad->copy();
    }
}

QString MainDialog::PadItemText(int item) const {
    QLabel* pTime = ControlAs<QLabel>(kIdTime);
    // Without a time label, an empty time string is passed on.
    std::string szTime = pTime ? pTime->text().toStdString() : std::string();
    return QString::fromStdString(NotesItemText(item, pFilesList->Current().szDat, szTime));
}

void MainDialog::CmWordDefault() {
    // A negative stored default means no document has been chosen as default.
    int iDefault = ReadRegistry(kWordDefault);
    if (iDefault < 0) {
        NoWordDocument(this);
        return;
    }
    OpenWordDocument(iDefault);
}

// Returns false, leaving the menu empty, when no templates are stored. Entry i carries command
// kCmWordDocumentFirst + i, which CmPadCommand turns back into index i, and the default entry is
// checked.
bool MainDialog::FillWordMenu(QMenu* pMenu) {
    pMenu->clear();
    int nCount = ReadRegistry(kWordCount);
    if (nCount <= 0) {
        return false;
    }
    AddCommand(pMenu, QStringLiteral("&Open Default\tCtrl+W"), kCmWordDefault);
    pMenu->addSeparator();
    int iDefault = ReadRegistry(kWordDefault);
    for (int i = 0; i < nCount; ++i) {
        QAction* pEntry = AddCommand(pMenu, QString::fromStdString(ReadRegistryAt(kWordItem, i)),
                                     kCmWordDocumentFirst + i);
        pEntry->setCheckable(true);
        pEntry->setChecked(i == iDefault);
    }
    return true;
}

void MainDialog::CmWordMenu() {
    QMenu menu(this);
    if (!FillWordMenu(&menu)) {
        NoWordDocument(this);
        return;
    }
    // exec blocks until a choice is made, so the menu can live on the stack.
    menu.exec(QCursor::pos());
}

// The Word button's arrow: the same menu, filled as it opens.
void MainDialog::AttachWordMenu(QToolButton* pButton) {
    // The menu is a child of the button and is refilled on each aboutToShow, so templates added in
    // Settings appear without rebuilding it.
    QMenu* pArrowMenu = new QMenu(pButton);
    pButton->setMenu(pArrowMenu);
    pButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(pArrowMenu, &QMenu::aboutToShow, this, [this, pArrowMenu] {
        if (!FillWordMenu(pArrowMenu)) {
            // Queued, the message box opens after the aboutToShow handler returns, not from inside
            // it.
            QMetaObject::invokeMethod(
                this, [this] { NoWordDocument(this); }, Qt::QueuedConnection);
        }
    });
}

void MainDialog::OpenWordDocument(int i) {
    const std::string& szDat = pFilesList->Current().szDat;
    // With no current dictation file there is nothing to fill a document from.
    if (szDat.empty()) {
        return;
    }
    std::string szTemplate = ReadRegistryAt(kWordItem, i);
    if (szTemplate.empty()) {
        QMessageBox::information(this, QStringLiteral("Orvanta"),
                                 QStringLiteral("Please add a wordprocessor template document "
                                                "using the \"Other\" tab of Settings."));
        return;
    }
    // WordDocumentPrepare can ask for field values through this. Cancel yields nullopt, and any
    // result other than Ready or TemplateMissing returns without a message.
    auto ask = [this](const std::string& szField) -> std::optional<std::string> {
        bool bOk = false;
        QString szText =
            QInputDialog::getText(this, QStringLiteral("Orvanta"), QString::fromStdString(szField),
                                  QLineEdit::Normal, QString(), &bOk);
        return bOk ? std::optional(szText.toStdString()) : std::nullopt;
    };
    std::string szPad = ControlAs<QPlainTextEdit>(kIdTypePad)->toPlainText().toStdString();
    WordPrepared prepared = WordDocumentPrepare(szDat, szTemplate, szPad, ask);
    if (prepared.result == WordPrepare::TemplateMissing) {
        QMessageBox::critical(this, kWordCaption,
                              QStringLiteral("The wordprocessor base file %1 does not exist.")
                                  .arg(QString::fromStdString(szTemplate)));
        return;
    }
    if (prepared.result != WordPrepare::Ready) {
        return;
    }
    // A newly created document changes the dictation's list row, so its attachment image is
    // refreshed.
    if (prepared.bCreated) {
        pFilesList->UpdateFileAttachmentImage(szDat, pFilesList->FindRow(szDat));
    }
    // The document opens in whatever program the desktop links to its file type.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(prepared.szDocument)));
}
