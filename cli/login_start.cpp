#include "login_start.h"

#include "keeper_unit_text.h"

namespace rampolo {

namespace {

// A path as a desktop entry's Exec or a unit's ExecStart takes it: quoted,
// with the characters both treat specially escaped.
std::string quotedProgram(const std::filesystem::path& program)
{
    std::string quoted = "\"";
    for (const char c : program.string()) {
        if (c == '"' || c == '\\' || c == '`' || c == '$')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string keeperUnitText(const std::filesystem::path& program)
{
    std::string text = kKeeperUnitTemplate;
    const std::string mark = kKeeperExecMark;
    if (const std::size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), quotedProgram(program));
    return text;
}

std::string keeperAutostartText(const std::filesystem::path& program)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Rampolo calibration keeper\n"
           "Comment=Keeps each monitor's calibration loaded\n"
           "Exec=" +
           quotedProgram(program) +
           " keep\n"
           "NoDisplay=true\n"
           "X-systemd-skip=true\n"
           "X-GNOME-HiddenUnderSystemd=true\n";
}

} // namespace rampolo
