// The Windows back end: GDI's device gamma ramps per monitor.
#include "windows_gdi.h"

#include <algorithm>
#include <vector>
#include <windows.h>

#include "monitor_identity.h"
#include "windows_text.h"

namespace rampolo::display {

namespace {

// The EDID Windows keeps for the monitor whose device interface is
// `interfaceName` ("\\?\DISPLAY#DEL40F4#5&2b3a&0&UID4352#{e6f07b5f-...}"): the
// value EDID of the registry key Enum\DISPLAY\DEL40F4\5&2b3a&0&UID4352\Device
// Parameters. Empty when there is none.
std::vector<std::uint8_t> registryEdid(const std::wstring& interfaceName)
{
    // An EDID comes in 128-byte blocks, one base and at most 255 extensions, which makes 32768
    // bytes. A larger registry value counts as no EDID, before any buffer is made for it.
    constexpr DWORD kMaxEdid = 256 * 128;
    const std::wstring prefix = L"\\\\?\\";
    // The last # stands before the class GUID. In the example above, the text between the
    // 4-character prefix and that # is DISPLAY#DEL40F4#5&2b3a&0&UID4352, whose # signs then become
    // backslashes to give the registry path. The test of classStart against the prefix's length
    // keeps the subtraction below from wrapping round.
    const std::size_t classStart = interfaceName.rfind(L'#');
    if (interfaceName.rfind(prefix, 0) != 0 || classStart == std::wstring::npos || classStart < prefix.size())
        return {};
    std::wstring instance = interfaceName.substr(prefix.size(), classStart - prefix.size());
    for (wchar_t& c : instance)
        if (c == L'#')
            c = L'\\';
    const std::wstring key = L"SYSTEM\\CurrentControlSet\\Enum\\" + instance + L"\\Device Parameters";
    // The value is asked for twice: with a null buffer to learn its size, then with a buffer of
    // that size.
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"EDID", RRF_RT_REG_BINARY, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0 || size > kMaxEdid)
        return {};
    std::vector<std::uint8_t> edid(size);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"EDID", RRF_RT_REG_BINARY, nullptr, edid.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    // The value can change between the two calls. One that grew makes the second call fail, which
    // gives no EDID; one that shrank leaves a smaller count in size, and the unused tail is cut
    // off here.
    edid.resize(std::min<DWORD>(size, static_cast<DWORD>(edid.size())));
    return edid;
}

// The monitor on an adapter's output: its EDID where Windows keeps one, else
// the monitor device's id and the name Windows gives it.
void identifyWindowsMonitor(Output& output, const wchar_t* adapterName)
{
    DISPLAY_DEVICEW monitor{};
    monitor.cb = sizeof monitor;
    // Only the adapter's first monitor, index 0, is looked at. The flag makes DeviceID the device
    // interface name, the form registryEdid takes apart; without it no EDID would be found.
    if (!EnumDisplayDevicesW(adapterName, 0, &monitor, EDD_GET_DEVICE_INTERFACE_NAME)) {
        identifyMonitor(output, {});
        return;
    }
    identifyMonitor(output, registryEdid(monitor.DeviceID), "device:" + utf8(monitor.DeviceID));
    if (output.monitorName.empty())
        output.monitorName = utf8(monitor.DeviceString);
}

// A monitor's device context, released in scope.
struct MonitorDc {
    HDC dc = nullptr;
    explicit MonitorDc(const std::wstring& device) : dc(CreateDCW(L"DISPLAY", device.c_str(), nullptr, nullptr)) {}
    ~MonitorDc()
    {
        if (dc)
            DeleteDC(dc);
    }
};

// Reading, writing and looking up the profile each open a device context of their own and release
// it before returning. They get the device's name from devices_, which outputs() clears and fills,
// so outputs() has to run before them.
class WindowsVideoCard : public VideoCard {
public:
    std::string description() const override { return "Windows (GDI device gamma ramps)"; }
    std::optional<std::string> loadRefusal() const override { return std::nullopt; }

