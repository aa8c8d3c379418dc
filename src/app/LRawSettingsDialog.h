#pragma once

#include <string>

#include "app/LDialog.h"
#include "codecs/LRawSettings.h"

class QComboBox;

// The rates the typist may give a headerless file, and the message when the rate is outside.
inline constexpr int kRawRateMin = 6000;
inline constexpr int kRawRateMax = 196000;
inline constexpr const char* kRawRateMessage =
    "Please enter a sample rate between 6000 and 196000.";

// The rate typed in the "Sample" box, when it is a whole number within the allowed range.
bool ParseRawSampleRate(const std::string& szText, int32_t& nRate);

// "Codec Settings": what a headerless (.vox) file holds. OK stores the three values under
// "VoxAudio"; Cancel keeps the stored ones.
class LRawSettingsDialog : public LDialog {
    Q_OBJECT

public:
    enum {
        kIdFormat = 101,
        kIdSample = 102,
        kIdChannels = 103,
        kIdOk = 1,
        kIdCancel = 2,
        kIdHelp = 9
    };

    explicit LRawSettingsDialog(QWidget* pParent = nullptr);

protected:
    void InitDialog() override;
    void OnCommand(int id) override;
    void CmOk();
    // The rate error, as a message box captioned "Error".
    virtual void ShowRateError();

private:
    QComboBox* pFormat;
    QComboBox* pSample;
    QComboBox* pChannels;
};
