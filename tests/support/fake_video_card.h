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
    std::vector<display::Output> list;
    std::map<std::string, VideoRamp> ramps;
    std::map<std::string, display::AssignedProfile> profiles;
    bool keepsOldRamp = false; // accepts a ramp and quietly keeps another
    std::optional<std::string> refusal;
    int writes = 0;

    void addOutput(const std::string& name, int size)
    {
        list.push_back({name, static_cast<std::uint32_t>(list.size() + 1), size, {}});
        ramps[name] = VideoRamp::identity(size);
    }

    std::string description() const override { return "fake card"; }
    std::optional<std::string> loadRefusal() const override { return refusal; }
    bool outputs(std::vector<display::Output>& out, std::string&) override
    {
        out = list;
        return true;
    }
    bool readRamp(const display::Output& o, VideoRamp& ramp, std::string&) override
    {
        ramp = ramps[o.name];
        return true;
    }
    bool writeRamp(const display::Output& o, const VideoRamp& ramp, std::string& reason) override
    {
        ++writes;
        if (ramp.size() != o.rampSize) {
            reason = "wrong size";
            return false;
        }
        if (!keepsOldRamp)
            ramps[o.name] = ramp;
        return true;
    }
    std::optional<display::AssignedProfile> assignedProfile(const display::Output& o) override
    {
        const auto it = profiles.find(o.name);
        if (it == profiles.end())
            return std::nullopt;
        return it->second;
    }

    std::unique_ptr<display::VideoCard> open() { return std::make_unique<View>(*this); }

private:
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
    };
};

} // namespace rampolo::testing
