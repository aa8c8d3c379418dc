#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "transport/Commands.h"

// What the media-player service reads of the player, and the one thing it does besides the
// commands: seek.
class MprisPlayer {
public:
    virtual ~MprisPlayer() = default;
    virtual bool HasDictation() = 0;
    virtual bool IsPlaying() = 0;
    virtual long PositionMs() = 0;
    virtual long DurationMs() = 0;
    // The dictation's name and its sender.
    virtual QString Title() = 0;
    virtual QString Artist() = 0;
    virtual void SeekMs(long nMs) = 0;
};

// The MPRIS2 media-player service on the session bus, "org.mpris.MediaPlayer2.orvanta": the
// desktop's media keys and tools such as playerctl reach the player through it from anywhere,
// which under Wayland is the only way in while another program has the focus. Play, pause and
// the rest run the same commands as the hotkeys; next and previous step 5 s.
class MprisService : public QObject {
    Q_OBJECT

public:
    MprisService(CommandTarget& target, MprisPlayer& player, QObject* pParent = nullptr);

    // Registers the object and takes the service name; false when the bus refuses either.
    bool Register(QDBusConnection bus);
    void Unregister();
    // The player started or stopped, or the dictation changed: listeners are told.
    void EvStateChanged();
    // The position jumped (not the steady advance of playback).
    void EvSeeked();

    CommandTarget& Target() { return target; }
    MprisPlayer& Player() { return player; }
    QString PlaybackStatus();
    QVariantMap Metadata();
    qlonglong PositionUs();
    void PlayPause();
    void Pause();
    void Seek(qlonglong nOffsetUs);
    void SetPosition(const QDBusObjectPath& track, qlonglong nPositionUs);

signals:
    void Seeked(qlonglong nPositionUs);

private:
    CommandTarget& target;
    MprisPlayer& player;
    QDBusConnection bus;
};
