/*
 * Turns a monitor's EDID into the key its assignment is kept under and the words people see.
 * identifyMonitor handles one output and falls back to another id when there is no usable EDID.
 * separateTwins must run on the finished list, since shared ids show only once each output has
 * one.
 */
#include "monitor_identity.h"

#include <cstdio>
#include <map>

namespace rampolo::display {

namespace {

std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// '%' counts as not plain because it opens an escape: "A B" becomes "A%20B", while a literal
// "A%20B" becomes "A%2520B", so the two stay apart.
bool plain(char c) { return c > ' ' && c < 0x7F && c != '%'; }

// The name a person reads: the monitor's text with anything but printable
// ASCII shown as '?', as it is meant to be ASCII.
std::string readableName(const std::string& text)
{
    std::string name = text;
    for (char& c : name)
        if (c < ' ' || c >= 0x7F)
            c = '?';
    return name;
}

} // namespace

std::string monitorIdOf(const EdidIdentity& identity)
{
    std::string id =
        "edid:" + identity.manufacturer + hex(identity.productCode, 4) + "-" + hex(identity.serialNumber, 8);
    if (!identity.serialText.empty()) {
        id += '-';
        for (const char c : identity.serialText) {
            if (plain(c)) {
                id += c;
            } else {
                id += '%';
                // Without the cast a negative char would widen to a huge unsigned value, and byte
                // E9 would print as FFFFFFE9.
                id += hex(static_cast<unsigned char>(c), 2);
            }
        }
    }
    return id;
}

std::string outputMonitorId(const std::string& outputName) { return "output:" + outputName; }

void identifyMonitor(Output& output, std::span<const std::uint8_t> edid, const std::string& fallbackId)
{
    output.monitorName.clear();
    output.monitorProblem.clear();
    output.monitorSerial.clear();
    const ParsedEdid parsed = edid.empty() ? ParsedEdid{std::nullopt, "the monitor gives no EDID"} : parseEdid(edid);
    if (parsed.identity) {
        output.monitorName = readableName(parsed.identity->modelName);
        output.monitorId = monitorIdOf(*parsed.identity);
        output.monitorSerial = readableName(parsed.identity->serialText);
        if (output.monitorSerial.empty() && parsed.identity->serialNumber)
            output.monitorSerial = std::to_string(parsed.identity->serialNumber);
        return;
    }
    output.monitorId = fallbackId.empty() ? outputMonitorId(output.name) : fallbackId;
    output.monitorProblem = parsed.reason;
}

void separateTwins(std::vector<Output>& outputs)
{
    std::map<std::string, int> seen;
    // Counting ends before any id changes; in a single pass the first twin would still look unique
    // and keep the bare id.
    for (const Output& output : outputs)
        ++seen[output.monitorId];
    for (Output& output : outputs)
        if (seen[output.monitorId] > 1)
            output.monitorId += "@" + output.name;
}

} // namespace rampolo::display
