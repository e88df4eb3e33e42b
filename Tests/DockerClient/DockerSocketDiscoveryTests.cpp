/*
 * Checks how DockerClient finds the engine's unix socket: the fixed default paths built from a
 * home folder, the ordered candidate list, the first candidate that really is a socket, and the
 * socket named by the current context. DiscoveryFolder lays out each scenario in a fresh temporary
 * folder: a home with Docker config and context files, socket files, plain files and symbolic
 * links, with the machine-wide path moved inside the folder so no case depends on the real system.
 * The table-driven tests write relative paths and a {root} marker, which each case turns into
 * absolute paths before calling the client and comparing.
 */
#include "DockerClient/DockerClient.h"

#include "DockerTestSupport.h"
#include "Support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ruvo {
namespace {

using testing::leaveSocketFile;
using testing::SocketFolder;
namespace fs = std::filesystem;

// Context names and the folders the docker command gives them.
const std::map<std::string, std::string> contextFolders = {
    {"colima", "f24fd3749c1368328e2b149bec149cb6795619f244c5b584e844961215dadd16"},
    {"default", "37a8eec1ce19687d132fe29051dca629d164e2c4958ba141d5f4133a33f0688f"},
    {"desktop-linux", "fe9c6bd7a66301f49ca9b6a70b217107cd1284598bfc254700c989b916da791e"},
};

// A home folder and a stand-in for the machine-wide socket, all under one temporary folder.
class DiscoveryFolder {
public:
    // Home exists from the start, so cases that create nothing still hand discovery a real folder.
    DiscoveryFolder() { fs::create_directories(home()); }

    std::string home() const { return folder_ / "home"; }
    std::string system() const { return folder_ / "system/docker.sock"; }
    std::string root() const { return folder_.path(); }
    // Keeps the client's own order but swaps entry 1, which FixedPlaces shows is
    // /var/run/docker.sock, for system(), so a case can place or omit that socket inside the
    // folder.
    std::vector<std::string> fixedPaths() const {
        auto paths = DockerClient::fixedSocketPaths(home());
        paths[1] = system();
        return paths;
    }

    // Replaces "{root}" so cases can name places before the folder exists.
    std::string expand(std::string text) const {
        for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root());
        return text;
    }

    void makeSocket(const std::string& path) const {
        // Parents are created first because cases name sockets several folders deep under home.
        fs::create_directories(fs::path(path).parent_path());
        // ASSERT_TRUE here returns only from this helper, so a socket that could not be made is
        // reported with its path and the case carries on.
        ASSERT_TRUE(leaveSocketFile(path)) << path;
    }

    void write(const std::string& path, const std::string& contents) const { testing::writeFile(path, contents); }

    void link(const std::string& path, const std::string& target) const {
        fs::create_directories(fs::path(path).parent_path());
        // The target need not exist, which is how the dangling-link case is built.
        fs::create_symlink(target, path);
    }

    void useContext(const std::string& name, const std::string& host) const {
        // The config names the current context; the second file then gives that context's
        // endpoint.
        write(home() + "/.docker/config.json", R"({"auths":{},"currentContext":")" + name + R"("})");
        auto folder = contextFolders.find(name);
        // Names missing from the table, such as "missing", are used as the folder name themselves;
        // the case built that way expects discovery to go on past the context.
        std::string digest = folder == contextFolders.end() ? name : folder->second;
        write(home() + "/.docker/contexts/meta/" + digest + "/meta.json",
              R"({"Name":")" + name + R"(","Endpoints":{"docker":{"Host":")" + host + R"(","SkipTLSVerify":false}}})");
    }

private:
    SocketFolder folder_;
};

// The five fixed places in the order discovery tries them, each under the given home except the
// machine-wide path.
TEST(DockerSocketDiscovery, FixedPlaces) {
    EXPECT_EQ(DockerClient::fixedSocketPaths("/home/u"),
              (std::vector<std::string>{"/home/u/.docker/run/docker.sock", "/var/run/docker.sock",
                                        "/home/u/.orbstack/run/docker.sock", "/home/u/.colima/default/docker.sock",
                                        "/home/u/.rd/docker.sock"}));
}

