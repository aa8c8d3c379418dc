/*
 * Bridges MPRIS2 requests on the session bus to the player and its command target. Transport
 * requests become presses of the same commands as the hotkeys, while seeks go to the player
 * directly and are then announced with Seeked. Player state is converted from milliseconds to the
 * microseconds MPRIS uses. EvStateChanged pushes the changed properties as a PropertiesChanged
 * signal. Register must succeed before any signal reaches the bus.
 */
#include "app/MprisService.h"

#include <QDBusMessage>

#include "app/MprisAdaptors.h"

namespace {

const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.orvanta");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// One fixed track id stands for whichever dictation is current; SetPosition accepts only this id.
const QString kTrackPath = QStringLiteral("/org/orvanta/dictation/current");
const QString kNoTrackPath = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

constexpr qlonglong kUsPerMs = 1000;

}  // namespace

MprisRootAdaptor::MprisRootAdaptor(MprisService* pService)
    : QDBusAbstractAdaptor(pService), pService(pService) {}

void MprisRootAdaptor::Raise() {
    CommandPress(pService->Target(), kCommandOpen);
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* pService)
    : QDBusAbstractAdaptor(pService), pService(pService) {
    connect(pService, &MprisService::Seeked, this, &MprisPlayerAdaptor::Seeked);
}

void MprisPlayerAdaptor::Play() {
    // A Play while already playing sends no command.
    if (!pService->Player().IsPlaying()) {
        CommandPress(pService->Target(), kCommandPlay);
    }
}

void MprisPlayerAdaptor::Next() {
    CommandPress(pService->Target(), kCommandStepForward);
}

void MprisPlayerAdaptor::Previous() {
    CommandPress(pService->Target(), kCommandStepBack);
}

MprisService::MprisService(CommandTarget& target, MprisPlayer& player, QObject* pParent)
    : QObject(pParent), target(target), player(player), bus(QString()) {
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

bool MprisService::Register(QDBusConnection newBus) {
    bus = newBus;
    // The object is registered before the name is taken, and the name is not requested when the
    // object fails.
    return bus.registerObject(kObjectPath, this) && bus.registerService(kServiceName);
}

void MprisService::Unregister() {
    bus.unregisterService(kServiceName);
    bus.unregisterObject(kObjectPath);
}

void MprisService::EvStateChanged() {
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    const QVariantMap changed = {
        {QStringLiteral("PlaybackStatus"), PlaybackStatus()},
        {QStringLiteral("Metadata"), Metadata()},
        {QStringLiteral("CanPlay"), player.HasDictation()},
    };
    // The arguments are the interface, the changed values, and an empty list of invalidated
    // properties.
    signal << kPlayerInterface << changed << QStringList();
    bus.send(signal);
}

void MprisService::EvSeeked() {
    emit Seeked(PositionUs());
}

QString MprisService::PlaybackStatus() {
    if (player.IsPlaying()) {
        return QStringLiteral("Playing");
    }
    // Stop keeps the place in the dictation, as a pause does elsewhere.
    return player.HasDictation() && player.PositionMs() > 0 ? QStringLiteral("Paused")
                                                            : QStringLiteral("Stopped");
}

QVariantMap MprisService::Metadata() {
    if (!player.HasDictation()) {
        return {
            {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrackPath))}};
    }
    return {
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kTrackPath))},
        {QStringLiteral("mpris:length"), qlonglong(player.DurationMs()) * kUsPerMs},
        {QStringLiteral("xesam:title"), player.Title()},
        {QStringLiteral("xesam:artist"), QStringList{player.Artist()}},
    };
}

qlonglong MprisService::PositionUs() {
    return qlonglong(player.PositionMs()) * kUsPerMs;
}

void MprisService::PlayPause() {
    // PlayPause sends Stop while playing, the same command Pause uses.
    CommandPress(target, player.IsPlaying() ? kCommandStop : kCommandPlay);
}

void MprisService::Pause() {
    if (player.IsPlaying()) {
        CommandPress(target, kCommandStop);
    }
}

void MprisService::Seek(qlonglong nOffsetUs) {
    if (!player.HasDictation()) {
        return;
    }
    const qlonglong nTarget = PositionUs() + nOffsetUs;
    // Past the end moves on to the end; before the start goes to the start.
    player.SeekMs(static_cast<long>(
        qBound(0LL, nTarget, qlonglong(player.DurationMs()) * kUsPerMs) / kUsPerMs));
    // For example, at 3 s a −5 s seek gives −2,000,000 µs, which is bounded to 0. At 9 s in a 10 s
    // dictation, +5 s is bounded to 10,000,000 µs, so SeekMs(10000) is called.
    EvSeeked();
}

void MprisService::SetPosition(const QDBusObjectPath& track, qlonglong nPositionUs) {
    // A request with a stale track id or a position outside 0 to the duration is ignored.
    if (!player.HasDictation() || track.path() != kTrackPath || nPositionUs < 0 ||
        nPositionUs > qlonglong(player.DurationMs()) * kUsPerMs) {
        return;
    }
    player.SeekMs(static_cast<long>(nPositionUs / kUsPerMs));
    EvSeeked();
}
