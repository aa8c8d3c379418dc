#pragma once

#include "audio/LSoundPlayer.h"
#include "transport/TransportInterfaces.h"

// The transport's device: the sound player on the output devices of the sound system.
class LTransportSoundPlayer : public TransportDevice {
public:
    // Without a driver the sound system's own; without a dispatcher the process default.
    explicit LTransportSoundPlayer(LSoundOutDriver* pDriver = nullptr,
                                   LNotifyDispatcher* pDispatcher = nullptr);

    void SetListener(LSoundPlayerListener* pListener) override;
    void SetDevice(int32_t iDevice) override;
    void SetOutputVolume(int32_t iDevice, int nLevelDB) override;
    bool Start(LSoundSourceRef pChain) override;
    void Stop() override;
    void Seek(int32_t iFrame) override;
    bool IsPlaying() const override;
    int32_t Position() const override;
    int32_t SampleRate() const override;
    int32_t EndSample() override;

private:
    LSoundPlayer player;
};
