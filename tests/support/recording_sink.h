#pragma once

#include <string>
#include <vector>

#include "messages.h"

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
