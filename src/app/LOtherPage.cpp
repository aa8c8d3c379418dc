/*
 * Builds the Other settings page and moves its values between the controls and OtherValues.
 * LoadControls fills the checkboxes and the sound path, reloads the template list and refreshes
 * which controls are enabled. StoreControls writes every value back, then reports failure while
 * word-processor documents are on without a default template. The template buttons change the
 * WordTemplateList member directly and redraw the list after each change with ShowTemplates. File
 * choosers, questions and messages go through virtual helpers so they can be replaced.
 */
#include "app/LOtherPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/LEmailSendSettingsDlg.h"
#include "app/SettingsPageValues.h"

namespace {

QString FromStd(const std::string& szText) {
    return QString::fromStdString(szText);
}

}  // namespace

// Members are initialised in the order the header declares them, which is the order these Add
// calls run. Each control is registered under its id, so Control and ControlAs can find it later.
LOtherPage::LOtherPage(QWidget* pParent)
    : LSettingsPage(QStringLiteral("Other"), pParent),
      pSr(Add(kIdSr, new QCheckBox(QStringLiteral("Use Speech Recognition Engine")))),
      pSrEngine(Add(kIdSrEngine, new QComboBox)),
      pPlaySnd(
          Add(kIdPlaySnd, new QCheckBox(QStringLiteral("Play Sound when New Recording Arrives")))),
      pPlaySndWav(Add(kIdPlaySndWav, new QLineEdit)),
      pUseWordProc(Add(kIdUseWordProc, new QCheckBox(QStringLiteral(
                                           "Use Word Processor document based on this file")))),
      pTemplates(Add(kIdTemplates, new QListWidget)),
      pShowTip(Add(kIdShowTip, new QCheckBox(QStringLiteral("Show Tips on startup")))),
      pTopMost(
          Add(kIdTopMost, new QCheckBox(QStringLiteral("Float Orvanta above all other windows")))) {
    auto* pSpeech = new QHBoxLayout;
    pSpeech->addWidget(pSr);
    pSpeech->addWidget(pSrEngine, 1);
    // No speech engine is part of this build.
    pSpeech->addWidget(Add(kIdSrUsers, new QPushButton(QStringLiteral("Users Setup..."))));
    // This button is not kept in a member; only its clicked connection uses it.
    auto* pEmail = Add(kIdEmailSettings,
                       new QPushButton(QStringLiteral("Advanced Email Dispatch Settings...")));
    // The mail dialog runs modally, and nothing it returns is read here.
    connect(pEmail, &QPushButton::clicked, this, [this] { LEmailSendSettingsDlg(this).exec(); });
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pSpeech);
    pLayout->addWidget(CreateSoundGroup());
    pLayout->addWidget(CreateTemplateGroup());
    pLayout->addWidget(pShowTip);
    pLayout->addWidget(pTopMost);
    pLayout->addWidget(pEmail, 0, Qt::AlignLeft);
    // Only these three checkboxes gate other controls; the tips and floating checkboxes have no
    // dependants.
    for (QCheckBox* pCheck : {pSr, pPlaySnd, pUseWordProc}) {
        connect(pCheck, &QCheckBox::toggled, this, &LOtherPage::EnableControls);
    }
}

QWidget* LOtherPage::CreateSoundGroup() {
    auto* pGroup = new QGroupBox(QStringLiteral("New Recording"), this);
    auto* pBrowse = Add(kIdBrowseSound, new QPushButton(QStringLiteral("Browse...")));
    connect(pBrowse, &QPushButton::clicked, this, &LOtherPage::CmBrowseSound);
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(pPlaySndWav, 1);
    pRow->addWidget(pBrowse);
    auto* pLayout = new QVBoxLayout(pGroup);
    pLayout->addWidget(pPlaySnd);
    pLayout->addLayout(pRow);
    return pGroup;
}

QWidget* LOtherPage::CreateTemplateGroup() {
    auto* pGroup = new QGroupBox(QStringLiteral("Word Processor"), this);
    auto* pButtons = new QVBoxLayout;
    const std::pair<int, const char*> buttons[] = {
        {kIdAddTemplate, "Add"}, {kIdRemoveTemplate, "Remove"}, {kIdSetDefault, "Set Default"}};
    for (const auto& [id, szText] : buttons) {
        pButtons->addWidget(Add(id, new QPushButton(QString::fromUtf8(szText))));
    }
    pButtons->addStretch();
    connect(ControlAs<QPushButton>(kIdAddTemplate), &QPushButton::clicked, this,
            &LOtherPage::CmAddTemplates);
    connect(ControlAs<QPushButton>(kIdRemoveTemplate), &QPushButton::clicked, this,
            &LOtherPage::CmRemoveTemplate);
    connect(ControlAs<QPushButton>(kIdSetDefault), &QPushButton::clicked, this,
            &LOtherPage::CmSetDefault);
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(pTemplates, 1);
    pRow->addLayout(pButtons);
    auto* pLayout = new QVBoxLayout(pGroup);
    pLayout->addWidget(pUseWordProc);
    pLayout->addLayout(pRow);
    return pGroup;
}

