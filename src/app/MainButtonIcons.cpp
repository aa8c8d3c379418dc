#include "app/MainButtonIcons.h"

#include "app/MainCommands.h"
#include "app/ThemeIcons.h"
#include "app/TransportView.h"

namespace {

// Freedesktop icon names, the more fitting first: not every theme has every action icon.
struct ButtonIconNames {
    int id;
    const char* szName;
    const char* szOtherName;
};

constexpr ButtonIconNames kButtonIcons[] = {
    {TransportView::kIdPlay, "media-playback-start", nullptr},
    {TransportView::kIdStop, "media-playback-stop", nullptr},
    {TransportView::kIdStart, "media-skip-backward", nullptr},
    {TransportView::kIdRewind, "media-seek-backward", nullptr},
    {TransportView::kIdFastForward, "media-seek-forward", nullptr},
    {TransportView::kIdEnd, "media-skip-forward", nullptr},
    {kCmLoadButton, "document-open", nullptr},
    // The original goes: cut from where it was into the list.
    {kCmLoadDeleteButton, "edit-cut", nullptr},
    // Fetches from the incoming folders and servers.
    {kCmLoadNow, "mail-send-receive", "view-refresh"},
    {kCmDispatchButton, "mail-send", nullptr},
    {kCmDoneButton, "object-select", "emblem-default"},
    {kCmWordButton, "x-office-document", nullptr},
    {kCmForward, "mail-forward", "go-jump"},
    // Fetches a recording from the author's portable recorder.
    {kCmDockButton, "multimedia-player", "media-record"},
};

}  // namespace

QIcon MainButtonIcon(int id) {
    for (const ButtonIconNames& icon : kButtonIcons) {
        if (icon.id == id) {
            return ThemeIcon({icon.szName, icon.szOtherName});
        }
    }
    return {};
}
