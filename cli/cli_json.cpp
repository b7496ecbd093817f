#include "cli_json.h"

#include "channels.h"

namespace rampolo {

namespace {

Json stringOrNull(std::string_view s) { return s.empty() ? Json(nullptr) : Json(s); }

// Red, green and blue of something, as one object.
template <typename PerChannel>
Json channelsJson(PerChannel perChannel)
{
    Json json = Json::object();
    for (const Channel c : kChannels)
        json[kChannelNames[c]] = perChannel(c);
    return json;
}

} // namespace

Json formJson(const VcgtForm& form)
{
    switch (form.type) {
    case VcgtForm::Type::CalFile:
        return {{"type", "cal"}, {"entries", form.entries}};
    case VcgtForm::Type::Table:
        return {
            {"type", "table"}, {"channels", form.channels}, {"entries", form.entries}, {"entrySize", form.entrySize}};
    case VcgtForm::Type::Formula:
        break;
    }
    Json json = {{"type", "formula"}};
    for (const Channel c : kChannels) {
        const VcgtForm::Formula& f = form.formula[c];
        json[kChannelNames[c]] = {{"gamma", f.gamma}, {"min", f.min}, {"max", f.max}};
    }
    return json;
}

Json videoCardFormJson(std::string_view output, int entries)
{
    return {{"type", "video card"}, {"output", output}, {"entries", entries}};
}

Json tableJson(std::string_view path, const VcgtTable& table, Json form)
{
    Json json = {{"path", stringOrNull(path)}, {"form", std::move(form)}};
    json["values"] = channelsJson([&](Channel c) {
        Json values = Json::array();
        for (int i = 0; i < VcgtTable::kEntries; ++i)
            values.push_back(table.value(c, i));
        return values;
    });
    // The gammas as the table shows them, to the hundredth; an entry without
    // one (the table's "---") is null.
    json["gamma"] = channelsJson([&](Channel c) {
        Json gammas = Json::array();
        for (int i = 0; i < VcgtTable::kEntries; ++i)
            gammas.push_back(table.hasGamma(c, i) ? Json(table.gammaHundredths(c, i) / 100.0) : Json(nullptr));
        return gammas;
    });
    json["midpoint"] = channelsJson([&](Channel c) {
        return table.hasGamma(c, VcgtTable::kMidpointIndex) ? Json(table.midpointText(c)) : Json(nullptr);
    });
    return json;
}

Json outputsJson(const std::vector<display::OutputStatus>& statuses)
{
    Json list = Json::array();
    for (const display::OutputStatus& s : statuses) {
        const display::Output& o = s.output;
        Json profile = nullptr;
        if (s.profile)
            profile = {{"path", stringOrNull(s.profile->path)},
                       {"description", stringOrNull(s.expected ? s.expected->description : std::string())},
                       {"source", s.profile->source},
                       {"screenLevel", s.profile->screenLevel}};
        list.push_back({{"output", o.name},
                        {"monitor", stringOrNull(o.monitorName)},
                        {"monitorId", o.monitorId},
                        {"sharing", o.sharing},
                        {"entries", o.rampSize},
                        {"holder", stringOrNull(display::rampHolderText(o.holder))},
                        {"verdict", s.verdictKey},
                        {"text", s.verdictText},
                        {"profile", std::move(profile)}});
    }
    return list;
}

Json differenceJson(std::string_view a, std::string_view b, int entries, const Comparison& c)
{
    return {{"a", a},
            {"b", b},
            {"entries", entries},
            {"verdict", differenceWord(c.verdict)},
            {"largestPercent", c.largestPercent},
            {"channels", channelsJson([&](Channel ch) {
                 const ChannelDifference& d = c.channels[ch];
                 return Json{{"largest", d.largest}, {"index", d.largestIndex}, {"rms", d.rms}};
             })}};
}

std::string jsonLine(const Json& json)
{
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace rampolo
