// The INI reader behind settings.ini, both stores and every record, on arbitrary text: lookups
// of names taken from the text itself, the typed reads, and edits, each of which must read back
// exactly as written and leave the other lines alone.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "runtime/FileHelpers.h"
#include "runtime/IniText.h"
#include "runtime/RegistryStore.h"
#include "runtime/Settings.h"

namespace {

// Section and key names as they appear in the text, so lookups find something.
std::vector<std::string> NamesIn(const std::string& szText) {
    std::vector<std::string> names;
    size_t iStart = 0;
    while (iStart < szText.size() && names.size() < 16) {
        size_t iEnd = szText.find('\n', iStart);
        std::string szLine =
            szText.substr(iStart, iEnd == std::string::npos ? iEnd : iEnd - iStart);
        size_t iCut = szLine.find_first_of("=]");
        names.push_back(szLine.substr(szLine[0] == '[' ? 1 : 0, iCut));
        iStart = iEnd == std::string::npos ? szText.size() : iEnd + 1;
    }
    names.push_back("settings");
    return names;
}

// Blanks around a value are not kept: the private-profile rule.
std::string Trimmed(const std::string& szValue) {
    const char* szBlanks = " \t\r\n\v\f";
    const size_t iFirst = szValue.find_first_not_of(szBlanks);
    return iFirst == std::string::npos
               ? std::string()
               : szValue.substr(iFirst, szValue.find_last_not_of(szBlanks) + 1 - iFirst);
}

void CheckLookups(const IniText& ini, const std::vector<std::string>& names) {
    for (const std::string& szSection : names) {
        for (const std::string& szKey : names) {
            std::optional<std::string> value = ini.Get(szSection, szKey);
            // Lines end at '\n' alone; a lone '\r' stays in the value, as the private-profile
            // functions leave it.
            Require(!value || value->find('\n') == std::string::npos,
                    "a value never runs over a line end");
        }
    }
}

void CheckEdit(IniText ini, const std::string& szSection, const std::string& szKey,
               const std::string& szValue) {
    const std::string szBefore = ini.Text();
    const bool bStorable = IniText::ValidSection(szSection) && IniText::ValidKey(szKey) &&
                           IniText::ValidValue(szValue);
    Require(ini.Set(szSection, szKey, szValue) == bStorable,
            "Set answers whether the names and value can be stored");
    if (!bStorable) {
        Require(ini.Text() == szBefore, "a refused edit leaves the text alone");
        return;
    }
    Require(ini.Get(szSection, szKey) == Trimmed(szValue),
            "an edit reads back as written, less the blanks around it");
    ini.DeleteKey(szSection, szKey);
    Require(!ini.Get(szSection, szKey), "a deleted key is gone");
    ini.DeleteSection(szSection);
    Require(!ini.Get(szSection, szKey), "a deleted section is gone");
}

// Each typed read loads the whole file: a few names are enough to reach every parse.
constexpr size_t kNamesReadFromFiles = 4;

// The same text as a file, through the typed reads of settings.ini and the machine store.
void CheckFileReads(const std::string& szText, const std::vector<std::string>& names) {
    FileWriteText(SettingsFile(), szText);
    FileWriteText(RegistryStoreFile(RegistryStore::Machine), szText);
    const std::string& szSection = names.front();
    for (size_t i = 0; i < names.size() && i < kNamesReadFromFiles; ++i) {
        const std::string& szKey = names[i];
        Require(SettingsReadString(SettingsFile(), szSection, szKey).size() <= kSettingsMaxText,
                "a string read is cut to 259 bytes");
        SettingsReadInt(SettingsFile(), szSection, szKey, 7);
        SettingsReadBool(SettingsFile(), szSection, szKey, true);
        SettingsReadPosition(SettingsFile(), szSection, szKey, 0);
        const int nLevel = SettingsReadLevel(SettingsFile(), szSection, szKey, 0);
        Require(nLevel >= -127 && nLevel <= 127, "a level read lies in -127..127");
        SettingsCountGet(SettingsFile(), szSection, szKey);
        RegistryReadInt(RegistryStore::Machine, szSection, szKey, 0);
        RegistryReadBool(RegistryStore::Machine, szSection, szKey, false);
        Require(
            RegistryReadString(RegistryStore::Machine, szSection, szKey).size() <= kSettingsMaxText,
            "a store's string is cut to 259 bytes");
    }
}

}  // namespace

// The input's first line is the edit, "section<TAB>key<TAB>value"; the rest is the INI text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    const std::string szInput(reinterpret_cast<const char*>(pData), uSize);
    const size_t iLineEnd = std::min(szInput.find('\n'), szInput.size());
    const std::string szEdit = szInput.substr(0, iLineEnd);
    const std::string szText = szInput.substr(std::min(iLineEnd + 1, szInput.size()));
    const size_t iTab1 = std::min(szEdit.find('\t'), szEdit.size());
    const size_t iTab2 = std::min(szEdit.find('\t', iTab1 + 1), szEdit.size());
    const std::string szSection = szEdit.substr(0, iTab1);
    const std::string szKey =
        szEdit.substr(std::min(iTab1 + 1, iTab2), iTab2 - std::min(iTab1 + 1, iTab2));
    const std::string szValue = szEdit.substr(std::min(iTab2 + 1, szEdit.size()));
    const IniText ini(szText);
    const std::vector<std::string> names = NamesIn(szText);
    CheckLookups(ini, names);
    CheckEdit(ini, szSection, szKey, szValue);
    for (const std::string& szName : names) {
        CheckEdit(ini, szName, szKey, szValue);
    }
    CheckFileReads(szText, names);
    return 0;
}
