#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// The words after the subcommand: positional arguments and "--name value" (or "--name=value")
// options, checked against the options the subcommand knows.
class CliArgs {
public:
    // Sets the error text when an option is unknown or lacks its value.
    CliArgs(int argc, char** argv, const std::vector<std::string>& knownOptions);

    const std::string& Error() const { return szError; }
    const std::vector<std::string>& Positional() const { return positional; }
    bool Has(const std::string& name) const { return options.count(name) != 0; }
    const std::string& Text(const std::string& name) const { return options.at(name); }
    // The option as a whole number within [nMin, nMax]; nDefault when absent. Sets the error
    // text (and answers nothing) when it is not such a number.
    std::optional<long> Number(const std::string& name, long nDefault, long nMin, long nMax);

private:
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::string szError;
};

// Answers the number in the text when the whole text is one (an optional sign and digits).
std::optional<long> ParseWholeNumber(const std::string& text);
