/*
 * Applies the line logic of AlsaCaptureLines to a real ALSA card. Each public call opens the named
 * simple mixer afresh, reads its active elements with their capture capabilities and selector
 * items, and builds the same list of lines: element lines first, then selector sources, capped at
 * kAlsaMaxLines. An index taken from LAlsaCaptureLineNames therefore means the same line to
 * LAlsaSelectCaptureLine only while the card's elements stay unchanged between the two calls.
 * While a SimpleMixer lives, ALSA's error reports on that thread go to the debug log.
 */
#include "platform/AlsaMixer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// alsa/error.h declares the thread's own report handler outside its C linkage block; declared
// here first, the header's declaration keeps C linkage.
extern "C" {
typedef void (*snd_local_error_handler_t)(const char* file, int line, const char* func, int err,
                                          const char* fmt, va_list arg);
snd_local_error_handler_t snd_lib_error_set_local(snd_local_error_handler_t func);
}

#include <alsa/asoundlib.h>

#include "platform/AlsaCaptureLines.h"
#include "runtime/DebugLog.h"

namespace {

// One element with what its capture side offers.
struct Element {
    // Valid only while the SimpleMixer that listed it stays open, since closing the mixer frees
    // its elements.
    snd_mixer_elem_t* pElem;
    AlsaElementCaps caps;
};

AlsaElementCaps CapsOf(snd_mixer_elem_t* pElem) {
    AlsaElementCaps caps;
    caps.szName = snd_mixer_selem_get_name(pElem);
    caps.iIndex = snd_mixer_selem_get_index(pElem);
    caps.bCaptureVolume = snd_mixer_selem_has_capture_volume(pElem) != 0;
    caps.bCaptureSwitch = snd_mixer_selem_has_capture_switch(pElem) != 0;
    caps.bCaptureEnum =
        snd_mixer_selem_is_enumerated(pElem) != 0 && snd_mixer_selem_is_enum_capture(pElem) != 0;
    // Only a capture switch can carry an exclusive group; every other element keeps -1, so
    // AlsaSwitchedOffBy leaves it alone.
    if (caps.bCaptureSwitch && snd_mixer_selem_has_capture_switch_exclusive(pElem) != 0) {
        caps.iExclusiveGroup = snd_mixer_selem_get_capture_group(pElem);
    }
    return caps;
}

// An item whose name cannot be read is kept as an empty string, so each position still equals the
// ALSA item number that SelectItem passes back. Names are cut to 63 bytes by the buffer.
std::vector<std::string> EnumItems(snd_mixer_elem_t* pElem) {
    std::vector<std::string> items;
    const int nItems = snd_mixer_selem_get_enum_items(pElem);
    for (int i = 0; i < nItems; ++i) {
        char szItem[64] = {};
        if (snd_mixer_selem_get_enum_item_name(pElem, i, sizeof szItem, szItem) < 0) {
            szItem[0] = '\0';
        }
        items.emplace_back(szItem);
    }
    return items;
}

// An enumeration holds one item per channel; a mono one has only the first.
bool SelectItem(snd_mixer_elem_t* pElem, unsigned iItem) {
    // A failure on the first channel means the item was not set at all.
    if (snd_mixer_selem_set_enum_item(pElem, SND_MIXER_SCHN_FRONT_LEFT, iItem) < 0) {
        return false;
    }
    // Stops at the first channel the element refuses, which for a mono enumeration is the second;
    // that does not count as a failure.
    for (int iChannel = SND_MIXER_SCHN_FRONT_RIGHT; iChannel <= SND_MIXER_SCHN_LAST; ++iChannel) {
        if (snd_mixer_selem_set_enum_item(
                pElem, static_cast<snd_mixer_selem_channel_id_t>(iChannel), iItem) < 0) {
            break;
        }
    }
    return true;
}

// ALSA reports every card it fails to find on standard error; without a card that is the
// normal case, so while this lives the current thread's reports go to the debug log instead.
class AlsaReportsToLog {
public:
    // Saving the previous handler and restoring it in the destructor keeps nested instances on one
    // thread correct.
    AlsaReportsToLog() : previous(snd_lib_error_set_local(&Report)) {}
    ~AlsaReportsToLog() { snd_lib_error_set_local(previous); }
    AlsaReportsToLog(const AlsaReportsToLog&) = delete;
    AlsaReportsToLog& operator=(const AlsaReportsToLog&) = delete;

private:
    // Reports are cut to 255 bytes, and the error number is not logged.
    static void Report(const char* szFile, int nLine, const char* szFunction, int,
                       const char* szFormat, va_list arguments) {
        char szText[256];
        vsnprintf(szText, sizeof szText, szFormat, arguments);
        DebugTrace("ALSA %s:%d (%s) %s", szFile, nLine, szFunction, szText);
    }

