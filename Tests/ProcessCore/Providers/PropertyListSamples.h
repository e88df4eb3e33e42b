#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruvo::testing {

// A binary property list written object by object: shared, cyclic or deeply nested objects that no
// library writes. Objects are numbered in the order they are added.
class BinaryListWriter {
public:
    size_t string(std::string_view ascii) { return add(counted(0x5, ascii.size()) + std::string(ascii), {}); }
    // The index the next object gets, for an object that refers to itself.
    size_t next() const { return objects_.size(); }
    size_t array(std::vector<size_t> elements) {
        std::string head = counted(0xa, elements.size());
        return add(std::move(head), std::move(elements));
    }
    size_t dictionary(const std::vector<std::pair<size_t, size_t>>& entries) {
        std::vector<size_t> references;
        for (const auto& entry : entries) references.push_back(entry.first);
        for (const auto& entry : entries) references.push_back(entry.second);
        return add(counted(0xd, entries.size()), std::move(references));
    }

    std::string finish(size_t top) const {
        const size_t referenceSize = bytesFor(objects_.empty() ? 0 : objects_.size() - 1);
        std::string out = "bplist00";
        std::vector<size_t> offsets;
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            out += object.head;
            for (size_t reference : object.references) out += bigEndian(reference, referenceSize);
        }
        const size_t table = out.size();
        const size_t offsetSize = bytesFor(table);
        for (size_t offset : offsets) out += bigEndian(offset, offsetSize);
        out += std::string(6, '\0');
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(referenceSize);
        out += bigEndian(objects_.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
        return out;
    }

private:
    struct Object {
        std::string head;
        std::vector<size_t> references;
    };

    size_t add(std::string head, std::vector<size_t> references) {
        objects_.push_back({std::move(head), std::move(references)});
        return objects_.size() - 1;
    }
    static size_t bytesFor(uint64_t value) {
        size_t bytes = 1;
        while (bytes < 8 && value >> (8 * bytes) != 0) ++bytes;
        return bytes;
    }
    static std::string bigEndian(uint64_t value, size_t bytes) {
        std::string out(bytes, '\0');
        for (size_t i = 0; i < bytes; ++i) out[bytes - 1 - i] = static_cast<char>(value >> (8 * i) & 0xff);
        return out;
    }
    // A marker with its count, a count of 15 or more as an integer object after it.
    static std::string counted(unsigned kind, uint64_t count) {
        if (count < 15) return std::string(1, static_cast<char>(kind << 4 | count));
        std::string out(1, static_cast<char>(kind << 4 | 0xf));
        const size_t bytes = count < 0x100 ? 1 : count < 0x10000 ? 2 : count < 0x100000000 ? 4 : 8;
        const char power = bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3;
        out += static_cast<char>(0x10 | power);
        return out + bigEndian(count, bytes);
    }

    std::vector<Object> objects_;
};

// A Homebrew service whose deepest branch holds `depth` containers (at least 2), the top dictionary
// and "ProgramArguments" included: the branch is arrays in arrays under the key "Nest".
inline std::string nestedServiceXml(size_t depth, const std::string& label = "homebrew.mxcl.deep",
                                    const std::string& program = "/bin/deep") {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>" + label +
        "</string><key>ProgramArguments</key><array><string>" + program + "</string></array><key>Nest</key>";
    xml.reserve(xml.size() + 15 * depth + 32);
    for (size_t i = 1; i < depth; ++i) xml += "<array>";
    for (size_t i = 1; i < depth; ++i) xml += "</array>";
    return xml + "</dict></plist>\n";
}

inline std::string nestedServiceBinary(size_t depth, const std::string& label = "homebrew.mxcl.deep",
                                       const std::string& program = "/bin/deep") {
    BinaryListWriter list;
    size_t nest = list.array({});
    for (size_t i = 2; i < depth; ++i) nest = list.array({nest});
    size_t arguments = list.array({list.string(program)});
    size_t top = list.dictionary({{list.string("Label"), list.string(label)},
                                  {list.string("ProgramArguments"), arguments},
                                  {list.string("Nest"), nest}});
    return list.finish(top);
}

} // namespace ruvo::testing
