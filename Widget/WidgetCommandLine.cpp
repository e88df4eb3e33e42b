/*
 * Turns the widget program's arguments into one of three outcomes: a help request, a refusal with
 * a message, or a family and instance name to run with. parse walks the arguments once and fills
 * the family and instance slots from either the "--option value" or the "--option=value" form. It
 * stops at the first help flag or the first error, then checks the family against WidgetFamilies
 * and the instance name with isValidInstanceName. Each refusal is built by refused, and outside
 * text is quoted through shown.
 */
#include "Widget/WidgetCommandLine.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace ruvo {
namespace {

// Longest instance name accepted; the refusal message in parse states the same 64.
constexpr size_t maximumInstanceLength = 64;

// Outside text as a message shows it: short and printable.
std::string shown(std::string_view text) {
    std::string out;
    // At most 40 bytes are shown; bytes below 0x20 and DEL become '?', and all other bytes pass
    // through unchanged.
    for (char c : text.substr(0, 40)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    // Example: a 50-byte argument shows as its first 40 bytes followed by "...".
    if (text.size() > 40) out += "...";
    return out;
}

// Only action and message are set; family and instance keep their defaults (medium, empty), so
// callers must look at action first.
WidgetCommandLine refused(std::string message) {
    WidgetCommandLine line;
    line.action = WidgetCommandLine::Action::refuse;
    line.message = std::move(message);
    return line;
}

} // namespace

bool WidgetCommandLine::isValidInstanceName(std::string_view name) {
    // The ranges are ASCII only, so any other byte fails the check; an empty name is refused too.
    return !name.empty() && name.size() <= maximumInstanceLength && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

WidgetCommandLine WidgetCommandLine::parse(const std::vector<std::string>& arguments) {
    std::optional<std::string> family;
    std::optional<std::string> instance;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // Help returns at once, but an error in an earlier argument has already returned a refusal
        // by then.
        if (argument == "--help" || argument == "-h") {
            WidgetCommandLine help;
            help.action = Action::help;
            return help;
        }
        std::optional<std::string>* target = nullptr;
        std::string_view option;
        // An argument matches an option when it equals the option exactly, or when it is the
        // option followed by '='; "--familyx" matches neither and is refused as unknown.
        for (auto [name, slot] : {std::pair{std::string_view("--family"), &family}, {"--instance", &instance}}) {
            if (argument == name ||
                (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=')) {
                target = slot;
                option = name;
            }
        }
        if (!target) return refused("unknown argument \"" + shown(argument) + "\"; see --help");
        // A second occurrence is refused even when it repeats the same value.
        if (*target) return refused(std::string(option) + " is given twice");
        // Longer than the option means the "=value" form, and the value is everything after '=';
        // "--family=" sets an empty family, which fromRawValue then rejects. Otherwise the next
        // argument is taken whole, even one starting with "--", so "--family --help" asks for the
        // family "--help".
        if (argument.size() > option.size()) {
            *target = std::string(argument.substr(option.size() + 1));
        } else if (i + 1 < arguments.size()) {
            *target = arguments[++i];
        } else {
            return refused(std::string(option) + " needs a value");
        }
    }
    // Only the family is required; the instance can be left out.
    if (!family) return refused("--family is required (small, medium, large or extraLarge)");
    auto parsed = WidgetFamilies::fromRawValue(*family);
    if (!parsed)
        return refused("unknown family \"" + shown(*family) +
                       "\"; the families are small, medium, large and extraLarge");
    WidgetCommandLine line;
    line.family = *parsed;
    // Without --instance, the family's raw name becomes the instance: "--family large" gives the
    // instance "large".
    line.instance = instance ? *instance : std::string(WidgetFamilies::rawValue(*parsed));
    // Default names are plain letters and always pass, so this check matters only for a name given
    // on the command line.
    if (!isValidInstanceName(line.instance))
        return refused("the instance name \"" + shown(line.instance) +
                       "\" may hold only letters, digits, \"-\" and \"_\" (at most 64)");
    return line;
}

std::string WidgetCommandLine::helpText() {
    return "Ruvo\n"
           "O que está rodando na sua máquina, com iniciar e parar.\n"
           "\n"
           "Usage: ruvo-widget --family FAMILY [--instance NAME]\n"
           "\n"
           "Families:\n"
           "  small        170 x 170\n"
           "  medium       364 x 170\n"
           "  large        364 x 382\n"
           "  extraLarge   768 x 382\n"
           "\n"
           "--instance NAME  names this widget's place and sort order, kept in\n"
           "                 $XDG_CONFIG_HOME/Ruvo/widgets/NAME.json; letters, digits, \"-\" and \"_\".\n"
           "                 Without it, the family's name (so one widget per family shares it).\n"
           "--help           shows this text.\n";
}

} // namespace ruvo
