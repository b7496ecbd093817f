#include "usage_problem.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "cli_texts.h"

namespace rampolo {

namespace {

using namespace cli_texts;

template <typename Kind>
bool is(const CLI::Error& error)
{
    return dynamic_cast<const Kind*>(&error) != nullptr;
}

// A command's option groups: subcommands without a name.
std::vector<const CLI::App*> groupsOf(const CLI::App& command)
{
    return command.get_subcommands([](const CLI::App* sub) { return sub->get_name().empty(); });
}

// The command's arguments and options, its option groups' included, in the
// order they were declared.
std::vector<const CLI::Option*> optionsOf(const CLI::App& command)
{
    std::vector<const CLI::Option*> options = command.get_options();
    for (const CLI::App* group : groupsOf(command))
        for (const CLI::Option* option : group->get_options())
            options.push_back(option);
    return options;
}

// An option that takes one value (or none, a flag) and was given more than
// once.
const CLI::Option* givenTooOften(const std::vector<const CLI::Option*>& options)
{
    for (const CLI::Option* option : options)
        if (option->get_multi_option_policy() == CLI::MultiOptionPolicy::Throw &&
            option->count() > static_cast<std::size_t>(std::max(option->get_items_expected_max(), 1)))
            return option;
    return nullptr;
}

// The line's extra arguments: an option nothing declares, a command that
// does not exist, an argument more than the command takes.
std::string extraProblem(const CLI::App& command, const std::string& first)
{
    if (first.size() > 1 && first[0] == '-')
        return std::string(kUnknownOption) + first;
    if (!command.get_parent())
        return std::string(kUnknownCommand) + first;
    return std::string(kUnexpectedArgument) + first;
}

// "Exactly 1 option from [PROFILE,--output] is required": an option group
// that takes one of its options and was given none or more.
std::string groupProblem(const CLI::App& group)
{
    std::string names;
    std::size_t used = 0;
    for (const CLI::Option* option : group.get_options()) {
        if (option == group.get_help_ptr() || option == group.get_help_all_ptr())
            continue;
        names.append(names.empty() ? "" : ",").append(option->get_name());
        used += option->count() > 0 ? 1 : 0;
    }
    const std::size_t least = group.get_require_option_min(), most = group.get_require_option_max();
    if (least != 1 || most != 1 || used == 1)
        return {};
    std::string problem = std::string(kOneOfBefore) + names + std::string(kOneOfAfter);
    if (used > 1)
        problem.append(kAndBefore).append(std::to_string(used)).append(kWereGiven);
    return problem;
}

std::string requiredProblem(const CLI::App& command)
{
    for (const CLI::Option* option : optionsOf(command))
        if (option->get_required() && option->count() == 0)
            return option->get_name() + std::string(kRequired);
    for (const CLI::App* group : groupsOf(command))
        if (std::string problem = groupProblem(*group); !problem.empty())
            return problem;
    return {};
}

// "--to excludes --output": the first option given, in the order they were
// declared, with another given that it excludes.
std::string excludedProblem(const CLI::App& command)
{
    const std::vector<const CLI::Option*> options = optionsOf(command);
    for (const CLI::Option* option : options) {
        if (option->count() == 0)
            continue;
        const std::set<CLI::Option*> excluded = option->get_excludes();
        for (const CLI::Option* other : options)
            if (other->count() > 0 && excluded.count(const_cast<CLI::Option*>(other)))
                return option->get_name() + std::string(kExcludes) + other->get_name();
    }
    return {};
}

// The option the line's last argument names, when it takes a value.
const CLI::Option* trailingOption(const CLI::App& command, std::string_view last)
{
    const CLI::Option* option = command.get_option_no_throw(std::string(last));
    return option && !option->get_positional() && option->get_items_expected_min() > 0 ? option : nullptr;
}

std::string valueMissing(const CLI::Option& option)
{
    return option.get_name() + std::string(kValueMissingBefore) + option.get_type_name() +
           std::string(kValueMissingAfter);
}

// A value missing at the end of the line, or an option given too often.
// The parser finds the first while it reads the line and the second only
// after: an option at the end that did not take that last argument as its
// value (the value of an option before it may be an option's name) found
// no value after it, whatever else is wrong.
std::string countProblem(const CLI::App& command, std::string_view last)
{
    const CLI::Option* trailing = trailingOption(command, last);
    if (trailing && (trailing->count() == 0 || trailing->results().back() != last))
        return valueMissing(*trailing);
    if (const CLI::Option* option = givenTooOften(optionsOf(command)))
        return option->get_name() + std::string(kGivenTwice);
    return trailing ? valueMissing(*trailing) : std::string();
}

// A flag given a value the parser does not read as one ("--json=abc").
// The options that take a number are checked before the parser converts
// them (rules::number).
std::string conversionProblem(const CLI::App& command)
{
    for (const CLI::Option* option : optionsOf(command)) {
        if (option->count() == 0 || option->get_expected_max() != 0)
            continue;
        try {
            (void)option->as<bool>();
        } catch (const CLI::ConversionError&) {
            return option->get_name() + ": " + option->results().back() + std::string(kNotANumber);
        } catch (const CLI::Error&) {}
    }
    return {};
}

} // namespace

UsageProblem::UsageProblem(std::string_view problem)
    : CLI::ParseError("UsageProblem", std::string(problem), CLI::ExitCodes::ValidationError)
{}

void UsageProblems::check(CLI::Option& option, Rule rule)
{
    const CLI::Option* subject = &option;
    option.check(CLI::Validator(
        [this, subject, rule = std::move(rule)](std::string& value) {
            std::string problem = rule(value);
            // The parser stops at the first value a check refuses.
            if (!problem.empty())
                found_ = subject->get_name() + ": " + problem;
            return problem;
        },
        ""));
}

std::string UsageProblems::describe(const CLI::App& command, const CLI::Error& error, std::string_view last) const
{
    // An argument nothing took comes first: an unknown option explains a
    // missing value better than the missing value does.
    if (const std::vector<std::string> extra = command.remaining(); !extra.empty())
        return extraProblem(command, extra.front());
    std::string problem;
    if (is<UsageProblem>(error))
        problem = error.what();
    else if (is<CLI::ValidationError>(error))
        problem = found_;
    else if (is<CLI::RequiredError>(error))
        problem = requiredProblem(command);
    else if (is<CLI::ExcludesError>(error))
        problem = excludedProblem(command);
    else if (is<CLI::ArgumentMismatch>(error))
        problem = countProblem(command, last);
    else if (is<CLI::ConversionError>(error))
        problem = conversionProblem(command);
    // A kind the tool does not know: CLI11's own words rather than none.
    return problem.empty() ? std::string(error.what()) : problem;
}

namespace rules {

std::string notEmpty(const std::string& value) { return value.empty() ? std::string(kEmptyValue) : std::string(); }

std::string number(const std::string& value)
{
    char* end = nullptr;
    (void)std::strtod(value.c_str(), &end);
    return end == value.c_str() + value.size() ? std::string() : value + std::string(kNotANumber);
}

std::string shownChoices(const std::vector<std::string>& choices)
{
    std::string shown;
    for (const std::string& choice : choices)
        shown.append(shown.empty() ? "{" : ",").append(choice);
    return shown + "}";
}

UsageProblems::Rule oneOf(std::vector<std::string> choices)
{
    return [choices = std::move(choices)](const std::string& value) {
        return std::find(choices.begin(), choices.end(), value) != choices.end()
                   ? std::string()
                   : value + std::string(kNotIn) + shownChoices(choices);
    };
}

} // namespace rules

} // namespace rampolo
