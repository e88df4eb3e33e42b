#pragma once

#include "Base/Uuid.h"
#include "ProcessCore/Classification/FileReading.h"
#include "ProcessCore/Classification/ProjectManifest.h"
#include "ProcessCore/Model/ProcessCategory.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// What the user types into the add-item panel, and what follows from it while typing: whether the
// folder exists, its package manifest, ready-made script commands, the suggested name, folder
// suggestions and whether the form may be saved. One per run, kept by the panel. Main thread only.
class AddItemForm : public QObject {
    Q_OBJECT
public:
    // The group the new item joins.
    class GroupChoice {
    public:
        enum class Kind { none, existing, newGroup };
        static GroupChoice none() { return GroupChoice(Kind::none, {}); }
        static GroupChoice existing(Uuid id) { return GroupChoice(Kind::existing, id); }
        static GroupChoice newGroup() { return GroupChoice(Kind::newGroup, {}); }

        Kind kind() const { return kind_; }
        // The existing group's id; meaningless for the other kinds.
        const Uuid& id() const { return id_; }
        bool operator==(const GroupChoice&) const = default;

    private:
        GroupChoice(Kind kind, Uuid id) : kind_(kind), id_(id) {}
        Kind kind_;
        Uuid id_;
    };

    struct ScriptCommand {
        std::string script;
        std::string command;
        bool operator==(const ScriptCommand&) const = default;
    };

    static constexpr size_t scriptLimit = 6;
    static constexpr size_t suggestionLimit = 5;

    // `home` stands for "~"; `files` reads "package.json" (the disk when absent).
    explicit AddItemForm(std::string home, std::shared_ptr<const FileReading> files = nullptr,
                         QObject* parent = nullptr);

    const std::string& command() const { return command_; }
    const std::string& directory() const { return directory_; }
    const std::string& name() const { return name_; }
    const std::optional<ProcessCategory>& category() const { return category_; }
    const GroupChoice& group() const { return group_; }
    const std::string& newGroupName() const { return newGroupName_; }
    const std::string& home() const { return home_; }

    // Each setter tells `changed` only when the value really changes.
    void setCommand(std::string command);
    void setDirectory(std::string directory);
    void setName(std::string name);
    void setCategory(std::optional<ProcessCategory> category);
    void setGroup(GroupChoice group);
    void setNewGroupName(std::string name);

    // The folder text without spaces and tabs at its ends, a leading "~" or "~user" expanded.
    std::string expandedDirectory() const;
    bool directoryExists() const;
    // The package manifest of the expanded folder; the last folder's answer is kept, so reading it
    // again for the same folder does not touch the disk.
    std::optional<ProjectManifest> manifest();
    std::vector<ScriptCommand> scriptCommands();
    std::string suggestedName();
    std::string effectiveName();
    bool canSave() const;
    // At most five folders to offer under the folder field: recent ones first, then, for a text that
    // starts with "/" or "~", the matching subfolders of the typed parent.
    std::vector<std::string> directorySuggestions(const std::vector<std::string>& recent) const;
    // Empties the fields and the group choice; the manifest memo stays.
    void reset();

    // Spaces and tabs off both ends; line breaks stay.
    static std::string trimmed(std::string_view text);
    // "~" and "~/..." with `home`, "~user" and "~user/..." with that user's home; anything else as it is.
    static std::string expandTilde(const std::string& path, const std::string& home);
    // The path with a leading `home` written as "~".
    static std::string abbreviateHome(const std::string& path, const std::string& home);

signals:
    void changed();

private:
    struct CachedManifest {
        std::string directory;
        std::optional<ProjectManifest> manifest;
    };

    template <typename T>
    void assign(T& field, T value);

    std::string home_;
    std::shared_ptr<const FileReading> files_;
    std::string command_;
    std::string directory_;
    std::string name_;
    std::optional<ProcessCategory> category_;
    GroupChoice group_ = GroupChoice::none();
    std::string newGroupName_;
    std::optional<CachedManifest> manifestCache_;
};

} // namespace ruvo
