/*
 * Picks outputs out of a listing, moves ramps to and from the card, and words outputs for people.
 * Callers first choose from a listing with findOutput or chooseOutputs, which turn away
 * switched-off outputs, then pass the result to readOutputRamp or loadAndCheck. Both of these
 * refuse an output without a ramp before the card is asked. Failures are returned as false with a
 * reason meant to be shown.
 */
#include "output_access.h"

#include <algorithm>

#include "comparison.h"

namespace rampolo::display {

namespace {

// An output without a ramp of its own size. Where a back end knows who
// holds the output, a ramp it cannot size is its to explain (another
// program holds it), so the card is asked.
bool rampless(const Output& output) { return output.rampSize < 2 && output.holder == RampHolder::Unsaid; }

} // namespace

std::string connectedNames(const std::vector<Output>& outputs)
{
    std::string names;
    for (const Output& o : outputs)
        names += (names.empty() ? "" : ", ") + o.name + (o.switchedOff ? " (switched off)" : "");
    return names.empty() ? "none" : names;
}

bool findOutput(const std::vector<Output>& outputs, const std::string& name, Output& found, std::string& reason)
{
    for (const Output& o : outputs) {
        if (o.name != name)
            continue;
        // A switched-off output gets its own reason instead of being reported as not connected.
        // `found` is written only on success.
        if (o.switchedOff) {
            reason = "output " + name + " is connected but switched off: no CRTC drives it, so it has no ramp";
            return false;
        }
        found = o;
        return true;
    }
    reason = "no connected output named " + name + " (connected: " + connectedNames(outputs) + ")";
    return false;
}

bool chooseOutputs(const std::vector<Output>& outputs, const std::string& name, std::vector<Output>& chosen,
                   std::string& reason)
{
    // Cleared first, so a name that cannot be found leaves an empty list and not the caller's
    // earlier choice.
    chosen.clear();
    if (!name.empty()) {
        Output found;
        if (!findOutput(outputs, name, found, reason))
            return false;
        chosen.push_back(std::move(found));
        return true;
    }
    // Without a name, switched-off outputs are passed over silently; it fails only when nothing
    // remains. Naming such an output is an error instead.
    for (const Output& o : outputs)
        if (!o.switchedOff)
            chosen.push_back(o);
    if (chosen.empty())
        reason = outputs.empty() ? "no connected output" : "every connected output is switched off";
    return !chosen.empty();
}

bool readOutputRamp(VideoCard& card, const Output& output, VideoRamp& ramp, std::string& reason)
{
    if (rampless(output)) {
        reason = "output " + output.name + " has no gamma ramp (size " + std::to_string(output.rampSize) + ")";
        return false;
    }
    return card.readRamp(output, ramp, reason);
}

// A successful write is not taken as proof: the ramp is read back and compared. When that later
// step fails, the written ramp is not undone here, and `heldBits` is left unset.
bool loadAndCheck(VideoCard& card, const Output& output, const VideoRamp& ramp, std::string& reason, int* heldBits)
{
    if (rampless(output)) {
        reason = "it has no gamma ramp";
        return false;
    }
    if (!card.writeRamp(output, ramp, reason))
        return false;
    VideoRamp back;
    if (!card.readRamp(output, back, reason))
        return false;
    const Comparison c = compare(ramp, back);
    // Loaded is accepted beside Identical because a card may round the values it stores; any other
    // verdict counts as a refusal.
    if (c.verdict != Verdict::Identical && c.verdict != Verdict::Loaded) {
        reason = "the video card kept another ramp (" + verdictText(c) + ")";
        return false;
    }
    if (heldBits) {
        // A card that keeps b bits is off by less than 2^(16-b).
        int largest = 0;
        // The worst channel decides the precision reported for the whole ramp.
        for (const ChannelDifference& d : c.channels)
            largest = std::max(largest, d.largest);
        int bits = 16;
        // Lowers the precision until the step size exceeds the error, stopping at 8 bits. With a
        // largest difference of 100, 10 bits gives a step of 64, which is too small, and 9 bits
        // gives 128, so the answer is 9. A difference within kIdenticalUnits skips the loop and
        // stays at 16.
        while (largest > kIdenticalUnits && bits > 8 && (1 << (16 - bits)) <= largest)
            --bits;
        *heldBits = bits;
    }
    return true;
}

std::string readBackText(int heldBits)
{
    return heldBits >= 16 ? "read back identical"
                          : "read back within 1/255 (held to " + std::to_string(heldBits) + " bits)";
}

std::string outputLabel(const Output& o)
{
    std::string label = o.name;
    for (const std::string& other : o.sharing)
        label += "+" + other;
    return label;
}

std::string outputAndMonitor(const Output& output)
{
    std::string text = outputLabel(output);
    if (!output.monitorName.empty())
        text += " (" + output.monitorName + ")";
    return text;
}

std::string monitorWords(const Output& output)
{
    std::string words = output.monitorName;
    // The space before the parenthesis is needed only after a name, so a serial alone starts the
    // text.
    if (!output.monitorSerial.empty())
        words += (words.empty() ? "(serial " : " (serial ") + output.monitorSerial + ")";
    return words;
}

std::string outputAndMonitorSerial(const Output& output)
{
    // From here on there is a serial, so the parentheses are never empty: without a name the
    // result is like "DP-1 (serial 1001)".
    if (output.monitorSerial.empty())
        return outputAndMonitor(output);
    return outputLabel(output) + " (" + (output.monitorName.empty() ? "" : output.monitorName + ", ") + "serial " +
           output.monitorSerial + ")";
}

} // namespace rampolo::display
