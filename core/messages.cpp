/*
 * Turns the core's outcome codes into the sentences a user reads. The first two functions pick a
 * text by enumerator and give an empty one for success; oneLine then shortens such a text and adds
 * the system's reason.
 */
#include "messages.h"

namespace rampolo {

std::string_view loadFailureText(LoadOutcome outcome)
{
    switch (outcome) {
    case LoadOutcome::Loaded:
        return {};
    case LoadOutcome::OpenFailed:
        return kOpenFailedText;
    case LoadOutcome::NoTag:
        return kNoTagText;
    case LoadOutcome::ReadFailed:
        return kReadFailedText;
    case LoadOutcome::CalibrationFailed:
        return kCalibrationFailedText;
    }
    // An outcome without a case above gets the empty text, the same as success.
    return {};
}

std::string writeFailureText(WriteError error, std::string_view subject)
{
    std::string text(subject);
    switch (error) {
    case WriteError::None:
        return {};
    case WriteError::CouldNotCreate:
        return text + " could not be exported, file open error.";
    case WriteError::CouldNotWrite:
        return text + " could not be exported, the file could not be written.";
    case WriteError::CouldNotReplace:
        return text + " could not be exported, the file could not be replaced.";
    }
    return {};
}

std::string oneLine(std::string_view text, std::string_view reason)
{
    // Without a line break find gives npos, and substr then keeps the whole text.
    std::string line(text.substr(0, text.find('\n')));
    if (!reason.empty())
        line.append(" (").append(reason).append(")");
    return line;
}

} // namespace rampolo