    snd_local_error_handler_t previous;
};

// A loaded simple mixer, closed with this object.
class SimpleMixer {
public:
    // A failed open leaves pMixer null; a failed attach, register or load leaves the mixer open
    // but bLoaded false, so Elements returns nothing while the destructor still closes the mixer.
    explicit SimpleMixer(const std::string& szMixer) {
        if (snd_mixer_open(&pMixer, 0) < 0) {
            pMixer = nullptr;
            return;
        }
        // The && chain stops at the first step that fails.
        bLoaded = snd_mixer_attach(pMixer, szMixer.c_str()) >= 0 &&
                  snd_mixer_selem_register(pMixer, nullptr, nullptr) >= 0 &&
                  snd_mixer_load(pMixer) >= 0;
        if (!bLoaded) {
            DebugTrace("SimpleMixer::SimpleMixer %s cannot be opened", szMixer.c_str());
        }
    }
    ~SimpleMixer() {
        if (pMixer != nullptr) {
            snd_mixer_close(pMixer);
        }
    }
    SimpleMixer(const SimpleMixer&) = delete;
    SimpleMixer& operator=(const SimpleMixer&) = delete;

    // The active elements in the card's order; none when the mixer did not load.
    std::vector<Element> Elements() const {
        std::vector<Element> elements;
        if (!bLoaded) {
            return elements;
        }
        for (snd_mixer_elem_t* pElem = snd_mixer_first_elem(pMixer); pElem != nullptr;
             pElem = snd_mixer_elem_next(pElem)) {
            // Inactive elements are skipped, so every position used later indexes this filtered
            // vector, not ALSA's full element list.
            if (snd_mixer_selem_is_active(pElem) != 0) {
                elements.push_back({pElem, CapsOf(pElem)});
            }
        }
        return elements;
    }

private:
    // Declared before pMixer, so it is built first and destroyed last, and reports from opening
    // through closing all reach the log.
    AlsaReportsToLog reports;
    snd_mixer_t* pMixer = nullptr;
    bool bLoaded = false;
};

// Keeps the order, so a position in the caps is the same position in elements.
std::vector<AlsaElementCaps> AllCaps(const std::vector<Element>& elements) {
    std::vector<AlsaElementCaps> caps;
    for (const Element& element : elements) {
        caps.push_back(element.caps);
    }
    return caps;
}

// The others first: in an exclusive group the chosen switch must be the last one set.
bool SetOthers(const std::vector<Element>& elements, const Element& chosen) {
    bool bDone = true;
    for (const Element& element : elements) {
        if (AlsaSwitchedOffBy(element.caps, chosen.caps)) {
            // Every element is tried even after a failure; bDone comes last in the && so the call
            // is never skipped.
            bDone = snd_mixer_selem_set_capture_switch_all(element.pElem, 0) >= 0 && bDone;
        } else if (AlsaIsCaptureSourceSelector(element.caps)) {
            // A selector without an item named after the chosen line is left as it is, and that
            // does not count as a failure.
            const int iItem = AlsaMatchingItem(EnumItems(element.pElem), chosen.caps.szName);
            bDone = (iItem < 0 || SelectItem(element.pElem, iItem)) && bDone;
        }
    }
    return bDone;
}

// The volume is written only when its range can be read; failing to read the range alone does not
// make the result false.
bool SetChosen(const Element& chosen, int nLevelDB) {
    bool bDone = true;
    if (chosen.caps.bCaptureSwitch) {
        bDone = snd_mixer_selem_set_capture_switch_all(chosen.pElem, 1) >= 0;
    }
    long nMin = 0, nMax = 0;
    if (chosen.caps.bCaptureVolume &&
        snd_mixer_selem_get_capture_volume_range(chosen.pElem, &nMin, &nMax) >= 0) {
        const long nVolume = AlsaCaptureVolume(nLevelDB, nMin, nMax);
        bDone = snd_mixer_selem_set_capture_volume_all(chosen.pElem, nVolume) >= 0 && bDone;
    }
    return bDone;
}

// Non-selectors get an empty list so the result stays aligned with elements, as AlsaSourceItems
// needs.
std::vector<std::vector<std::string>> SelectorItems(const std::vector<Element>& elements) {
    std::vector<std::vector<std::string>> items;
    for (const Element& element : elements) {
        items.push_back(AlsaIsCaptureSourceSelector(element.caps) ? EnumItems(element.pElem)
                                                                  : std::vector<std::string>());
    }
    return items;
}

// The mixer's lines in the order they are listed: the elements that record, then the sources
// that only a selector's item stands for.
struct CaptureLines {
    std::vector<int> elements;
    std::vector<AlsaSourceItem> sources;

