#pragma once

#include <functional>
#include <optional>
#include <string>

// Word-processor documents made from templates. A template path may hold fields, names between
// two percent signs; each takes the text that follows "<name>" in the typing pad, up to the next
// "<" or the end.

// Asks the user for a field the typing pad does not fill; nullopt when the user cancels.
using WordFieldAsk = std::function<std::optional<std::string>(const std::string& szField)>;

// The template path with its fields filled; nullopt when a question was cancelled.
std::optional<std::string> WordTemplateExpand(const std::string& szTemplate,
                                              const std::string& szPad, const WordFieldAsk& ask);

// The dictation's document: beside the record, named after the record's base name followed
// directly by the expanded template's file name.
std::string WordDocumentPath(const std::string& szDat, const std::string& szExpandedTemplate);

enum class WordPrepare {
    Ready,            // szDocument exists (made from the template now, or earlier)
    Cancelled,        // a field question was cancelled
    TemplateMissing,  // the document did not exist and neither does the expanded template
};

struct WordPrepared {
    WordPrepare result = WordPrepare::Cancelled;
    std::string szDocument;
    bool bCreated = false;  // copied from the template now, and listed as an attachment
};

// Finds or makes the dictation's document for a template: expands the fields, and when the
// document does not exist yet copies the expanded template there and adds its file name to the
// record's attachment list.
WordPrepared WordDocumentPrepare(const std::string& szDat, const std::string& szTemplate,
                                 const std::string& szPad, const WordFieldAsk& ask);
