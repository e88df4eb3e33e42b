#include "ProcessCore/Providers/PropertyListGuard.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::PropertyListGuard {
namespace {

constexpr std::string_view binaryMagic = "bplist00";

// ---- The binary form: a header, objects, a table of their offsets and a trailer of 32 bytes.

constexpr size_t trailerSize = 32;

uint64_t bigEndian(const unsigned char* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

struct BinaryList {
    const unsigned char* bytes;
    size_t offsetSize;    // bytes of an entry of the offset table
    size_t referenceSize; // bytes of a reference to an object
    uint64_t objectCount;
    uint64_t topObject;
    uint64_t offsetTable; // where the table starts; objects lie before it

    static std::optional<BinaryList> of(std::string_view data) {
        if (data.size() < binaryMagic.size() + trailerSize) return std::nullopt;
        auto bytes = reinterpret_cast<const unsigned char*>(data.data());
        const unsigned char* trailer = bytes + data.size() - trailerSize;
        BinaryList list{bytes,
                        trailer[6],
                        trailer[7],
                        bigEndian(trailer + 8, 8),
                        bigEndian(trailer + 16, 8),
                        bigEndian(trailer + 24, 8)};
        const uint64_t end = data.size() - trailerSize;
        if (list.offsetSize < 1 || list.offsetSize > 8 || list.referenceSize < 1 || list.referenceSize > 8)
            return std::nullopt;
        if (list.objectCount == 0 || list.topObject >= list.objectCount) return std::nullopt;
        if (list.offsetTable < binaryMagic.size() || list.offsetTable > end) return std::nullopt;
        if (list.objectCount > (end - list.offsetTable) / list.offsetSize) return std::nullopt;
        return list;
    }

    enum class Kind { leaf, array, dictionary };

    struct Object {
        Kind kind;
        uint64_t length;  // bytes of a leaf's content; references of a container
        uint64_t content; // where they start
    };

    // The object's marker and extent, every byte of it inside the objects' area.
    std::optional<Object> object(uint64_t index) const {
        if (index >= objectCount) return std::nullopt;
        uint64_t at = bigEndian(bytes + offsetTable + index * offsetSize, offsetSize);
        if (at < binaryMagic.size() || at >= offsetTable) return std::nullopt;
        const unsigned kind = bytes[at] >> 4;
        const unsigned info = bytes[at] & 0xf;
        uint64_t position = at + 1;
        uint64_t units = 0;
        uint64_t unitSize = 1;
        Kind shape = Kind::leaf;
        switch (kind) {
        case 0x0: // null, false, true, fill
            if (info != 0x0 && info != 0x8 && info != 0x9 && info != 0xf) return std::nullopt;
            break;
        case 0x1: // integer
        case 0x2: // real
            if (info > 4) return std::nullopt;
            units = uint64_t{1} << info;
            break;
        case 0x3: // date
            if (info != 3) return std::nullopt;
            units = 8;
            break;
        case 0x8: // uid
            units = info + 1;
            break;
        case 0x4:   // data
        case 0x5:   // ASCII string
        case 0x6:   // UTF-16 string
        case 0xa:   // array
        case 0xc:   // set, taken as an array
        case 0xd: { // dictionary: the keys' references, then the values'
            units = info;
            if (info == 0xf) {
                // The count follows as an integer object of 1, 2, 4 or 8 bytes.
                if (position >= offsetTable) return std::nullopt;
                const unsigned marker = bytes[position];
                if (marker >> 4 != 0x1 || (marker & 0xf) > 3) return std::nullopt;
                const uint64_t size = uint64_t{1} << (marker & 0xf);
                if (size > offsetTable - position - 1) return std::nullopt;
                units = bigEndian(bytes + position + 1, size);
                position += 1 + size;
            }
            if (kind == 0x6) unitSize = 2;
            if (kind == 0xa || kind == 0xc) {
                shape = Kind::array;
                unitSize = referenceSize;
            }
            if (kind == 0xd) {
                shape = Kind::dictionary;
                unitSize = 2 * referenceSize;
            }
            break;
        }
        default: return std::nullopt;
        }
        if (units > (offsetTable - position) / unitSize) return std::nullopt;
        const uint64_t length = shape == Kind::leaf ? units * unitSize : shape == Kind::array ? units : 2 * units;
        return Object{shape, length, position};
    }

    uint64_t reference(uint64_t at) const { return bigEndian(bytes + at, referenceSize); }
};

// Walks the tree that libplist would build, each shared object as often as it is referred to, with
// a stack of its own; the limits end the walk early, so its time is bounded whatever the bytes are.
Verdict checkBinary(std::string_view data) {
    std::optional<BinaryList> list = BinaryList::of(data);
    if (!list) return Verdict::unmeasured;
    struct Pending {
        uint64_t index;
        size_t containersAbove;
    };
    std::vector<Pending> pending{{list->topObject, 0}};
    size_t objects = 1;
    uint64_t contentBytes = 0;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        std::optional<BinaryList::Object> object = list->object(next.index);
        if (!object) return Verdict::unmeasured;
        if (object->kind == BinaryList::Kind::leaf) {
            contentBytes += object->length;
            if (contentBytes > maximumContentBytes) return Verdict::tooLarge;
            continue;
        }
        // A container inside itself is found here too: its copies nest without end.
        if (next.containersAbove + 1 > maximumDepth) return Verdict::tooDeep;
        if (object->length > maximumObjects - objects) return Verdict::tooLarge;
        objects += object->length;
        for (uint64_t i = 0; i < object->length; ++i)
            pending.push_back({list->reference(object->content + i * list->referenceSize), next.containersAbove + 1});
    }
    return Verdict::acceptable;
}

// ---- The XML form.

bool startsAt(std::string_view text, size_t at, std::string_view word) {
    return at <= text.size() && text.size() - at >= word.size() && text.compare(at, word.size(), word) == 0;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// After `at`, white space and then `word`; where it ends, or npos.
size_t afterBlanksAnd(std::string_view text, size_t at, std::string_view word) {
    while (at < text.size() && isBlank(text[at])) ++at;
    return startsAt(text, at, word) ? at + word.size() : std::string_view::npos;
}

// "dict" or "array" at `at` in any case, followed by anything: rather too many openings than too few.
bool mayNameContainer(std::string_view text, size_t at) {
    auto caseless = [&](std::string_view word) {
        if (at > text.size() || text.size() - at < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if ((text[at + i] | 0x20) != word[i]) return false;
        return true;
    };
    return caseless("dict") || caseless("array");
}

// Exactly "dict" or "array" at `at`, then white space and `end`.
bool namesContainerUntil(std::string_view text, size_t at, std::string_view end) {
    for (std::string_view word : {std::string_view("dict"), std::string_view("array")})
        if (startsAt(text, at, word) && afterBlanksAnd(text, at + word.size(), end) != std::string_view::npos)
            return true;
    return false;
}

// The parser's markup, as far as this measure follows it: tags, comments, character data,
// processing instructions and the document type. Double quotes hide ">" in tags, instructions and the
// document type; single quotes hide nothing. Everywhere, any "<dict" or "<array" opens a container
// unless it is the empty form ("<dict/>", "<array />"), which closes at once; only a closing tag that
// stands in plain text closes one. So every part that this measure takes for markup is markup to the parser too, and
// whatever the parser reads as structure is counted at least once.
Verdict checkXml(std::string_view text) {
    enum class State { text, tag, comment, characterData, instruction, declaration };
    State state = State::text;
    bool quoted = false;
    size_t depth = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '<' && mayNameContainer(text, i + 1)) {
            // An empty container nests as deep as any, but closes at once.
            const bool empty = namesContainerUntil(text, i + 1, "/>");
            if (depth + 1 > maximumDepth) return Verdict::tooDeep;
            if (!empty) ++depth;
        }
        switch (state) {
        case State::text:
            if (c != '<') {
                ++i;
            } else if (startsAt(text, i, "<!--")) {
                state = State::comment;
                i += 4;
            } else if (startsAt(text, i, "<![CDATA[")) {
                state = State::characterData;
                i += 9;
            } else if (startsAt(text, i, "<?")) {
                state = State::instruction;
                quoted = false;
                i += 2;
            } else if (startsAt(text, i, "<!")) {
                state = State::declaration;
                quoted = false;
                i += 2;
            } else {
                if (startsAt(text, i, "</") && namesContainerUntil(text, i + 2, ">") && depth > 0) --depth;
                state = State::tag;
                quoted = false;
                ++i;
            }
            break;
        case State::tag:
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == '<') {
                // The parser refuses it; where a tag would end then is not worth guessing.
                return Verdict::unmeasured;
            } else if (!quoted && c == '>') {
                state = State::text;
            }
            ++i;
            break;
        case State::comment:
            if (startsAt(text, i, "-->")) {
                state = State::text;
                i += 3;
            } else {
                ++i;
            }
            break;
        case State::characterData:
            if (startsAt(text, i, "]]>")) {
                state = State::text;
                i += 3;
            } else {
                ++i;
            }
            break;
        case State::instruction:
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && startsAt(text, i, "?>")) {
                state = State::text;
                ++i;
            }
            ++i;
            break;
        case State::declaration:
            // An internal subset ends elsewhere; no property list has one.
            if (c == '[') return Verdict::unmeasured;
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == '>') {
                state = State::text;
            }
            ++i;
            break;
        }
    }
    return Verdict::acceptable;
}

} // namespace

bool isBinary(std::string_view bytes) { return bytes.starts_with(binaryMagic); }

Verdict check(std::string_view bytes) { return isBinary(bytes) ? checkBinary(bytes) : checkXml(bytes); }

std::string describe(Verdict verdict) {
    switch (verdict) {
    case Verdict::acceptable: return "is acceptable";
    case Verdict::tooDeep: return "nests more than " + std::to_string(maximumDepth) + " containers";
    case Verdict::tooLarge:
        return "expands to more than " + std::to_string(maximumObjects) + " objects or " +
               std::to_string(maximumContentBytes) + " bytes";
    case Verdict::unmeasured: return "has a structure that cannot be measured";
    }
    return "is refused";
}

} // namespace ruvo::PropertyListGuard
