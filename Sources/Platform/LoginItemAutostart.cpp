/*
 * Keeps the freedesktop autostart entry for one program. filePath builds the path from configHome
 * on every call. status reads that file and counts it as enabled unless nothing could be read or
 * its [Desktop Entry] group says Hidden=true. registerItem makes the folder and writes entryText
 * atomically, and unregisterItem deletes the file. entryText builds the Exec line through
 * execArgument.
 */
#include "Platform/LoginItemAutostart.h"

#include "Base/FileIO.h"
#include "Platform/Paths.h"

#include <filesystem>
#include <sstream>
#include <system_error>

namespace ruvo {
namespace {

namespace fs = std::filesystem;

// Strips spaces, tabs and carriage returns at both ends, so " Hidden = true\r" becomes "Hidden =
// true". A line of nothing but those characters becomes empty.
std::string trimmed(std::string text) {
    auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Whether the file's main group says `Hidden=true`.
bool saysHidden(const std::string& contents) {
    std::istringstream lines(contents);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Every group header switches the state, so only keys between "[Desktop Entry]" and
            // the next header count; Hidden=true in another group is ignored.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Key and value are trimmed apart, so "Hidden = true" matches. The value is compared
        // exactly, so "True" does not.
        if (trimmed(line.substr(0, equals)) == "Hidden" && trimmed(line.substr(equals + 1)) == "true") return true;
    }
    return false;
}

} // namespace

LoginItemAutostart::LoginItemAutostart(std::string program, std::function<std::string()> configHome)
    : program_(std::move(program)), configHome_(std::move(configHome)) {
    if (!configHome_) configHome_ = [] { return Paths::configHome(); };
}

std::string LoginItemAutostart::filePath() const { return configHome_() + "/autostart/ruvo.desktop"; }

LoginItem::Status LoginItemAutostart::status() const {
    auto contents = readWholeFile(filePath());
    // When nothing could be read, a missing file included, the item counts as not registered.
    if (!contents || saysHidden(*contents)) return Status::notRegistered;
    return Status::enabled;
}

std::expected<void, std::error_code> LoginItemAutostart::registerItem() {
    std::error_code error;
    fs::path folder = fs::path(filePath()).parent_path();
    fs::create_directories(folder, error);
    // This catches a path that exists but is not a folder. When is_directory itself fails, its
    // error is kept instead.
    if (!error && !fs::is_directory(folder, error) && !error) error = std::make_error_code(std::errc::not_a_directory);
    if (error) return std::unexpected(error);
    auto written = writeFileAtomically(filePath(), entryText(program_), mode_t(0644));
    // The write's failure is an errno value, so it is wrapped in the generic category.
    if (!written) return std::unexpected(std::error_code(written.error(), std::generic_category()));
    return {};
}

std::expected<void, std::error_code> LoginItemAutostart::unregisterItem() {
    std::error_code error;
    // Removing a file that is already gone reports no error, so unregistering twice succeeds.
    fs::remove(filePath(), error);
    if (error) return std::unexpected(error);
    return {};
}

std::string LoginItemAutostart::execArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        // For example, /x/a$b%c first becomes "/x/a\$b%%c", inside the quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The string value's own escapes come on top of the quoting.
    std::string value;
    // The second pass doubles each backslash, so that example ends as "/x/a\\$b%%c". Newlines,
    // tabs and carriage returns become their two-character escapes.
    for (char c : quoted) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c;
        }
    }
    return value;
}

std::string LoginItemAutostart::entryText(const std::string& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Ruvo\n"
           "Exec=" +
           execArgument(program) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

} // namespace ruvo
