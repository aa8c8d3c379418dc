/*
 * Holds the template paths in memory and mirrors every edit into the Word%d entries, WordCount and
 * WordDefault. Remove shifts later entries down one slot, deletes the last slot and moves the
 * default index along with them.
 */
#include "app/WordTemplateList.h"

#include <algorithm>
#include <cctype>

#include "runtime/SettingsDefaults.h"

WordTemplateList WordTemplateList::Load() {
    WordTemplateList list;
    const int nCount = ReadRegistry(kWordCount);
    for (int i = 0; i < nCount; i++) {
        list.items.push_back(ReadRegistryAt(kWordItem, i));
    }
    // With exactly one template, the default is forced to 0 in the store before it is read back.
    if (nCount == 1) {
        WriteRegistry(kWordDefault, 0);
    }
    list.iDefault = ReadRegistry(kWordDefault);
    return list;
}

std::vector<std::string> WordTemplateList::Texts() const {
    std::vector<std::string> texts;
    for (size_t i = 0; i < items.size(); i++) {
        // The marker is appended with no space, as in "a.odt[Default]".
        texts.push_back(int(i) == iDefault ? items[i] + "[Default]" : items[i]);
    }
    return texts;
}

bool WordTemplateList::IsRecordFile(const std::string& szPath) {
    if (szPath.size() < 4) {
        return false;
    }
    // Compares the last four characters without regard to case, so "X.DAT" counts.
    std::string szExtension = szPath.substr(szPath.size() - 4);
    std::transform(szExtension.begin(), szExtension.end(), szExtension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return szExtension == ".dat";
}

bool WordTemplateList::Add(const std::string& szPath) {
    if (IsRecordFile(szPath)) {
        return false;
    }
    WriteRegistryAt(kWordItem, int(items.size()), szPath);
    items.push_back(szPath);
    WriteRegistry(kWordCount, int(items.size()));
    return true;
}

void WordTemplateList::Remove(int i) {
    if (i < 0 || i >= int(items.size())) {
        return;
    }
    // A default at or after the removed index moves down one: removing the default itself makes
    // the previous item the default, and removing item 0 while it is the default leaves -1.
    if (iDefault >= i) {
        SetDefault(iDefault - 1);
    }
    items.erase(items.begin() + i);
    for (int j = i; j < int(items.size()); j++) {
        WriteRegistryAt(kWordItem, j, items[j]);
    }
    // The old last slot now duplicates the entry before it and is deleted.
    DeleteRegistryAt(kWordItem, int(items.size()));
    WriteRegistry(kWordCount, int(items.size()));
}

void WordTemplateList::SetDefault(int i) {
    iDefault = i;
    WriteRegistry(kWordDefault, i);
}
