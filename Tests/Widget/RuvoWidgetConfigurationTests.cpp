/*
 * Checks how the widget's saved settings are read and written, and how its command line is parsed.
 * The file cases write a given text into a fresh temporary folder, load it, and expect unreadable
 * or partly wrong content to fall back to the category order and no place instead of failing. The
 * save tests point XDG_CONFIG_HOME at a temporary folder, then check the file's path, its private
 * mode, that nothing else is left beside it, and that a blocked folder makes save return false.
 * The command line cases parse argument lists and check the action, then either the family and
 * instance or a part of the refusal message.
 */
#include "Widget/RuvoWidgetConfiguration.h"
#include "Widget/WidgetCommandLine.h"

#include "Support/Files.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace ruvo {
namespace {

namespace fs = std::filesystem;
using Place = RuvoWidgetConfiguration::Place;

// One load case: the file's text, or nullptr to write no file, and the sort order and place that
// load should give.
struct FileCase {
    const char* name;
    const char* text; // nullptr: no file
    WidgetSortOrder order;
    std::optional<Place> place;
};

// Whatever cannot be read gives the category order and no place. A wrong sortOrder (different
// case, or a number) still keeps a valid place. The place needs both x and y as integers, so a
// missing y, 1.5, 1e12 and an integer too big each drop the whole place while a good order is
// kept.
const std::vector<FileCase> fileCases = {
    {"NoFileIsANewInstance", nullptr, WidgetSortOrder::category, std::nullopt},
    {"Complete", R"({"sortOrder": "recent", "x": 40, "y": -12})", WidgetSortOrder::recent, Place{40, -12}},
    {"OrderOnly", R"({"sortOrder": "recent"})", WidgetSortOrder::recent, std::nullopt},
    {"EmptyFile", "", WidgetSortOrder::category, std::nullopt},
    {"NotJson", "sortOrder=recent", WidgetSortOrder::category, std::nullopt},
    {"CutShort", R"({"sortOrder": "recent", "x": 4)", WidgetSortOrder::category, std::nullopt},
    {"NotAnObject", R"(["recent"])", WidgetSortOrder::category, std::nullopt},
    {"UnknownOrderKeepsThePlace", R"({"sortOrder": "Recent", "x": 1, "y": 2})", WidgetSortOrder::category, Place{1, 2}},
    {"OrderOfWrongType", R"({"sortOrder": 1})", WidgetSortOrder::category, std::nullopt},
    {"HalfAPlace", R"({"sortOrder": "recent", "x": 1})", WidgetSortOrder::recent, std::nullopt},
    {"FractionalPlace", R"({"x": 1.5, "y": 2})", WidgetSortOrder::category, std::nullopt},
    {"PlaceFarAway", R"({"x": 1e12, "y": 2})", WidgetSortOrder::category, std::nullopt},
    {"HugeInteger", R"({"x": 99999999999999999999999, "y": 2})", WidgetSortOrder::category, std::nullopt},
    {"InvalidUtf8", "{\"sortOrder\": \"rec\xff\"}", WidgetSortOrder::category, std::nullopt},
};

class RuvoWidgetConfigurationFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(RuvoWidgetConfigurationFileTest, ReadsWhatItCanAndDefaultsTheRest) {
    const FileCase& c = GetParam();
    testing::TemporaryFolder folder("ruvo-widget-configuration");
    // The widgets subfolder is part of the path; in the nullptr case nothing is written, so load
    // meets a missing file.
    std::string path = folder / "widgets/medium.json";
    if (c.text) testing::writeFile(path, c.text);
    RuvoWidgetConfiguration configuration = RuvoWidgetConfiguration::load(path);
    EXPECT_EQ(configuration.sortOrder, c.order);
    EXPECT_EQ(configuration.place, c.place);
}

// Test names come from the cases' names, which gtest requires to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RuvoWidgetConfigurationFileTest, ::testing::ValuesIn(fileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RuvoWidgetConfigurationTest, LivesInTheConfigurationFolderAndIsWrittenPrivatelyAndReadBack) {
    testing::TemporaryFolder folder("ruvo-widget-configuration");
    // ScopedEnvironment sets the variable for this test, so filePath resolves under the temporary
    // folder: instance desk-1 gives config/Ruvo/widgets/desk-1.json.
    testing::ScopedEnvironment environment("XDG_CONFIG_HOME", folder / "config");
    std::string path = RuvoWidgetConfiguration::filePath("desk-1");
    EXPECT_EQ(path, folder / "config/Ruvo/widgets/desk-1.json");

    // A negative x and a large y must come back unchanged through save and load.
    RuvoWidgetConfiguration configuration{WidgetSortOrder::recent, Place{-30, 700}};
    ASSERT_TRUE(configuration.save(path));
    EXPECT_EQ(RuvoWidgetConfiguration::load(path), configuration);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits: owner read and write, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder / "config/Ruvo/widgets")) ++entries;
    EXPECT_EQ(entries, 1);

    // Saving over the existing file without a place must load back with no place, so the old x and
    // y must not survive the second save.
    configuration.place.reset();
    ASSERT_TRUE(configuration.save(path));
    EXPECT_EQ(RuvoWidgetConfiguration::load(path), configuration);
}