TEST(DockerSocketDiscovery, CandidatesInOrder) {
    DiscoveryFolder folder;
    folder.useContext("colima", "unix://" + folder.root() + "/colima.sock");
    auto candidates =
        DockerClient::socketCandidates(folder.home(), {{"DOCKER_HOST", "unix:///tmp/d.sock"}}, {"/one", "/two"});
    EXPECT_EQ(candidates, (std::vector<std::string>{"/tmp/d.sock", folder.root() + "/colima.sock", "/one", "/two"}));
}

TEST(DockerSocketDiscovery, FirstSocketAmongTheCandidates) {
    // Sockets, files and links are relative to the folder's root; expected is too, or empty when
    // nothing should be found.
    struct Case {
        const char* name;
        std::vector<std::string> sockets; // under {root}
        std::map<std::string, std::string> environment;
        std::optional<std::pair<std::string, std::string>> context; // name, host
        std::vector<std::string> files;
        std::vector<std::pair<std::string, std::string>> links; // link, target
        std::optional<std::string> expected;
    };
    // The five fixed places relative to root, matching what fixedPaths() hands the client.
    const std::string desktop = "home/.docker/run/docker.sock";
    const std::string system = "system/docker.sock";
    const std::string orbstack = "home/.orbstack/run/docker.sock";
    const std::string colima = "home/.colima/default/docker.sock";
    const std::string rancher = "home/.rd/docker.sock";
    // Cases where a socket exists yet is not expected show that a tcp or uppercase host, the
    // default context and a tcp context are each skipped, not merely missing.
    for (const Case& c : std::vector<Case>{
             {"DOCKER_HOST wins over the defaults",
              {"d.sock", desktop, system},
              {{"DOCKER_HOST", "unix://{root}/d.sock"}},
              {},
              {},
              {},
              "d.sock"},
             {"a TCP DOCKER_HOST is ignored",
              {"d.sock", desktop},
              {{"DOCKER_HOST", "tcp://127.0.0.1:2375"}},
              {},
              {},
              {},
              desktop},
             {"only the exact unix:// prefix counts",
              {desktop},
              {{"DOCKER_HOST", "UNIX://{root}/d.sock"}},
              {},
              {},
              {},
              desktop},
             {"a DOCKER_HOST without a socket falls through",
              {system},
              {{"DOCKER_HOST", "unix://{root}/gone.sock"}},
              {},
              {},
              {},
              system},
             {"the current context before the fixed places",
              {"ctx.sock", desktop},
              {},
              std::make_pair("colima", "unix://{root}/ctx.sock"),
              {},
              {},
              "ctx.sock"},
             {"DOCKER_HOST before the current context",
              {"ctx.sock", "d.sock"},
              {{"DOCKER_HOST", "unix://{root}/d.sock"}},
              std::make_pair("desktop-linux", "unix://{root}/ctx.sock"),
              {},
              {},
              "d.sock"},
             {"the default context is skipped",
              {"ctx.sock", orbstack},
              {},
              std::make_pair("default", "unix://{root}/ctx.sock"),
              {},
              {},
              orbstack},
             {"a context without metadata does not stop the search",
              {rancher},
              {},
              std::make_pair("missing", "unix://{root}/ctx.sock"),
              {},
              {},
              rancher},
             {"a TCP context is skipped",
              {"ctx.sock", colima},
              {},
              std::make_pair("colima", "tcp://{root}/ctx.sock"),
              {},
              {},
              colima},
             {"the system socket before OrbStack", {orbstack, system, rancher}, {}, {}, {}, {}, system},
             {"OrbStack before Colima", {rancher, colima, orbstack}, {}, {}, {}, {}, orbstack},
             {"Colima before Rancher Desktop", {rancher, colima}, {}, {}, {}, {}, colima},
             {"a regular file is passed over", {orbstack}, {}, {}, {desktop, system}, {}, orbstack},
             {"a link to a socket is accepted", {"real.sock"}, {}, {}, {}, {{desktop, "{root}/real.sock"}}, desktop},
             {"a dangling link is passed over", {colima}, {}, {}, {}, {{desktop, "{root}/gone.sock"}}, colima},
             {"a link to a file is passed over", {rancher}, {}, {}, {"plain"}, {{system, "{root}/plain"}}, rancher},
             {"nothing found",
              {},
              {{"DOCKER_HOST", "unix://{root}/gone.sock"}},
              {},
              {"home/.rd/docker.sock"},
              {},
              std::nullopt},
         }) {
        // A fresh folder per case, so no socket, file or context from an earlier case is found.
        DiscoveryFolder folder;
        for (const auto& socket : c.sockets) folder.makeSocket(folder.root() + "/" + socket);
        for (const auto& file : c.files) folder.write(folder.root() + "/" + file, "not a socket");
        // Only the target is expanded; the link itself is placed under root like the other
        // entries.
        for (const auto& [link, target] : c.links) folder.link(folder.root() + "/" + link, folder.expand(target));
        if (c.context) folder.useContext(c.context->first, folder.expand(c.context->second));
        DockerClient::Environment environment;
        // Environment values get {root} expanded, so DOCKER_HOST holds an absolute path into this
        // case's folder.
        for (const auto& [key, value] : c.environment) environment[key] = folder.expand(value);

        // The fixed paths given are the folder's, not the real machine's.
        std::optional<std::string> found =
            DockerClient::discoverSocket(folder.home(), environment, folder.fixedPaths());
        std::optional<std::string> expected;
        // Expected paths are relative, so they are made absolute the same way the sockets were;
        // for example desktop becomes root() + "/home/.docker/run/docker.sock".
        if (c.expected) expected = folder.root() + "/" + *c.expected;
        EXPECT_EQ(found, expected) << c.name;
    }
}

