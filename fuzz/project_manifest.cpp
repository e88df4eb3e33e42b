// The project files found above a process's working directory: package.json, go.mod, Cargo.toml,
// pyproject.toml and the others, read as each kind.

#include "FuzzSupport.h"
#include "ProcessCore/Classification/ProjectLocator.h"

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::text(data, size);
    using Kind = ProjectManifest::Kind;
    for (Kind kind : {Kind::node, Kind::go, Kind::rust, Kind::python, Kind::ruby, Kind::compose}) {
        ProjectManifest manifest = ProjectLocator::parse(bytes, kind, "/home/ana/shop");
        fuzz::require(manifest.kind == kind && manifest.directory == "/home/ana/shop", "a manifest keeps its place");
        if (manifest.name) fuzz::require(!manifest.name->empty(), "a project name is not empty");
        (void)manifest.displayName();
    }
    return 0;
}