// Enabling depends on the three checkbox states alone. It runs on each toggle and once after
// loading.
void LOtherPage::EnableControls() {
    for (int id : {kIdSrEngine, kIdSrUsers}) {
        Control(id)->setEnabled(pSr->isChecked());
    }
    for (int id : {kIdPlaySndWav, kIdBrowseSound}) {
        Control(id)->setEnabled(pPlaySnd->isChecked());
    }
    for (int id : {kIdTemplates, kIdAddTemplate, kIdRemoveTemplate, kIdSetDefault}) {
        Control(id)->setEnabled(pUseWordProc->isChecked());
    }
}

void LOtherPage::LoadControls() {
    const OtherValues values = OtherValues::Load();
    pSr->setChecked(values.bSr);
    // The stored engine index is kept aside because pSrEngine has no items to select it in.
    iSrEngine = values.iSrEngine;
    pPlaySnd->setChecked(values.bPlaySnd);
    pPlaySndWav->setText(FromStd(values.szPlaySndWav));
    pUseWordProc->setChecked(values.bUseWordProc);
    pShowTip->setChecked(values.bShowTip);
    pTopMost->setChecked(values.bTopMost);
    // The template list comes from its own store, not from OtherValues.
    templates = WordTemplateList::Load();
    ShowTemplates();
    // Called after the setChecked calls, because a checkbox already in the loaded state emits no
    // toggled signal and its dependants would otherwise keep their old enabling.
    EnableControls();
}

void LOtherPage::ShowTemplates() {
    pTemplates->clear();
    for (const std::string& szText : templates.Texts()) {
        pTemplates->addItem(FromStd(szText));
    }
}

bool LOtherPage::StoreControls() {
    OtherValues values;
    values.bSr = pSr->isChecked();
    // The engine list stays empty until an engine exists; the stored choice is kept.
    values.iSrEngine = pSrEngine->currentIndex() >= 0 ? pSrEngine->currentIndex() : iSrEngine;
    values.bPlaySnd = pPlaySnd->isChecked();
    values.szPlaySndWav = pPlaySndWav->text().toStdString();
    values.bUseWordProc = pUseWordProc->isChecked();
    values.bShowTip = pShowTip->isChecked();
    values.bTopMost = pTopMost->isChecked();
    // Values are stored before the default check, so they are written even when this returns
    // false.
    values.Store();
    // Default() below zero means no template is marked as default. With word-processor use off,
    // the check is skipped.
    if (values.bUseWordProc && templates.Default() < 0) {
        ShowMessage(QStringLiteral("Please select the default document and try again."));
        return false;
    }
    return true;
}

void LOtherPage::CmBrowseSound() {
    // The chooser starts in the folder remembered from the last pick.
    const QString szFile = ChooseSoundFile(FromStd(SoundFileFolder()));
    if (szFile.isEmpty()) {
        return;
    }
    // Only the folder of the chosen file is remembered: picking /a/b/x.wav remembers /a/b.
    RememberSoundFileFolder(QFileInfo(szFile).absolutePath().toStdString());
    pPlaySndWav->setText(szFile);
}

void LOtherPage::CmAddTemplates() {
    const QStringList files = ChooseTemplates(FromStd(TemplateFolder()));
    if (files.isEmpty()) {
        return;
    }
    // The folder of the first file is remembered, since the files picked in one dialog share a
    // folder.
    RememberTemplateFolder(QFileInfo(files.front()).absolutePath().toStdString());
    for (const QString& szFile : files) {
        // A file the list refuses gets its own message, and the remaining picked files are still
        // tried.
        if (!templates.Add(szFile.toStdString())) {
            ShowMessage(QStringLiteral("The file \"%1\" cannot be added to the word template list. "
                                       "Please do not select a file with extension \".dat\" as "
                                       "word proccessor template.")
                            .arg(szFile));
        }
    }
    // The list is redrawn once after the batch, so added entries appear even when some files
    // failed.
    ShowTemplates();
}

void LOtherPage::CmRemoveTemplate() {
    // currentRow is -1 when no row is current, and the method returns before any question is
    // asked.
    const int i = pTemplates->currentRow();
    if (i < 0 ||
        !Confirm(QStringLiteral("Are you sure you want to remove the selected document?"))) {
        return;
    }
    // List rows and template indexes match because ShowTemplates adds Texts() in order.
    templates.Remove(i);
    ShowTemplates();
}

void LOtherPage::CmSetDefault() {
    const int i = pTemplates->currentRow();
    if (i < 0) {
        return;
    }
    templates.SetDefault(i);
    ShowTemplates();
    // ShowTemplates clears the list and with it the current row, so the row is set back and the
    // same entry stays selected.
    pTemplates->setCurrentRow(i);
}

QString LOtherPage::ChooseSoundFile(const QString& szStart) {
    QFileDialog dialog(this, QStringLiteral("Locate sound file"), szStart,
                       QStringLiteral("Wav Files (*.wav)"));
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // An empty QString stands for Cancel; value(0) also yields empty if no file was selected.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QStringList LOtherPage::ChooseTemplates(const QString& szStart) {
    // Returns an empty list on Cancel, which CmAddTemplates treats as nothing to add.
    return QFileDialog::getOpenFileNames(this, QStringLiteral("Locate Wordprocessor Template(s)"),
                                         szStart, QStringLiteral("All Files (*)"));
}

bool LOtherPage::Confirm(const QString& text) {
    return QMessageBox::question(this, QStringLiteral("Orvanta"), text,
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void LOtherPage::ShowMessage(const QString& text) {
    QMessageBox::information(this, QStringLiteral("Orvanta"), text);
}
