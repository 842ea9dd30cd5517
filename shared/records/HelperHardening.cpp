/*
 * Turns systemd hardening settings for the helper's service into plain sentences. The settings
 * come either from a unit file's text (settingsOf, in the file's order) or from the output of a
 * property query (effectiveSettingsOf, in kEntries order, asked for with propertyNames). Both
 * produce "Key=value" strings that describe then explains one at a time. A single table pairs each
 * known key with a sentence for its set state and one for its undone state. Keys the table lacks
 * are dropped by both parsers and get no description.
 */
#include "HelperHardening.h"

#include "platform/io/TextFields.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <array>

namespace {

// A key shown, what it means set as the helper's unit sets it, and what it means switched off
// ("no", or nothing assigned), which systemd reports when a drop-in undoes it.
struct Entry
{
    // Matched exactly, case included, against keys taken from unit files and query output.
    std::string_view key;
    std::string_view on;
    std::string_view off;
};

// The order is the one systemd is asked in; a unit file's own settings keep the file's order.
constexpr std::array kEntries {
    Entry {"User", "The account it runs as", "Runs as root: no other account is set"},
    Entry {"CapabilityBoundingSet", "The only root privileges it keeps; every other one is dropped",
        "Keeps no root privilege at all"},
    Entry {"AmbientCapabilities", "Privileges handed on to the programs it starts",
        "No privilege is handed on to the programs it starts"},
    Entry {"NoNewPrivileges", "Neither it nor anything it starts can gain privileges",
        "Programs it starts may gain privileges (set-user-ID programs)"},
    Entry {"LimitCORE", "No core file is written, nor a crash handler run, when it or a program it starts crashes",
        "A core file may be written when it, or a program it starts, crashes"},
    Entry {"ProtectSystem", "The system's files are read-only to it", "The system's files are not protected from it"},
    Entry {"ProtectHome", "Home folders, and so your files, are hidden from it",
        "Home folders, and so your files, are open to it"},
    Entry {"ReadWritePaths", "The only place outside its log it may write",
        "No place is made writable beyond its own folders"},
    Entry {"LogsDirectory", "Its audit log folder (/var/log/quorvane)", "No log folder of its own"},
    Entry {"PrivateTmp", "Its own empty temporary folder", "Shares the system's temporary folder"},
    Entry {"PrivateDevices", "No access to hardware devices", "Hardware devices are not hidden from it"},
    Entry {"DevicePolicy", "Device access refused unless listed", "Device access is not limited to a list"},
    Entry {"PrivateMounts", "Mounts of its own, invisible to the system", "Shares the system's mounts"},
    Entry {"PrivateIPC", "Its own System V IPC objects and POSIX message queues: no other program's are in reach",
        "Shares the system's System V IPC objects and POSIX message queues"},
    Entry {"PrivateNetwork", "No network of any kind: it cannot reach another computer",
        "Not cut off from the network: only its other settings keep it from other computers"},
    Entry {"IPAddressDeny", "Every IP address refused", "No IP address is refused"},
    Entry {"RestrictAddressFamilies", "Only local (Unix) sockets", "Any kind of socket, network ones included"},
    Entry {"ProtectClock", "Cannot change the system clock", "May change the system clock"},
    Entry {"ProtectHostname", "Cannot change the host name", "May change the host name"},
    Entry {"ProtectKernelLogs", "Cannot read or write the kernel log", "May read and write the kernel log"},
    Entry {"ProtectKernelModules", "Cannot load kernel modules", "May load kernel modules"},
    Entry {"ProtectKernelTunables", "Kernel settings are read-only (but for the page-cache drop)",
        "Kernel settings are writable to it"},
    Entry {"ProtectControlGroups", "Control groups are read-only", "Control groups are writable to it"},
    Entry {"ProtectProc", "Processes it may not inspect stay hidden in /proc", "Sees every process in /proc"},
    Entry {"InaccessiblePaths", "Paths out of its reach altogether", "No path is put out of its reach"},
    Entry {"RestrictNamespaces", "Cannot create namespaces", "May create namespaces"},
    Entry {"RestrictRealtime", "Cannot take real-time scheduling", "May take real-time scheduling"},
    Entry {"RestrictSUIDSGID", "Cannot create set-user-ID or set-group-ID files",
        "May create set-user-ID or set-group-ID files"},
    Entry {"LockPersonality", "Cannot change its execution domain", "May change its execution domain"},
    Entry {"MemoryDenyWriteExecute", "Cannot make memory both writable and executable",
        "May make memory both writable and executable"},
    Entry {"UMask", "Files it creates are readable by root only", "Files it creates may be readable by others"},
    Entry {"SystemCallArchitectures", "Only system calls of this machine's own architecture",
        "System calls of any architecture"},
    Entry {"SystemCallFilter", "The system calls it may make", "Any system call"},
    Entry {"SystemCallErrorNumber", "A refused system call fails instead of ending the helper",
        "A refused system call ends the helper"},
};

std::string_view keyOf(std::string_view setting)
{
    // With no '=' the whole trimmed setting is taken as the key.
    return platform::asciiTrimmed(setting.substr(0, setting.find('=')));
}

std::string_view valueOf(std::string_view setting)
{
    const auto equals = setting.find('=');
    // A setting without '=' has an empty value, which most keys read as switched off.
    return equals == std::string_view::npos ? std::string_view {} : platform::asciiTrimmed(setting.substr(equals + 1));
}

const Entry* entryFor(std::string_view key)
{
    // A linear scan over the table; the first entry with an equal key wins.
    for (const Entry& e : kEntries) {
        if (e.key == key)
            return &e;
    }
    return nullptr;
}

// Nothing assigned, or a boolean switched off, as systemd writes and reads one.
bool isOff(std::string_view value)
{
    // Any other text, such as "yes", "strict" or a list, counts as on.
    return value.empty() || value == "no" || value == "false" || value == "off" || value == "0";
}

// The lines of the text with continuations (a line ending in a backslash) joined, as systemd does.
std::vector<std::string> logicalLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string pending;
    while (!text.empty()) {
        // Blank lines and lines opening with '#' or ';' are skipped only between settings; inside
        // a continuation they join the setting.
        std::string_view line = platform::asciiTrimmed(platform::textfields::takeLine(text));
        if (pending.empty() && (line.empty() || line.front() == '#' || line.front() == ';'))
            continue;
        if (!line.empty() && line.back() == '\\') {
            // The backslash is dropped and one space joins the parts: "A=1 \" followed by "  2"
            // becomes "A=1 2".
            pending.append(platform::asciiTrimmed(line.substr(0, line.size() - 1))).push_back(' ');
            continue;
        }
        pending.append(line);
        lines.push_back(std::move(pending));
        pending.clear();
    }
    // A continuation still open at the end of the text is kept as a setting, with its trailing
    // space.
    if (!pending.empty())
        lines.push_back(std::move(pending));
    return lines;
}