    // Both lists are capped together. Example: 120 element lines and 10 sources give 127, so the
    // last three sources can be neither listed nor chosen.
    size_t Count() const { return std::min(elements.size() + sources.size(), kAlsaMaxLines); }
};

CaptureLines LinesOf(const std::vector<Element>& elements) {
    const std::vector<AlsaElementCaps> caps = AllCaps(elements);
    return {AlsaCaptureLines(caps), AlsaSourceItems(caps, SelectorItems(elements))};
}

bool SelectSource(const std::vector<Element>& elements, const AlsaSourceItem& source,
                  int nLevelDB) {
    // The gate is switched on and set to the level even if selecting the item failed. No exclusive
    // partners are switched off on this path.
    const bool bSelected = SelectItem(elements[source.iSelector].pElem, source.iItem);
    return (source.iGate < 0 || SetChosen(elements[source.iGate], nLevelDB)) && bSelected;
}

}  // namespace

std::vector<std::string> LAlsaCaptureLineNames(const std::string& szMixer) {
    SimpleMixer mixer(szMixer);
    const std::vector<Element> elements = mixer.Elements();
    const CaptureLines lines = LinesOf(elements);
    std::vector<std::string> names;
    for (const int iLine : lines.elements) {
        names.push_back(AlsaLineName(elements[iLine].caps));
    }
    for (const AlsaSourceItem& source : lines.sources) {
        names.push_back(source.szName);
    }
    // Drops sources beyond Count, so the names match exactly the indexes LAlsaSelectCaptureLine
    // accepts.
    names.resize(lines.Count());
    return names;
}

bool LAlsaSelectCaptureLine(const std::string& szMixer, int iLine, int nLevelDB) {
    SimpleMixer mixer(szMixer);
    const std::vector<Element> elements = mixer.Elements();
    // Relisted from the card as it is now, rather than from an earlier listing.
    const CaptureLines lines = LinesOf(elements);
    if (iLine < 0 || static_cast<size_t>(iLine) >= lines.Count()) {
        return false;
    }
    // Indexes past the element lines go to the sources: with 5 element lines, iLine 6 picks
    // sources[1].
    if (static_cast<size_t>(iLine) >= lines.elements.size()) {
        return SelectSource(
            elements, lines.sources[static_cast<size_t>(iLine) - lines.elements.size()], nLevelDB);
    }
    const Element& chosen =
        elements[static_cast<size_t>(lines.elements[static_cast<size_t>(iLine)])];
    // The others are set first so the chosen switch is the last one set. The chosen element is set
    // even if switching the others failed.
    const bool bOthers = SetOthers(elements, chosen);
    return SetChosen(chosen, nLevelDB) && bOthers;
}
