#include "login_start.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "keeper_unit_text.h"

namespace rampolo {

namespace {

// A control character as \xNN, an escape systemd reads in a quoted word: a
// unit's line may not hold the raw byte.
std::string hexEscape(char c)
{
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned char>(c));
    return text;
}

// Where a path cannot be the program a file starts, env starts it instead,
// the path then one of its arguments: systemd refuses an executable's name
// that holds a quote, a backslash or a control character, and both systemd
// and GLib look for the program of a desktop entry before they turn its
// "%%" back into '%'.
constexpr const char* kEnv = "/usr/bin/env ";

// The program as a unit's ExecStart takes it: in double quotes with "%%"
// for '%', which systemd reads as a specifier anywhere on the line; as an
// argument of env also with C's escapes and "$$" for '$', which it expands
// in arguments only.
std::string unitExec(const std::filesystem::path& program)
{
    const std::string path = program.string();
    const bool asArgument = std::any_of(path.begin(), path.end(), [](char c) {
        return c == '"' || c == '\\' || c == '\'' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    std::string exec = asArgument ? std::string(kEnv) + "\"" : "\"";
    for (const char c : path) {
        if (c == '%')
            exec += "%%";
        else if (!asArgument)
            exec += c;
        else if (c == '"' || c == '\\')
            exec += std::string("\\") + c;
        else if (c == '$')
            exec += "$$";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            exec += hexEscape(c);
        else
            exec += c;
    }
    return exec + "\"";
}

// The program as a desktop entry's Exec takes it, in the entry's three
// layers: the argument quoted as the Exec key asks ('"', '`', '$' and '\'
// after a backslash inside double quotes), then "%%" for a '%' that is no
// field code, then the string value's own escaping of every backslash (so
// a path's backslash is four in the file, and '$' reads "\\$").
std::string entryExec(const std::filesystem::path& program)
{
    const std::string path = program.string();
    std::string argument = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            argument += '\\';
        argument += c;
    }
    argument += '"';
    std::string value = path.find('%') == std::string::npos ? "" : kEnv;
    for (const char c : argument) {
        if (c == '%')
            value += "%%";
        else if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value += c;
    }
    return value;
}

} // namespace

std::string keeperUnitText(const std::filesystem::path& program)
{
    std::string text = kKeeperUnitTemplate;
    const std::string mark = kKeeperExecMark;
    if (const std::size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), unitExec(program));
    return text;
}

std::vector<std::filesystem::path> keeperUnitLinks(const std::filesystem::path& unit)
{
    // The targets of the unit's own [Install] section, so that the text
    // that names them stays the one place that does.
    std::vector<std::filesystem::path> links;
    std::istringstream text{std::string(kKeeperUnitTemplate)};
    bool install = false;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.front() == '[')
            install = line == "[Install]";
        else if (install && line.rfind("WantedBy=", 0) == 0) {
            std::istringstream targets(line.substr(9));
            for (std::string target; targets >> target;)
                links.push_back(unit.parent_path() / (target + ".wants") / unit.filename());
        }
    }
    return links;
}

std::string keeperAutostartText(const std::filesystem::path& program)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Rampolo calibration keeper\n"
           "Comment=Keeps each monitor's calibration loaded\n"
           "Exec=" +
           entryExec(program) +
           " keep\n"
           "NoDisplay=true\n"
           "X-systemd-skip=true\n"
           "X-GNOME-HiddenUnderSystemd=true\n";
}

} // namespace rampolo