TEST(RuvoWidgetConfigurationTest, AFolderThatCannotBeMadeIsAFailedSaveAndChangesNothing) {
    testing::TemporaryFolder folder("ruvo-widget-configuration");
    // A regular file where the Ruvo folder should be stops the folders from being made.
    testing::writeFile(folder / "config/Ruvo", "a file in the way");
    RuvoWidgetConfiguration configuration{WidgetSortOrder::recent, std::nullopt};
    EXPECT_FALSE(configuration.save(folder / "config/Ruvo/widgets/x.json"));
    // The failed save leaves what was already at that path untouched.
    EXPECT_EQ(testing::readFile(folder / "config/Ruvo"), "a file in the way");
}

// One parse case. family and instance are checked only when the action is run, messagePart only
// when it is refuse, so the other cases leave them at medium and empty.
struct LineCase {
    const char* name;
    std::vector<std::string> arguments;
    WidgetCommandLine::Action action;
    WidgetFamily family;
    const char* instance;
    const char* messagePart;
};

using A = WidgetCommandLine::Action;
using F = WidgetFamily;

// Without --instance the family name becomes the instance. Help wins even after other options. An
// instance may hold ASCII letters, digits, underscores and dashes, up to 64 characters, so a
// 65-character one is refused. The escape character in the family appears as ? in the message.
const std::vector<LineCase> lineCases = {
    {"Small", {"--family", "small"}, A::run, F::small, "small", ""},
    {"MediumWithInstance", {"--family", "medium", "--instance", "desk_2-b"}, A::run, F::medium, "desk_2-b", ""},
    {"InstanceFirst", {"--instance", "Left", "--family", "large"}, A::run, F::large, "Left", ""},
    {"EqualsForm", {"--family=extraLarge", "--instance=x"}, A::run, F::extraLarge, "x", ""},
    {"Help", {"--help"}, A::help, F::medium, "", ""},
    {"ShortHelpAfterOthers", {"--family", "small", "-h"}, A::help, F::medium, "", ""},
    {"NoFamily", {}, A::refuse, F::medium, "", "--family is required"},
    {"UnknownFamily", {"--family", "huge"}, A::refuse, F::medium, "", "unknown family \"huge\""},
    {"FamilyIsCaseSensitive", {"--family", "Small"}, A::refuse, F::medium, "", "unknown family"},
    {"FamilyWithoutValue", {"--family"}, A::refuse, F::medium, "", "--family needs a value"},
    {"FamilyTwice", {"--family", "small", "--family", "large"}, A::refuse, F::medium, "", "given twice"},
    {"UnknownOption", {"--family", "small", "--verbose"}, A::refuse, F::medium, "", "unknown argument \"--verbose\""},
    {"InstanceWithSlash", {"--family", "small", "--instance", "../x"}, A::refuse, F::medium, "", "letters, digits"},
    {"InstanceWithDot", {"--family", "small", "--instance", "a.json"}, A::refuse, F::medium, "", "letters, digits"},
    {"InstanceWithSpace", {"--family", "small", "--instance", "a b"}, A::refuse, F::medium, "", "letters, digits"},
    {"EmptyInstance", {"--family", "small", "--instance="}, A::refuse, F::medium, "", "letters, digits"},
    {"NonAsciiInstance", {"--family", "small", "--instance", "caf\xc3\xa9"}, A::refuse, F::medium, "", "letters"},
    {"LongInstance", {"--family", "small", "--instance", std::string(65, 'a')}, A::refuse, F::medium, "", "at most 64"},
    {"ControlCharactersAreNotEchoed", {"--family", "a\x1b[2Jb"}, A::refuse, F::medium, "", "\"a?[2Jb\""},
};

class WidgetCommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(WidgetCommandLineTest, Parses) {
    const LineCase& c = GetParam();
    WidgetCommandLine line = WidgetCommandLine::parse(c.arguments);
    EXPECT_EQ(line.action, c.action) << line.message;
    if (c.action == A::run) {
        EXPECT_EQ(line.family, c.family);
        EXPECT_EQ(line.instance, c.instance);
    }
    // Refusals are matched on a part of the message, so the wording around that part may change.
    if (c.action == A::refuse) {
        EXPECT_NE(line.message.find(c.messagePart), std::string::npos) << line.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WidgetCommandLineTest, ::testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WidgetCommandLineHelpTest, NamesTheWidgetItsDescriptionAndTheFourFamilies) {
    // The help must open with the name and one line of description, and list each family as its
    // own word indented by two spaces.
    std::string help = WidgetCommandLine::helpText();
    EXPECT_TRUE(help.starts_with("Ruvo\nO que está rodando na sua máquina, com iniciar e parar.\n"));
    for (const char* family : {"small", "medium", "large", "extraLarge"})
        EXPECT_NE(help.find(std::string("  ") + family + " "), std::string::npos) << family;
    EXPECT_NE(help.find("--instance NAME"), std::string::npos);
}

} // namespace
} // namespace ruvo
