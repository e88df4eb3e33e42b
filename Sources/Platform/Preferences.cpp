#include "Platform/Preferences.h"

#include "Base/FileIO.h"
#include "Platform/Paths.h"

namespace ruvo {
namespace {

constexpr int deepestNesting = 64;

struct ObserverTable {
    std::mutex mutex;
    int nextToken = 1;
    std::map<int, std::pair<std::string, Preferences::Observer>> observers; // token -> (path, observer)
    std::mutex writeMutex;
};

ObserverTable& table() {
    static ObserverTable shared;
    return shared;
}

} // namespace

std::string Preferences::defaultPath() { return Paths::configHome() + "/Ruvo/preferences.json"; }

Preferences Preferences::standard() { return Preferences(defaultPath()); }

Preferences::Preferences(std::string path) : path_(std::move(path)) {}

nlohmann::json Preferences::load() const {
    auto text = readWholeFile(path_);
    if (!text) return nlohmann::json::object();
    // Copying, comparing and writing a document recurse once per level: containers nested deeper
    // than any preference are left out on reading, so no file can exhaust the stack.
    auto shallow = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        bool opens =
            event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
        return !opens || depth < deepestNesting;
    };
    auto document = nlohmann::json::parse(*text, shallow, false);
    if (!document.is_object()) return nlohmann::json::object();
    return document;
}

bool Preferences::store(const nlohmann::json& document) {
    auto slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path_.substr(0, slash), 0700)) return false;
    return writeFileAtomically(path_, document.dump(2) + "\n", 0600).has_value();
}

std::optional<nlohmann::json> Preferences::value(const std::string& key) const {
    auto document = load();
    auto it = document.find(key);
    if (it == document.end()) return std::nullopt;
    return *it;
}

std::expected<double, Preferences::Miss> Preferences::number(const std::string& key) const {
    auto found = value(key);
    if (!found) return std::unexpected(Miss::missing);
    if (!found->is_number()) return std::unexpected(Miss::wrongKind);
    return found->get<double>();
}

std::expected<bool, Preferences::Miss> Preferences::boolean(const std::string& key) const {
    auto found = value(key);
    if (!found) return std::unexpected(Miss::missing);
    if (!found->is_boolean()) return std::unexpected(Miss::wrongKind);
    return found->get<bool>();
}

std::expected<std::string, Preferences::Miss> Preferences::string(const std::string& key) const {
    auto found = value(key);
    if (!found) return std::unexpected(Miss::missing);
    if (!found->is_string()) return std::unexpected(Miss::wrongKind);
    return found->get<std::string>();
}

bool Preferences::set(const std::string& key, const nlohmann::json& newValue) {
    bool written;
    {
        std::lock_guard lock(table().writeMutex);
        auto document = load();
        if (auto it = document.find(key); it != document.end() && *it == newValue) return true;
        document[key] = newValue;
        written = store(document);
    }
    if (written) notify(key);
    return written;
}

bool Preferences::remove(const std::string& key) {
    bool written;
    {
        std::lock_guard lock(table().writeMutex);
        auto document = load();
        if (!document.contains(key)) return true;
        document.erase(key);
        written = store(document);
    }
    if (written) notify(key);
    return written;
}

int Preferences::addObserver(Observer observer) {
    std::lock_guard lock(table().mutex);
    int token = table().nextToken++;
    table().observers.emplace(token, std::make_pair(path_, std::move(observer)));
    return token;
}

void Preferences::removeObserver(int token) {
    std::lock_guard lock(table().mutex);
    table().observers.erase(token);
}

void Preferences::notify(const std::string& key) {
    std::vector<Observer> targets;
    {
        std::lock_guard lock(table().mutex);
        for (const auto& [token, entry] : table().observers)
            if (entry.first == path_) targets.push_back(entry.second);
    }
    // Called outside the lock so an observer may read or write preferences.
    for (const auto& observer : targets) observer(key);
}

} // namespace ruvo