// The bounding set as a unit file ("CAP_KILL") or systemd ("cap_kill") writes it. The helper needs
// CAP_KILL and CAP_SYS_PTRACE; any other privilege it keeps is named, so a widened set shows.
std::string describeCapabilities(std::string_view value, std::string_view base)
{
    std::string text(base);
    std::vector<std::string> others;
    bool kill = false;
    bool ptrace = false;
    // Names are upper-cased before comparing, so "cap_kill" and "CAP_KILL" match alike.
    for (const std::string_view name : platform::textfields::split(value)) {
        const std::string capability = platform::asciiUpper(name);
        if (capability == "CAP_KILL")
            kill = true;
        else if (capability == "CAP_SYS_PTRACE")
            ptrace = true;
        else
            others.push_back(capability);
    }
    if (kill)
        text += "; CAP_KILL signals other users' processes";
    if (ptrace)
        text += "; CAP_SYS_PTRACE, kept by its process inspector alone, reads which program a process runs";
    if (!others.empty()) {
        text += "; it also keeps " + others.front();
        constexpr std::size_t kNamed = 3;
        // Names at most three of the extra privileges: with A, B, C, D and E the text reads "keeps
        // A, B, C and 2 more"; with A, B and C it reads "keeps A, B and C".
        for (std::size_t i = 1; i < std::min(others.size(), kNamed); ++i)
            text += (i + 1 == others.size() ? " and " : ", ") + others[i];
        if (others.size() > kNamed)
            text += " and " + std::to_string(others.size() - kNamed) + " more";
        text += ", which it does not need";
    }
    return text;
}

// The keys whose values say more than on or off.
std::optional<std::string> describeByValue(std::string_view key, std::string_view value)
{
    // Values other than those listed here, such as "no", fall through to the on/off reading in
    // describe.
    if (key == "ProtectSystem") {
        if (value == "strict")
            return "The whole file system is read-only to it, but its log and the paths listed to write";
        if (value == "full")
            return "/usr, /boot and /etc are read-only to it";
        if (value == "yes" || value == "true")
            return "/usr and /boot are read-only to it";
    }
    // A core limit of 1 turns core files off, and the crash handler a system may set (systemd-coredump,
    // apport), which the kernel runs for any other limit but 1; "0" turns off the file alone, and is no
    // switch here.
    if (key == "LimitCORE") {
        if (value == "0")
            return "No core file is written when it, or a program it starts, crashes; a crash handler the system "
                   "sets may still be run";
        // "1" reads as on; every other limit, such as "infinity", reads as off.
        return std::string(value == "1" ? entryFor(key)->on : entryFor(key)->off);
    }
    if (key == "ProtectHome" && value == "read-only")
        return "Home folders are read-only to it: it can read your files";
    if (key == "DevicePolicy" && value == "auto")
        return "Device access is not limited to a list";
    if (key == "ProtectProc" && value == "default")
        return "Sees every process in /proc, as any user does; only its process inspector may look inside them";
    // Any value but exactly "0077", an empty one included, is read as letting others read the
    // files; "0077" itself falls through and reads as on.
    if (key == "UMask" && value != "0077")
        return "Files it creates may be readable by others";
    // systemd's word, or its number, for "no error number: end the process".
    if (key == "SystemCallErrorNumber" && (value == "kill" || value == "2147483646"))
        return "A refused system call ends the helper";
    if (key == "IPAddressDeny") {
        // A unit file writes "any"; systemd reports it as both whole address ranges.
        const bool every = value == "any"
            || (value.find("0.0.0.0/0") != std::string_view::npos && value.find("::/0") != std::string_view::npos);
        // "any" or both whole ranges fall through and read as on; an empty value falls through and
        // reads as off; any other list is partial.
        if (!every && !value.empty())
            return "Only these IP addresses are refused";
    }
    // "AF_UNIX" and "none" fall through and read as on; a leading '~' makes the list one of
    // exclusions.
    if (key == "RestrictAddressFamilies" && !value.empty() && value != "AF_UNIX" && value != "none") {
        if (value.front() == '~')
            return "Every kind of socket but these, network ones included";
        return "Only these kinds of socket";
    }
    // "yes" and "true" fall through and read as on, and off values read as off; any other value,
    // such as a list of kinds, is partial.
    if (key == "RestrictNamespaces" && !isOff(value) && value != "yes" && value != "true")
        return "May create only these kinds of namespace";
    return std::nullopt;
}

} // namespace

