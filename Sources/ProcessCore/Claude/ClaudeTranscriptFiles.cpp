/*
 * Finds and reads the files a Claude session leaves on disk. entryNames lists a folder and feeds
 * both the listing of .jsonl logs, sorted newest first, and the scan of a transcript's subagents
 * folder. That scan keeps a .meta.json entry only while it is unfinished and its own .jsonl
 * changed recently. projectDirectoryName turns a working directory into a folder name by making
 * each character that is not an ASCII letter or digit a dash, and tail returns a file's last
 * bytes.
 */
#include "ProcessCore/Claude/ClaudeSessionScanner.h"

#include "Base/FileIO.h"
#include "ProcessCore/Claude/PathExtension.h"

#include <nlohmann/json.hpp>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace ruvo {
namespace {

bool isASCIIAlphanumeric(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

// Names come in readdir order, unsorted; a folder that cannot be opened gives an empty list, just
// like an empty folder.
std::vector<std::string> ClaudeSessionScanner::entryNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

std::string ClaudeSessionScanner::projectDirectoryName(std::string_view workingDirectory) {
    // Pure ASCII takes the byte-wise route, e.g. "/Users/a b" becomes "-Users-a-b"; a carriage
    // return goes the grapheme route because CR LF is one cluster and so one dash.
    bool plain = std::all_of(workingDirectory.begin(), workingDirectory.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; });
    std::string name;
    if (plain) {
        name.reserve(workingDirectory.size());
        for (char c : workingDirectory) name += isASCIIAlphanumeric(static_cast<unsigned char>(c)) ? c : '-';
        return name;
    }
    // One character is one grapheme cluster, so "é" written with a combining accent is one dash.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(workingDirectory.data(), static_cast<int32_t>(workingDirectory.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the name stays empty.
    if (U_FAILURE(status) || !characters) return name;
    characters->setText(text);
    int32_t start = characters->first();
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; start = end, end = characters->next()) {
        UChar32 c = text.char32At(start);
        // A cluster keeps its character only if it is a single UTF-16 unit that is an ASCII letter
        // or digit; a letter with a combining accent, or a character taking two units, becomes one
        // dash.
        bool keep = end - start == 1 && c < 0x80 && isASCIIAlphanumeric(static_cast<unsigned char>(c));
        name += keep ? static_cast<char>(c) : '-';
    }
    return name;
}

std::vector<ClaudeSessionScanner::LogFile> ClaudeSessionScanner::logFiles(const std::string& folder) {
    std::vector<LogFile> files;
    for (const std::string& name : entryNames(folder)) {
        // The length test rejects a name that is only ".jsonl".
        if (name.size() <= 6 || !name.ends_with(".jsonl")) continue;
        std::string path = folder + "/" + name;
        struct stat st {};
        // stat follows links, and an entry that vanished or cannot be read is skipped.
        if (stat(path.c_str(), &st) != 0) continue;
        files.push_back(LogFile{std::move(path), Date::fromTimespec(st.st_mtim), static_cast<int64_t>(st.st_size)});
    }
    // Stable, so files with equal times keep their readdir order.
    std::stable_sort(files.begin(), files.end(),
                     [](const LogFile& a, const LogFile& b) { return a.modified > b.modified; });
    return files;
}

std::string ClaudeSessionScanner::tail(const std::string& path, size_t bytes) {
    // A pipe named like a transcript must not hang the scan.
    auto opened = openRegularFile(path);
    if (!opened) return {};
    int fd = opened->get();
    off_t length = lseek(fd, 0, SEEK_END);
    if (length < 0) length = 0;
    // Starts `bytes` before the end, or at 0 for a shorter file; e.g. length 1000 and bytes 256
    // give start 744.
    off_t start = static_cast<uint64_t>(length) > bytes ? length - static_cast<off_t>(bytes) : 0;
    std::string data;
    if (length > start) {
        data.resize(static_cast<size_t>(length - start));
        size_t filled = 0;
        while (filled < data.size()) {
            ssize_t n = pread(fd, data.data() + filled, data.size() - filled, start + static_cast<off_t>(filled));
            // A read error or early end stops the loop, and the result is cut to the bytes
            // actually read.
            if (n <= 0) break;
            filled += static_cast<size_t>(n);
        }
        data.resize(filled);
    }
    return data;
}

std::vector<ClaudeSubagent> ClaudeSessionScanner::runningSubagents(const std::string& transcriptPath, Date now) {
    static constexpr std::string_view metaSuffix = ".meta.json";
    const std::string folder = deletingPathExtension(transcriptPath) + "/subagents";
    std::vector<std::string> names = entryNames(folder);
    // Filtered and sorted by name, so subagents come in a fixed order.
    std::erase_if(names, [](const std::string& name) { return !name.ends_with(metaSuffix); });
    std::sort(names.begin(), names.end());

    std::vector<ClaudeSubagent> agents;
    for (const std::string& name : names) {
        // "a1.meta.json" gives stem "a1", whose log is "a1.jsonl".
        std::string stem = name.substr(0, name.size() - metaSuffix.size());
        auto text = readWholeFile(folder + "/" + name);
        if (!text) continue;
        nlohmann::json meta = nlohmann::json::parse(*text, nullptr, false);
        if (meta.is_discarded() || !meta.is_object()) continue;
        // Only a boolean true marks a subagent finished; a missing or non-boolean value counts as
        // running.
        if (auto finished = meta.find("finished");
            finished != meta.end() && finished->is_boolean() && finished->get<bool>())
            continue;
        struct stat st {};
        if (stat((folder + "/" + stem + ".jsonl").c_str(), &st) != 0) continue;
        // A subagent without a log, or whose log has not changed within subagentActivityLimit, is
        // left out.
        if (now.since(Date::fromTimespec(st.st_mtim)) >= subagentActivityLimit) continue;
        auto description = meta.find("description");
        auto type = meta.find("agentType");
        // The description falls back to the stem, and the type is absent unless it is a string.
        agents.emplace_back(
            stem, description != meta.end() && description->is_string() ? description->get<std::string>() : stem,
            type != meta.end() && type->is_string() ? std::optional(type->get<std::string>()) : std::nullopt);
    }
    return agents;
}

} // namespace ruvo
