#pragma once

#include <string>
#include <vector>

// The typist's word-processor templates in the per-user store ("Word%d", "WordCount",
// "WordDefault"), edited in place: every change is stored at once.
class WordTemplateList {
public:
    // Reads the list; a single template is the default whether or not one was chosen.
    static WordTemplateList Load();

    const std::vector<std::string>& Items() const { return items; }
    int Default() const { return iDefault; }
    // The list's lines, the default one marked "[Default]".
    std::vector<std::string> Texts() const;

    // False, adding nothing, for a ".dat" file: those are the dictations' own records.
    bool Add(const std::string& szPath);
    void Remove(int i);
    void SetDefault(int i);

    static bool IsRecordFile(const std::string& szPath);

private:
    std::vector<std::string> items;
    int iDefault = -1;
};
