// The argument block of a process, and /proc/<pid>/cmdline and environ, read from any bytes.

#include "Base/Utf8.h"
#include "FuzzSupport.h"
#include "ProcessCore/System/LibProc.h"
#include "ProcessCore/System/ProcArgs.h"

using namespace ruvo;

namespace {

// Every string decoded from arbitrary bytes must be valid UTF-8; a failure aborts, so the input is
// kept as a finding.
void requireUtf8(const std::string& text) { fuzz::require(Utf8::isValid(text), "decoded text is UTF-8"); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const char> bytes(reinterpret_cast<const char*>(data), size);

    // When the bytes parse as an argument block, the path, the arguments, and both parts of each
    // environment pair must be UTF-8, and no environment key may be empty.
    if (auto block = ProcArgs::parse(bytes)) {
        requireUtf8(block->executablePath);
        for (const auto& argument : block->arguments) requireUtf8(argument);
        for (const auto& [key, value] : block->environment) {
            requireUtf8(key);
            requireUtf8(value);
            fuzz::require(!key.empty(), "environment keys are not empty");
        }
    }

    for (const auto& argument : ProcArgs::argumentsFromCommandLine(bytes)) requireUtf8(argument);

    // The filtered read must be a subset of the unfiltered one: a key outside this set must never
    // appear in kept, and each kept key must have the same value in both reads.
    const ProcArgs::KeySet keep{"PATH", "PWD", "HOME", "NODE_ENV", "PORT", "CLAUDECODE"};
    auto kept = ProcArgs::environmentFrom(bytes, &keep);
    auto all = ProcArgs::environmentFrom(bytes);
    for (const auto& [key, value] : kept) {
        fuzz::require(keep.contains(key), "only kept keys are taken");
        auto found = all.find(key);
        fuzz::require(found != all.end() && found->second == value, "a kept key reads as without the filter");
    }

    // The C string read from the bytes must be UTF-8 too.
    requireUtf8(LibProc::cString(bytes));
    return 0;
}