namespace HelperHardening {

std::vector<std::string> settingsOf(std::string_view unitText)
{
    std::vector<std::string> out;
    bool inService = false;
    for (const std::string& line : logicalLines(unitText)) {
        // Lines never arrive empty, so front() is always valid. Any section header other than
        // exactly "[Service]" stops collection until the next "[Service]".
        if (line.front() == '[') {
            inService = line == "[Service]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inService || equals == std::string::npos)
            continue;
        const std::string_view key = platform::asciiTrimmed(std::string_view(line).substr(0, equals));
        // Only keys in the table are kept, re-joined as trimmed "key=value".
        if (entryFor(key))
            out.push_back(std::string(key) + "="
                + std::string(platform::asciiTrimmed(std::string_view(line).substr(equals + 1))));
    }
    return out;
}

std::vector<std::string> propertyNames()
{
    std::vector<std::string> names;
    for (const Entry& e : kEntries)
        names.emplace_back(e.key);
    // These three come back with the settings and are read by effectiveSettingsOf to tell whether
    // the unit is loaded and where its files are.
    names.insert(names.end(), {"LoadState", "FragmentPath", "DropInPaths"});
    return names;
}

std::optional<EffectiveSettings> effectiveSettingsOf(std::string_view showText)
{
    std::vector<std::pair<std::string, std::string>> values;
    while (!showText.empty()) {
        const std::string_view line = platform::textfields::takeLine(showText);
        const auto equals = line.find('=');
        // Keys are kept untrimmed, and lines that open with '=' are dropped.
        if (equals != std::string_view::npos && equals > 0)
            values.emplace_back(line.substr(0, equals), platform::asciiTrimmed(line.substr(equals + 1)));
    }
    const auto find = [&](std::string_view key) -> const std::string* {
        // The first line with a given key wins if the output repeats it.
        for (const auto& [k, v] : values) {
            if (k == key)
                return &v;
        }
        return nullptr;
    };
    const std::string* loadState = find("LoadState");
    // Output for a unit that is missing or not loaded gives nothing, rather than a list of
    // defaults.
    if (!loadState || *loadState != "loaded")
        return std::nullopt;
    EffectiveSettings out;
    for (const Entry& e : kEntries) {
        // Keys absent from the output are left out rather than described as off.
        if (const std::string* value = find(e.key))
            out.settings.push_back(std::string(e.key) + "=" + *value);
    }
    if (const std::string* fragment = find("FragmentPath"))
        out.fragmentPath = *fragment;
    if (const std::string* dropIns = find("DropInPaths")) {
        for (const std::string_view path : platform::textfields::split(*dropIns))
            out.dropInPaths.emplace_back(path);
    }
    return out;
}

std::optional<std::string> describe(std::string_view setting)
{
    const std::string_view key = keyOf(setting);
    const Entry* entry = entryFor(key);
    if (!entry)
        return std::nullopt;
    const std::string_view value = valueOf(setting);
    // Value-specific texts are tried first, so they override the on/off rule below.
    if (auto text = describeByValue(key, value))
        return text;
    // "CapabilityBoundingSet=" keeps nothing; every other empty or "no" value undoes the setting.
    if (key == "CapabilityBoundingSet")
        return value.empty() ? std::string(entry->off) : describeCapabilities(value, entry->on);
    // For these keys any non-empty value is the setting itself, so only an empty value reads as
    // off, even "no".
    if (key == "User" || key == "ReadWritePaths" || key == "LogsDirectory" || key == "SystemCallFilter"
        || key == "SystemCallArchitectures" || key == "AmbientCapabilities")
        return std::string(value.empty() ? entry->off : entry->on);
    // Example: "PrivateTmp=no" gives the off text, and "PrivateTmp=yes" gives the on text.
    return std::string(isOff(value) ? entry->off : entry->on);
}

} // namespace HelperHardening
