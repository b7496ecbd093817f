#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "video_card.h"

namespace rampolo::testing {

// A video card of our own: outputs of any ramp size, ramps kept in memory,
// and the ways real cards fail. Handed out through `open()` as a view, so
// the test keeps the card while the code under test owns what it opened.
struct FakeVideoCard : display::VideoCard {
    // What the X11 back end says once its connection is broken.
    static constexpr const char* kServerGone = "the X server went away";

    std::vector<display::Output> list;
    std::map<std::string, VideoRamp> ramps;
    std::map<std::string, display::AssignedProfile> profiles;
    std::optional<std::string> refusal;              // loading refused, as a compositor that owns the ramps
    std::optional<std::string> listingRefused;       // the outputs cannot be listed, with this reason
    std::map<std::string, std::string> readRefused;  // output -> why its ramp cannot be read
    std::map<std::string, std::string> writeRefused; // output -> why a ramp cannot be set
    bool keepsOldRamp = false;                       // accepts a ramp and quietly keeps the one it had
    int keepsBits = 16;                              // keeps each value to this many bits, as Wine's GDI keeps 8
    // The server goes away after this many requests (listings, reads,
    // writes, profile look-ups); every later one fails as a broken
    // connection does.
    std::optional<int> goneAfter;
    // Stopped (kill -STOP): every request fails as one the server leaves
    // unanswered, and answering() says so.
    bool silent = false;
    // What publishProfiles was last given: output -> profile bytes.
    std::optional<std::map<std::string, std::vector<std::uint8_t>>> published;
    int requests = 0;
    int listings = 0;
    int writes = 0;

    void addOutput(const std::string& name, int size)
    {
        list.push_back({name, list.size() + 1, size, {}, false});
        ramps[name] = VideoRamp::identity(size);
    }
    // Connected, but no CRTC drives it: it has no ramp.
    void addSwitchedOff(const std::string& name) { list.push_back({name, 0, 0, {}, true}); }

    std::string description() const override { return "fake card"; }
    std::optional<std::string> loadRefusal() const override { return refusal; }
    bool outputs(std::vector<display::Output>& out, std::string& reason) override
    {
        ++listings;
        if (gone(reason))
            return false;
        if (listingRefused) {
            reason = *listingRefused;
            return false;
        }
        out = list;
        return true;
    }
    bool readRamp(const display::Output& o, VideoRamp& ramp, std::string& reason) override
    {
        if (gone(reason) || refused(readRefused, o, reason))
            return false;
        ramp = ramps[o.name];
        return true;
    }
    bool writeRamp(const display::Output& o, const VideoRamp& ramp, std::string& reason) override
    {
        ++writes;
        if (gone(reason) || refused(writeRefused, o, reason))
            return false;
        if (ramp.size() != o.rampSize) {
            reason = "wrong size";
            return false;
        }
        if (keepsOldRamp)
            return true;
        VideoRamp kept = ramp;
        const double step = 65535.0 / ((1 << keepsBits) - 1);
        for (auto& channel : kept.channels)
            for (std::uint16_t& v : channel)
                v = static_cast<std::uint16_t>(static_cast<int>(v / step + 0.5) * step + 0.5);
        ramps[o.name] = kept;
        return true;
    }
    std::optional<display::AssignedProfile> assignedProfile(const display::Output& o) override
    {
        std::string reason;
        const auto it = profiles.find(o.name);
        if (gone(reason) || it == profiles.end())
            return std::nullopt;
        return it->second;
    }

    bool answering() const override { return !silent; }
    bool publishProfiles(const std::vector<Publication>& kept, std::string& reason) override
    {
        if (gone(reason))
            return false;
        published.emplace();
        for (const Publication& p : kept)
            (*published)[p.output].assign(p.profile.begin(), p.profile.end());
        return true;
    }

    std::unique_ptr<display::VideoCard> open() { return std::make_unique<View>(*this); }

private:
    bool gone(std::string& reason)
    {
        if (silent) {
            reason = display::kX11NoAnswer;
            return true;
        }
        if (goneAfter && requests++ >= *goneAfter) {
            reason = kServerGone;
            return true;
        }
        return false;
    }
    static bool refused(const std::map<std::string, std::string>& refusals, const display::Output& o,
                        std::string& reason)
    {
        const auto it = refusals.find(o.name);
        if (it == refusals.end())
            return false;
        reason = it->second;
        return true;
    }

    struct View : display::VideoCard {
        explicit View(FakeVideoCard& c) : card(c) {}
        FakeVideoCard& card;
        std::string description() const override { return card.description(); }
        std::optional<std::string> loadRefusal() const override { return card.loadRefusal(); }
        bool outputs(std::vector<display::Output>& o, std::string& r) override { return card.outputs(o, r); }
        bool readRamp(const display::Output& o, VideoRamp& v, std::string& r) override
        {
            return card.readRamp(o, v, r);
        }
        bool writeRamp(const display::Output& o, const VideoRamp& v, std::string& r) override
        {
            return card.writeRamp(o, v, r);
        }
        std::optional<display::AssignedProfile> assignedProfile(const display::Output& o) override
        {
            return card.assignedProfile(o);
        }
        bool answering() const override { return card.answering(); }
        bool publishProfiles(const std::vector<Publication>& kept, std::string& r) override
        {
            return card.publishProfiles(kept, r);
        }
    };
};

} // namespace rampolo::testing
