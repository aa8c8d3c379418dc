/*
 * Adapts one owned LSoundPlayer to the TransportDevice interface by forwarding each call to it.
 * The output volume is the exception: it goes straight to the sound system for the given device.
 */
#include "transport/LTransportSoundPlayer.h"

#include "platform/SoundDevice.h"

LTransportSoundPlayer::LTransportSoundPlayer(LSoundOutDriver* pDriver,
                                             LNotifyDispatcher* pDispatcher)
    : player(pDriver, pDispatcher) {}

void LTransportSoundPlayer::SetListener(LSoundPlayerListener* pListener) {
    player.SetListener(pListener, 0);
}

void LTransportSoundPlayer::SetDevice(int32_t iDevice) {
    player.SetDevice(iDevice);
}

void LTransportSoundPlayer::SetOutputVolume(int32_t iDevice, int nLevelDB) {
    LSoundOutSetVolume(iDevice, nLevelDB, 0);
}

bool LTransportSoundPlayer::Start(LSoundSourceRef pChain) {
    return player.Start(std::move(pChain));
}

void LTransportSoundPlayer::Stop() {
    player.Stop();
}

void LTransportSoundPlayer::Seek(int32_t iFrame) {
    player.Seek(iFrame);
}

bool LTransportSoundPlayer::IsPlaying() const {
    // Any nonzero player flag counts as playing.
    return player.Flags() != 0;
}

int32_t LTransportSoundPlayer::Position() const {
    return player.Position();
}

int32_t LTransportSoundPlayer::SampleRate() const {
    // The rate comes from the player's current source, not from the output device.
    return player.Source()->SampleRate();
}

int32_t LTransportSoundPlayer::EndSample() {
    return player.EndSample();
}
