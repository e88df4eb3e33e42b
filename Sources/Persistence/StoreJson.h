#pragma once

#include "Base/Date.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruvo {

// Why a store document could not be read. One failure stands for the whole document.
class StoreDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict readers and the date form shared by the records of the store document. Every reader
// throws StoreDecodingError; nlohmann's own conversions are avoided where they are lenient
// (a boolean read as a number).
struct StoreJson {
    StoreJson() = delete;

    static constexpr DateCoding dateCoding = DateCoding::secondsSinceReferenceDate;

    static const nlohmann::json& object(const nlohmann::json& json, const char* what);
    // Missing and null are both "not there".
    static const nlohmann::json* optional(const nlohmann::json& object, const char* key);
    static const nlohmann::json& required(const nlohmann::json& object, const char* key);

    static std::string string(const nlohmann::json& value, const char* key);
    static std::optional<std::string> optionalString(const nlohmann::json& object, const char* key);
    static std::vector<std::string> strings(const nlohmann::json& value, const char* key);
    static Date date(const nlohmann::json& value, const char* key);
    static bool boolean(const nlohmann::json& value, const char* key);
    static int64_t integer(const nlohmann::json& value, const char* key);

    static nlohmann::json encode(Date date);
};

} // namespace ruvo
