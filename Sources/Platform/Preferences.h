#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace ruvo {

// The user's preferences: one JSON object in a file, written atomically. Reads see changes that
// other processes made to the file; observers in this process hear every set and removal.
class Preferences {
public:
    enum class Miss { missing, wrongKind };

    // $XDG_CONFIG_HOME/Ruvo/preferences.json, resolved on every call so tests can move it.
    static std::string defaultPath();
    // The preferences at the default path.
    static Preferences standard();

    explicit Preferences(std::string path);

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

private:
    nlohmann::json load() const;
    bool store(const nlohmann::json& document);
    void notify(const std::string& key);

    std::string path_;
};

} // namespace ruvo
