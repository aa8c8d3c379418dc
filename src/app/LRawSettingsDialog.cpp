/*
 * Edits the stored settings of headerless audio: codec, sample rate and channel count. InitDialog
 * shows the stored values, and OK checks the typed rate through ParseRawSampleRate before storing
 * all three. A bad rate shows the error and leaves the dialog open with nothing stored.
 */
#include "app/LRawSettingsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPushButton>
#include <charconv>

#include "runtime/DebugLog.h"

namespace {

constexpr const char* kSampleRates[] = {"6000",  "8000",  "11025", "16000", "22050", "32000",
                                        "44100", "48000", "64000", "88200", "96000", "196000"};

}  // namespace

bool ParseRawSampleRate(const std::string& szText, int32_t& nRate) {
    int32_t nValue = 0;
    const char* pEnd = szText.data() + szText.size();
    // from_chars accepts no leading space or plus sign and reports overflow as an error. With the
    // end check and the range test, "44100" passes, while "44100 Hz", "5000" and an empty text
    // fail and leave nRate unchanged.
    auto [pStop, error] = std::from_chars(szText.data(), pEnd, nValue);
    if (error != std::errc() || pStop != pEnd || nValue < kRawRateMin || nValue > kRawRateMax) {
        return false;
    }
    nRate = nValue;
    return true;
}

LRawSettingsDialog::LRawSettingsDialog(QWidget* pParent)
    : LDialog(pParent),
      pFormat(new QComboBox(this)),
      pSample(new QComboBox(this)),
      pChannels(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Codec Settings"));
    for (const char* szName : LRAW_CODEC_NAMES) {
        pFormat->addItem(QString::fromUtf8(szName));
    }
    // Editable, so a rate outside the list can be typed.
    pSample->setEditable(true);
    for (const char* szRate : kSampleRates) {
        pSample->addItem(QString::fromLatin1(szRate));
    }
    pChannels->addItems({QStringLiteral("1 - Mono"), QStringLiteral("2 - Stereo")});
    SetControlId(pFormat, kIdFormat);
    SetControlId(pSample, kIdSample);
    SetControlId(pChannels, kIdChannels);
    auto* pButtons = new QDialogButtonBox(this);
    BindButton(pButtons->addButton(QDialogButtonBox::Ok), kIdOk);
    BindButton(pButtons->addButton(QDialogButtonBox::Cancel), kIdCancel);
    BindButton(pButtons->addButton(QDialogButtonBox::Help), kIdHelp);
    auto* pLayout = new QFormLayout(this);
    pLayout->addRow(QStringLiteral("Format"), pFormat);
    pLayout->addRow(QStringLiteral("Sample"), pSample);
    pLayout->addRow(QStringLiteral("Channels"), pChannels);
    pLayout->addRow(pButtons);
}

void LRawSettingsDialog::InitDialog() {
    LRawSettings settings = LRawSettings::Load();
    pFormat->setCurrentIndex(
        settings.iCodec >= 0 && settings.iCodec < LRAW_CODEC_COUNT ? settings.iCodec : 0);
    pSample->setCurrentText(QString::number(settings.nSampleRate));
    // Any stored count other than 2 shows as mono.
    pChannels->setCurrentIndex(settings.nChannels == 2 ? 1 : 0);
}

void LRawSettingsDialog::OnCommand(int id) {
    switch (id) {
        case kIdOk:
            CmOk();
            break;
        case kIdCancel:
            reject();
            break;
        case kIdHelp:
            // The help pages are not part of this build yet.
            DebugTrace("LRawSettingsDialog::OnCommand help topic 941");
            break;
        default:
            break;
    }
}

void LRawSettingsDialog::CmOk() {
    LRawSettings settings;
    // Trimmed here because the parser rejects surrounding spaces.
    if (!ParseRawSampleRate(pSample->currentText().trimmed().toStdString(), settings.nSampleRate)) {
        ShowRateError();
        return;
    }
    // Index 0 stores one channel, index 1 two.
    settings.nChannels = uint8_t(pChannels->currentIndex() + 1);
    settings.iCodec = pFormat->currentIndex();
    settings.Store();
    accept();
}

void LRawSettingsDialog::ShowRateError() {
    QMessageBox::critical(this, QStringLiteral("Error"), QString::fromUtf8(kRawRateMessage));
}
