#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "messages.h"
#include "profile_loading.h"

namespace rampolo {

inline void PrintTo(LoadOutcome outcome, std::ostream* os)
{
    static const char* const names[] = {"Loaded", "OpenFailed", "NoTag", "ReadFailed"};
    *os << names[static_cast<int>(outcome)];
}

} // namespace rampolo

namespace rampolo::testing {

struct ShownMessage {
    MessageKind kind;
    std::string text;
    std::string caption;
};

class RecordingSink : public MessageSink {
public:
    void show(MessageKind kind, std::string_view text, std::string_view caption) override
    {
        shown.push_back({kind, std::string(text), std::string(caption)});
    }
    std::vector<ShownMessage> shown;
};

} // namespace rampolo::testing