    bool outputs(std::vector<Output>& result, std::string& reason) override
    {
        result.clear();
        devices_.clear();
        DISPLAY_DEVICEW device{};
        device.cb = sizeof device;
        for (DWORD k = 0; EnumDisplayDevicesW(nullptr, k, &device, 0); ++k) {
            if (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
                Output output;
                std::wstring name = device.DeviceName;
                // The shown name drops the device prefix: \\.\DISPLAY1 is listed as DISPLAY1.
                // CreateDCW is given the full form.
                output.name = utf8(name.rfind(L"\\\\.\\", 0) == 0 ? name.c_str() + 4 : name.c_str());
                output.id = k;
                output.rampSize = 256;
                identifyWindowsMonitor(output, device.DeviceName);
                devices_.push_back(name);
                result.push_back(std::move(output));
            }
            // Zeroed for the next index so that nothing of this adapter stays in it; cb has to be
            // set again, as the call requires the structure's size.
            device = DISPLAY_DEVICEW{};
            device.cb = sizeof device;
        }
        if (result.empty()) {
            reason = "Windows lists no monitor attached to the desktop";
            return false;
        }
        separateTwins(result);
        return true;
    }

    bool readRamp(const Output& output, VideoRamp& ramp, std::string& reason) override
    {
        MonitorDc dc(deviceOf(output));
        WORD values[3][256];
        // A context that could not be made stops the test before GDI is called, and values, which
        // starts uninitialised, is read only after the call has filled it.
        if (!dc.dc || !GetDeviceGammaRamp(dc.dc, values)) {
            reason = "Windows did not give the gamma ramp of " + output.name;
            return false;
        }
        // GDI's rows are red, green and blue in that order, so the values of Channel must index
        // them the same way, here and in writeRamp.
        for (const Channel c : kChannels)
            ramp.channels[c].assign(values[c], values[c] + 256);
        return true;
    }

    // Windows refuses some ramps without saying so; loadAndCheck reads back.
    bool writeRamp(const Output& output, const VideoRamp& ramp, std::string& reason) override
    {
        // GDI's table has a fixed size. A ramp of 1024 entries, say, is turned down rather than
        // resampled, and a shorter one would be read past its end by the copy below.
        if (!ramp.valid() || ramp.size() != 256) {
            reason = "Windows takes ramps of 256 entries";
            return false;
        }
        WORD values[3][256];
        for (const Channel c : kChannels)
            for (int i = 0; i < 256; ++i)
                values[c][i] = ramp.channels[c][static_cast<std::size_t>(i)];
        MonitorDc dc(deviceOf(output));
        if (!dc.dc || !SetDeviceGammaRamp(dc.dc, values)) {
            reason = "Windows refused the ramp for " + output.name;
            return false;
        }
        return true;
    }

    std::optional<AssignedProfile> assignedProfile(const Output& output) override
    {
        MonitorDc dc(deviceOf(output));
        wchar_t path[MAX_PATH + 1] = {};
        // The size passed is one character less than the zeroed buffer holds, so path still ends
        // in a null when the call fills all of it.
        DWORD size = MAX_PATH;
        if (!dc.dc || !GetICMProfileW(dc.dc, &size, path))
            return std::nullopt;
        AssignedProfile profile;
        profile.source = "Windows colour management";
        profile.path = utf8(path);
        return profile;
    }

private:
    std::wstring deviceOf(const Output& output) const
    {
        return output.id < devices_.size() ? devices_[static_cast<std::size_t>(output.id)] : std::wstring();
    }
    std::vector<std::wstring> devices_;
};

} // namespace

bool windowsServes() { return true; }

std::unique_ptr<VideoCard> openWindowsVideoCard(std::string&) { return std::make_unique<WindowsVideoCard>(); }

} // namespace rampolo::display
