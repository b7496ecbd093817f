#pragma once

#include <string_view>

namespace rampolo {

enum class MessageKind { Error, Warning, Information };

// Where the core sends what a user must be told; the desktop program shows a
// box, the command-line tool prints a line.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void show(MessageKind kind, std::string_view text, std::string_view caption) = 0;
};

// For callers that judge by the outcome alone.
class SilentSink : public MessageSink {
public:
    void show(MessageKind, std::string_view, std::string_view) override {}
};

} // namespace rampolo
