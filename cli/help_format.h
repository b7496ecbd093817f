#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

#include "cli_texts.h"

namespace rampolo {

// rampolo-cli's help as CLI11 asks for it: each command's forms and notes
// from cli_texts.h, its arguments and options as they are declared, laid out
// for a terminal and for help2man, which makes the manual page of it
// (`--help-all`: the program's help, then every command's options).
class HelpFormat : public CLI::FormatterBase {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
};

// The texts of a command by its name; null for the program itself.
const cli_texts::Command* commandTexts(std::string_view name);

// "Usage: rampolo-cli show ...\n  or:  rampolo-cli show ...\n": the forms of
// `app`, or of every command for the program.
std::string usageText(const CLI::App& app);

} // namespace rampolo
