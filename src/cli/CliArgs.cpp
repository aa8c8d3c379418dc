/*
 * Splits command-line words into positional arguments and named options, and reads options as
 * bounded whole numbers. The constructor stops at the first error. Number records its own error in
 * the same text, so callers check Error after all their reads.
 */
#include "cli/CliArgs.h"

#include <algorithm>
#include <charconv>

CliArgs::CliArgs(int argc, char** argv, const std::vector<std::string>& knownOptions) {
    for (int i = 0; i < argc && szError.empty(); ++i) {
        std::string word = argv[i];
        // A bare "--", or any word not starting with "--", is positional.
        if (word.rfind("--", 0) != 0 || word.size() == 2) {
            positional.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        std::string value;
        const size_t iEquals = name.find('=');
        if (iEquals != std::string::npos) {
            value = name.substr(iEquals + 1);
            name.resize(iEquals);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            szError = "option --" + name + " needs a value";
        }
        if (std::find(knownOptions.begin(), knownOptions.end(), name) == knownOptions.end()) {
            szError = "unknown option --" + name;
        }
        // Stored even after an error, with an empty value when none was given.
        options[name] = value;
    }
}

std::optional<long> ParseWholeNumber(const std::string& text) {
    const char* pBegin = text.c_str();
    const char* pEnd = pBegin + text.size();
    // from_chars accepts a leading minus but not a plus, so the plus is skipped here; "+" alone
    // then fails as empty text.
    if (pBegin != pEnd && *pBegin == '+') {
        ++pBegin;
    }
    long n = 0;
    const auto result = std::from_chars(pBegin, pEnd, n);
    if (pBegin == pEnd || result.ec != std::errc() || result.ptr != pEnd) {
        return std::nullopt;
    }
    return n;
}

std::optional<long> CliArgs::Number(const std::string& name, long nDefault, long nMin, long nMax) {
    if (!Has(name)) {
        return nDefault;
    }
    const std::optional<long> n = ParseWholeNumber(Text(name));
    if (!n || *n < nMin || *n > nMax) {
        szError = "--" + name + " wants a whole number from " + std::to_string(nMin) + " to " +
                  std::to_string(nMax) + ", not \"" + Text(name) + "\"";
        return std::nullopt;
    }
    return n;
}