TEST(DockerSocketDiscovery, CurrentContext) {
    struct Case {
        const char* name;
        std::optional<std::string> config;
        std::optional<std::string> meta; // for the context "colima"
        std::optional<std::string> expected;
    };
    const std::string current = R"({"currentContext":"colima"})";
    for (const Case& c : std::vector<Case>{
             {"unix endpoint", current, R"({"Endpoints":{"docker":{"Host":"unix:///run/c.sock"}}})", "/run/c.sock"},
             {"no config", std::nullopt, std::nullopt, std::nullopt},
             {"config not JSON", "{currentContext", std::nullopt, std::nullopt},
             {"config a list", R"(["colima"])", std::nullopt, std::nullopt},
             {"no current context", R"({"auths":{}})", std::nullopt, std::nullopt},
             {"current context not text", R"({"currentContext":1})", std::nullopt, std::nullopt},
             {"no metadata", current, std::nullopt, std::nullopt},
             {"metadata not JSON", current, "{", std::nullopt},
             {"no endpoints", current, R"({"Name":"colima"})", std::nullopt},
             {"endpoints not an object", current, R"({"Endpoints":[]})", std::nullopt},
             {"no docker endpoint", current, R"({"Endpoints":{"kubernetes":{}}})", std::nullopt},
             {"host not text", current, R"({"Endpoints":{"docker":{"Host":5}}})", std::nullopt},
             {"ssh endpoint", current, R"({"Endpoints":{"docker":{"Host":"ssh://me@box"}}})", std::nullopt},
         }) {
        DiscoveryFolder folder;
        // Files are written only when a case gives them, so absent files are tested as well as
        // broken ones.
        if (c.config) folder.write(folder.home() + "/.docker/config.json", *c.config);
        // In every case here the metadata goes to the folder the table gives for the context that
        // the config names.
        if (c.meta)
            folder.write(folder.home() + "/.docker/contexts/meta/" + contextFolders.at("colima") + "/meta.json",
                         *c.meta);
        EXPECT_EQ(DockerClient::currentContextSocket(folder.home()), c.expected) << c.name;
    }
}

} // namespace
} // namespace ruvo
