#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rampolo {

// The tool's own line for a parse that failed. CLI11 says what went wrong in
// English of its own, which changes between its versions; the tool takes
// from CLI11's error only its type (the kind of failure) and finds the
// subject in what the parser holds: the options given and how often, the
// arguments left over, the last argument, and the problem its own checks
// found. The words are cli_texts.h's.
class UsageProblems {
public:
    // What is wrong with a value: empty when nothing is.
    using Rule = std::function<std::string(const std::string& value)>;

    // Checks each value given to `option` by `rule`; the value refused is
    // what a ValidationError reports.
    void check(CLI::Option& option, Rule rule);

    // The problem of the parse of `command` (the program or the command
    // the line selected) that ended in `error`; `last` is the line's last
    // argument.
    std::string describe(const CLI::App& command, const CLI::Error& error, std::string_view last) const;

private:
    std::string found_;
};

// A usage problem found after parsing (what the declarations cannot say),
// in the tool's words and reported like the parser's own.
struct UsageProblem : CLI::ParseError {
    explicit UsageProblem(std::string_view problem);
};

// The rules the tool's values keep.
namespace rules {
std::string notEmpty(const std::string& value);
// A number as the parser reads one into a double.
std::string number(const std::string& value);
// One of `choices`, shown as "{a,b}".
UsageProblems::Rule oneOf(std::vector<std::string> choices);
std::string shownChoices(const std::vector<std::string>& choices);
} // namespace rules

} // namespace rampolo
