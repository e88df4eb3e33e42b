#pragma once

#include "Base/Date.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ruvo {

// The user's preferences: one JSON object in a file, written atomically. Reads see changes that
// other processes made to the file; observers in this process hear every set and removal.
//
// The parsed file is kept, for every Preferences on the same path in this process, and read again
// only when its version (device, inode, size, modification time) changes. A file that cannot be read
// as a JSON object gives the defaults; before the first write replaces it, it is renamed beside
// itself ("preferences.json.unreadable-<date>"), and a log line says where.
class Preferences {
public:
    enum class Miss { missing, wrongKind };
    using Clock = Date (*)();

    // Real preferences hold a few kilobytes: short flags, a frame, a hot key and lists of section
    // and group ids of about 40 bytes each, so even ten thousand groups stay below half a MiB. A
    // larger file is no preferences file and is treated as unreadable, unread past this bound.
    static constexpr size_t maximumFileSize = size_t{4} << 20;

    // $XDG_CONFIG_HOME/Ruvo/preferences.json, resolved on every call so tests can move it.
    static std::string defaultPath();
    // The preferences at the default path.
    static Preferences standard();

    // `clock` dates the name an unreadable file is kept under.
    explicit Preferences(std::string path, Clock clock = &Date::now);

    const std::string& path() const { return path_; }

    std::optional<nlohmann::json> value(const std::string& key) const;
    std::expected<double, Miss> number(const std::string& key) const;
    std::expected<bool, Miss> boolean(const std::string& key) const;
    std::expected<std::string, Miss> string(const std::string& key) const;

    // False when the file could not be written.
    bool set(const std::string& key, const nlohmann::json& value);
    bool remove(const std::string& key);

    using Observer = std::function<void(const std::string& key)>;
    // Observers are shared by every Preferences on the same path in this process.
    int addObserver(Observer observer);
    void removeObserver(int token);

    // What the first write does about a file that cannot be read: moves it beside itself, or, when
    // it is no regular file or failed for the moment, leaves it and fails.
    enum class Unreadable { keptAside, refused };

private:
    struct Reading {
        std::shared_ptr<const nlohmann::json> document; // an object; null when the file cannot be read
        std::string problem;                            // why it cannot be read
        Unreadable remedy = Unreadable::keptAside;
    };

    Reading load() const;
    // Applies `change` to the document and writes it when `change` says it changed something.
    bool update(const std::string& key, const std::function<bool(nlohmann::json&)>& change);
    // Renames the unreadable file beside itself under a name no earlier one took.
    bool keepAside(const std::string& problem);
    // Logs, once for each version of the file, that a write was refused.
    void sayNotSaved(const std::string& problem);
    bool store(const nlohmann::json& document);
    void notify(const std::string& key);

    std::string path_;
    Clock clock_;
};

} // namespace ruvo
