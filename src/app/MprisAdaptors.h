/*
 * Exposes the MPRIS2 root and player interfaces on D-Bus as two adaptors attached to one
 * MprisService. Each adaptor is created with the service as its parent, so both interfaces appear
 * at the service's object path. Property reads and slot calls are forwarded to the service or to
 * its player and command target, while rate, volume, quitting and opening URIs are reported as
 * fixed or ignored.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include "app/MprisService.h"

// org.mpris.MediaPlayer2: who the player is. It cannot quit from outside and has no track list.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    explicit MprisRootAdaptor(MprisService* pService);

    // false pairs with the empty Quit slot: clients are told not to offer quitting.
    bool CanQuit() const { return false; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Orvanta"); }
    QString DesktopEntry() const { return QStringLiteral("orvanta"); }
    // With no URI schemes or MIME types declared, clients should not call OpenUri, which is
    // ignored.
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    void Raise();
    void Quit() {}

private:
    // Not owned: the service is this adaptor's parent.
    MprisService* pService;
};

// org.mpris.MediaPlayer2.Player: the transport.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanControl)
    Q_PROPERTY(bool CanGoPrevious READ CanControl)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanControl)
    Q_PROPERTY(bool CanSeek READ CanControl)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    explicit MprisPlayerAdaptor(MprisService* pService);

    QString PlaybackStatus() const { return pService->PlaybackStatus(); }
    // Speed and volume have their own controls and settings; here they read as unchanged.
    double Rate() const { return 1.0; }
    void SetRate(double) {}
    double Volume() const { return 1.0; }
    void SetVolume(double) {}
    QVariantMap Metadata() const { return pService->Metadata(); }
    qlonglong Position() const { return pService->PositionUs(); }
    bool CanPlay() const { return pService->Player().HasDictation(); }
    // Navigation, pausing and seeking are always offered, whereas CanPlay follows whether a
    // dictation is loaded.
    bool CanControl() const { return true; }

public slots:
    void Play();
    void Pause() { pService->Pause(); }
    void PlayPause() { pService->PlayPause(); }
    // Stop runs Pause, so the position in the dictation is kept.
    void Stop() { pService->Pause(); }
    void Next();
    void Previous();
    void Seek(qlonglong nOffsetUs) { pService->Seek(nOffsetUs); }
    void SetPosition(const QDBusObjectPath& track, qlonglong nPositionUs) {
        pService->SetPosition(track, nPositionUs);
    }
    void OpenUri(const QString&) {}

signals:
    // Relayed from MprisService::Seeked by the connection made in the constructor.
    void Seeked(qlonglong Position);

private:
    MprisService* pService;
};
