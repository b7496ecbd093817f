/*
 * Composes the help and usage texts of the command line as one growing string.
 * HelpFormat::make_help tells the program from a command, and programHelp or commandHelp then
 * starts with usageText and appends sections in their printed order. Descriptions and notes end up
 * in appendWrapped, which alone does the line breaking, while optionsOf fixes the order in which
 * options are listed. The wording comes from the cli_texts tables, and names and options from the
 * CLI11 app, so a command without an entry in the tables still gets its options listed.
 */
#include "help_format.h"

#include <algorithm>
#include <span>

#include "backend_table.h"
#include "version.h"

namespace rampolo {

namespace {

using namespace cli_texts;

// Descriptions are wrapped to stay within this width, each continued under
// its own first line, as help2man reads an option's description.
constexpr std::size_t kWidth = 79;
constexpr std::size_t kIndent = 2;

bool isProgram(const CLI::App& app) { return app.get_parent() == nullptr; }

// `forms` holds one form per line. The caller keeps `first` across calls, so only the very first
// form gets kUsageHeading, and later ones get kUsageMore even when they belong to another command.
void appendForms(std::string& text, std::string_view forms, bool& first)
{
    const std::string program = std::string(kProgram) + " ";
    for (std::size_t at = 0; at < forms.size();) {
        // Without a further line break find gives npos, which min turns into the end of the text;
        // `at` then passes the size and the loop ends. A trailing line break therefore adds no
        // empty form.
        const std::size_t end = std::min(forms.find('\n', at), forms.size());
        text.append(first ? kUsageHeading : kUsageMore).append(program).append(forms.substr(at, end - at)) += '\n';
        first = false;
        at = end + 1;
    }
}

// `words` after `line`, wrapped within kWidth, each further line indented
// to where the words began.
void appendWrapped(std::string& text, std::string line, std::string_view words)
{
    const std::size_t start = line.size();
    for (std::size_t at = 0; at < words.size();) {
        while (at < words.size() && words[at] == ' ')
            ++at;
        const std::size_t end = std::min(words.find(' ', at), words.size());
        const std::string_view word = words.substr(at, end - at);
        // With 70 characters on the line, a word of 8 still fits (70 + 1 + 8 = 79) and one of 9
        // wraps. The first test keeps a word too long for any line from leaving an empty line
        // before it: it simply runs over.
        if (line.size() > start && line.size() + 1 + word.size() > kWidth) {
            text.append(line) += '\n';
            line.assign(start, ' ');
        }
        if (line.size() > start)
            line += ' ';
        line.append(word);
        at = end;
    }
    // Written even when there are no words, so an item without a description still shows its name.
    text.append(line) += '\n';
}

// Paragraphs, separated by an empty line in `paragraphs` and in the help.
void appendParagraphs(std::string& text, std::string_view paragraphs)
{
    for (std::size_t at = 0; at < paragraphs.size();) {
        const std::size_t end = std::min(paragraphs.find("\n\n", at), paragraphs.size());
        appendWrapped(text.append("\n"), {}, paragraphs.substr(at, end - at));
        at = end + 2;
    }
}

// "  NAME   description", the description wrapped under itself.
void appendItem(std::string& text, std::string_view name, std::string_view description, std::size_t column)
{
    std::string line(kIndent, ' ');
    line.append(name);
    // With column 20, "  --json" (8 characters) gets 12 spaces. A name that reaches the column, or
    // a column of 0, gets two spaces, so name and description never run together.
    line.append(column > line.size() ? column - line.size() : 2, ' ');
    appendWrapped(text, std::move(line), description);
}

// "-h, --help", "--output NAME", "PROFILE".
std::string optionName(const CLI::Option& option)
{
    if (option.get_positional())
        return option.get_name();
    std::string name;
    for (const std::string& s : option.get_snames())
        name += (name.empty() ? "-" : ", -") + s;
    for (const std::string& l : option.get_lnames())
        name += (name.empty() ? "--" : ", --") + l;
    // A flag takes no value and has type size 0, so no type name follows it.
    if (option.get_type_size() > 0)
        name += " " + option.get_type_name();
    return name;
}

// The command's arguments and options: its own and its option groups', the
// help flags last.
std::vector<const CLI::Option*> optionsOf(const CLI::App& app)
{
    std::vector<const CLI::Option*> options = app.get_options();
    // Option groups are subcommands without a name. Their help flag is skipped, as the command's
    // own is already in the list.
    for (const CLI::App* group : app.get_subcommands([](const CLI::App* sub) { return sub->get_name().empty(); }))
        for (const CLI::Option* option : group->get_options())
            if (option != group->get_help_ptr())
                options.push_back(option);
    // Both partitions must be stable: the second brings the positionals to the front without
    // disturbing the help flags at the end. From --json, -h, PROFILE the first makes --json,
    // PROFILE, -h and the second PROFILE, --json, -h.
    std::stable_partition(options.begin(), options.end(), [&](const CLI::Option* option) {
        return option != app.get_help_ptr() && option != app.get_help_all_ptr() && option != app.get_version_ptr();
    });
    std::stable_partition(options.begin(), options.end(), [](const CLI::Option* o) { return o->get_positional(); });
    return options;
}

// Pass false for `headings` where the caller has written a heading itself. Otherwise each heading
// appears once, before the first option of its kind, which relies on optionsOf putting positionals
// first; a kind with no options gets none.
void appendOptions(std::string& text, const CLI::App& app, bool headings)
{
    const std::vector<const CLI::Option*> options = optionsOf(app);
    std::size_t column = 0;
    for (const CLI::Option* option : options)
        column = std::max(column, kIndent + optionName(*option).size() + 2);
    bool arguments = false, others = false;
    for (const CLI::Option* option : options) {
        if (headings && option->get_positional() && !arguments) {
            text.append(kArgumentsHeading) += '\n';
            arguments = true;
        }
        if (headings && !option->get_positional() && !others) {
            text.append(kOptionsHeading) += '\n';
            others = true;
        }
        appendItem(text, optionName(*option), option->get_description(), column);
    }
}

// "Environment:" and RAMPOLO_VIDEO_CARD with the names it takes, those of
// the back ends this program was built with.
void appendEnvironment(std::string& text)
{
    std::string help(kVideoCardVariableHelp);
    const std::span<const display::Backend> backends = display::backends();
    // Three names read "a, b or c" and two "a or b". The test for the first comes before the one
    // for the last, so a single name gets no "or".
    for (std::size_t k = 0; k < backends.size(); ++k)
        help.append(k == 0 ? " " : k + 1 == backends.size() ? " or " : ", ").append(backends[k].name);
    text.append("\n").append(kEnvironmentHeading) += '\n';
    appendItem(text, kVideoCardVariable, help, 0);
}

std::vector<const CLI::App*> listedCommands(const CLI::App& program)
{
    // Leaves out option groups, which have no name, and commands with an empty group, which is how
    // CLI11 hides a command.
    return program.get_subcommands(
        [](const CLI::App* sub) { return !sub->get_name().empty() && !sub->get_group().empty(); });
}

std::string commandHelp(const CLI::App& command)
{
    const Command* texts = commandTexts(command.get_name());
    std::string text = usageText(command);
    if (texts) {
        std::string summary(texts->summary);
        // toupper is undefined for negative values, which a plain char may hold, hence the cast to
        // unsigned char first.
        summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
        text += summary + ".\n\n";
    }
    appendOptions(text, command, true);
    if (texts)
        appendParagraphs(text, texts->notes);
    return text;
}

std::string programHelp(const CLI::App& program, CLI::AppFormatMode mode)
{
    std::string text = usageText(program);
    text.append(kDescription).append(".\n\n").append(kCommandsHeading) += '\n';
    std::size_t column = 0;
    for (const CLI::App* command : listedCommands(program))
        column = std::max(column, kIndent + command->get_name().size() + 2);
    for (const CLI::App* command : listedCommands(program))
        appendItem(text, command->get_name(), command->get_description(), column);
    appendParagraphs(text, kGeneralNotes);
    text.append("\n").append(kOptionsHeading) += '\n';
    appendOptions(text, program, false);
    if (mode != CLI::AppFormatMode::All) {
        appendEnvironment(text);
        appendParagraphs(text, kCommandHelpHint);
        return text;
    }
    // Every command's arguments and options, each under a heading of its
    // own, which help2man makes a subsection of the manual's options.
    for (const CLI::App* command : listedCommands(program)) {
        text.append("\n").append(kProgram).append(" ").append(command->get_name()).append(":\n");
        appendOptions(text, *command, false);
        if (const Command* texts = commandTexts(command->get_name()))
            appendParagraphs(text, texts->notes);
    }
    // Comes after the commands here, so that their sections directly follow the program's options
    // and not the environment's heading.
    appendEnvironment(text);
    return text;
}

} // namespace

const Command* commandTexts(std::string_view name)
{
    for (const Command* command : kCommands)
        if (command->name == name)
            return command;
    return name == kHelp.name ? &kHelp : nullptr;
}

std::string usageText(const CLI::App& app)
{
    std::string text;
    bool first = true;
    if (!isProgram(app)) {
        if (const Command* texts = commandTexts(app.get_name()))
            appendForms(text, texts->forms, first);
        return text;
    }
    // `first` carries on from command to command and into kGeneralForms, making a single usage
    // block.
    for (const Command* command : kCommands)
        appendForms(text, command->forms, first);
    appendForms(text, kGeneralForms, first);
    return text;
}

std::string HelpFormat::make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const
{
    return isProgram(*app) ? programHelp(*app, mode) : commandHelp(*app);
}

} // namespace rampolo
