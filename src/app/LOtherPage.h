#pragma once

#include <QStringList>

#include "app/LSettingsPage.h"
#include "app/WordTemplateList.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

// "Other": speech recognition, the sound for a new dictation, the word-processor templates
// (stored as they are edited), tips, floating above other windows and the mail settings.
class LOtherPage : public LSettingsPage {
    Q_OBJECT

public:
    enum {
        kIdPlaySnd = 101,
        kIdPlaySndWav = 102,
        kIdBrowseSound = 103,
        kIdEmailSettings = 106,
        kIdUseWordProc = 107,
        kIdTemplates = 108,
        kIdAddTemplate = 109,
        kIdShowTip = 110,
        kIdTopMost = 111,
        kIdRemoveTemplate = 112,
        kIdSetDefault = 113,
        kIdSr = 124,
        kIdSrEngine = 125,
        kIdSrUsers = 126,
    };

    explicit LOtherPage(QWidget* pParent = nullptr);
    bool StoreControls() override;

    void CmBrowseSound();
    void CmAddTemplates();
    void CmRemoveTemplate();
    void CmSetDefault();

protected:
    void LoadControls() override;
    // The file choosers and questions, which tests answer in place of the typist.
    virtual QString ChooseSoundFile(const QString& szStart);
    virtual QStringList ChooseTemplates(const QString& szStart);
    // True for OK.
    virtual bool Confirm(const QString& text);
    virtual void ShowMessage(const QString& text);

private:
    QWidget* CreateSoundGroup();
    QWidget* CreateTemplateGroup();
    void EnableControls();
    void ShowTemplates();

    QCheckBox* pSr;
    QComboBox* pSrEngine;
    QCheckBox* pPlaySnd;
    QLineEdit* pPlaySndWav;
    QCheckBox* pUseWordProc;
    QListWidget* pTemplates;
    QCheckBox* pShowTip;
    QCheckBox* pTopMost;
    WordTemplateList templates;
    int iSrEngine = 0;
};
