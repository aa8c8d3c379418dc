/*
 * Builds the dictation's word-processor document from a template path whose %field% parts are
 * filled from the typing pad's <field> text or, failing that, by asking. WordDocumentPrepare
 * expands the path and derives the document's name beside the record. It reuses an existing
 * document. Otherwise it writes the template's contents there and lists the template's file name
 * under the record's attachments.
 */
#include "app/WordDocument.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "runtime/FileHelpers.h"
#include "runtime/Settings.h"

namespace {

// Pad field text is cut to this many characters.
constexpr size_t kMaxFieldText = 259;

// The pad's text after "<field>" up to the next "<"; nullopt when the pad has no "<field>".
std::optional<std::string> PadField(const std::string& szPad, const std::string& szField) {
    std::string szTag = "<" + szField + ">";
    size_t iTag = szPad.find(szTag);
    if (iTag == std::string::npos) {
        return std::nullopt;
    }
    size_t iStart = iTag + szTag.size();
    size_t iEnd = szPad.find('<', iStart);
    // With no later "<", npos as the length takes the rest of the pad.
    std::string szText = szPad.substr(iStart, iEnd == std::string::npos ? iEnd : iEnd - iStart);
    return szText.substr(0, kMaxFieldText);
}

}  // namespace

std::optional<std::string> WordTemplateExpand(const std::string& szTemplate,
                                              const std::string& szPad, const WordFieldAsk& ask) {
    std::string szResult;
    size_t i = 0;
    while (i < szTemplate.size()) {
        size_t iOpen = szTemplate.find('%', i);
        // A lone or unpaired "%" ends the expansion, and everything from i on is copied as it
        // stands: "a%b" stays "a%b".
        size_t iClose = iOpen == std::string::npos ? iOpen : szTemplate.find('%', iOpen + 1);
        if (iClose == std::string::npos) {
            szResult += szTemplate.substr(i);
            break;
        }
        szResult += szTemplate.substr(i, iOpen - i);
        // The text between the signs may be empty, and "%%" then looks up "<>" in the pad.
        std::string szField = szTemplate.substr(iOpen + 1, iClose - iOpen - 1);
        std::optional<std::string> text = PadField(szPad, szField);
        if (!text) {
            // Only a field that the pad lacks is asked for; a field present in the pad but empty
            // still counts as filled.
            text = ask(szField);
            if (!text) {
                return std::nullopt;
            }
        }
        szResult += *text;
        i = iClose + 1;
    }
    return szResult;
}

std::string WordDocumentPath(const std::string& szDat, const std::string& szExpandedTemplate) {
    std::filesystem::path dat(szDat);
    // Only the expanded template's file name is used: record /d/rec.dat with template
    // /t/Letter.odt gives /d/recLetter.odt.
    std::string szName = std::filesystem::path(szExpandedTemplate).filename().string();
    return (dat.parent_path() / (dat.stem().string() + szName)).string();
}

WordPrepared WordDocumentPrepare(const std::string& szDat, const std::string& szTemplate,
                                 const std::string& szPad, const WordFieldAsk& ask) {
    WordPrepared prepared;
    std::optional<std::string> expanded = WordTemplateExpand(szTemplate, szPad, ask);
    if (!expanded) {
        return prepared;
    }
    prepared.szDocument = WordDocumentPath(szDat, *expanded);
    std::error_code error;
    // With the error_code form, a status that cannot be read counts as absent, and the code goes
    // on to create the document.
    if (std::filesystem::exists(prepared.szDocument, error)) {
        prepared.result = WordPrepare::Ready;
        return prepared;
    }
    // Read and written rather than copied: the copy would keep the template's mode, and the
    // document beside the dictation is as confidential as the dictation.
    const std::optional<std::string> contents = FileReadAll(*expanded);
    // A template that cannot be read and a document that cannot be written both report
    // TemplateMissing.
    if (!contents || !FileWriteText(prepared.szDocument, *contents)) {
        prepared.result = WordPrepare::TemplateMissing;
        return prepared;
    }
    // The new entry's key comes from the count that SettingsCountIncrement returns, and its value
    // is the expanded template's file name, not the document's.
    int iItem = SettingsCountIncrement(szDat, "attachments", "");
    SettingsWriteString(szDat, "attachments", SettingsItemKey("", iItem),
                        std::filesystem::path(*expanded).filename().string());
    prepared.result = WordPrepare::Ready;
    prepared.bCreated = true;
    return prepared;
}
