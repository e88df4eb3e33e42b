#pragma once

#include "Base/Date.h"
#include "Base/StrictJson.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace ruvo {

// Why a store document could not be read. One failure stands for the whole document.
class StoreDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict readers of the store document's fields; every failure is a StoreDecodingError.
using StoreFields = StrictJson<StoreDecodingError>;

// The date form of the store document.
namespace StoreJson {

inline constexpr DateCoding dateCoding = DateCoding::secondsSinceReferenceDate;

Date date(const nlohmann::json& value, const char* key);
nlohmann::json encode(Date date);

} // namespace StoreJson

} // namespace ruvo
