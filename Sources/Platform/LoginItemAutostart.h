#pragma once

#include "Platform/LoginItem.h"

#include <functional>
#include <string>

namespace ruvo {

// The login item of the freedesktop.org autostart rules: `$XDG_CONFIG_HOME/autostart/ruvo.desktop`,
// whose Exec line starts the program. Enabled while the file exists and does not say `Hidden=true`.
class LoginItemAutostart : public LoginItem {
public:
    // `program`: the absolute path of the program to start; `configHome`: read on every call
    // (default: Paths::configHome) so that tests can move it.
    explicit LoginItemAutostart(std::string program, std::function<std::string()> configHome = {});

    std::string filePath() const;

    Status status() const override;
    std::expected<void, std::error_code> registerItem() override;
    std::expected<void, std::error_code> unregisterItem() override;
    // The desktops have no common place for it: nothing opens.
    void openSystemSettings() override {}

    // The file's contents for a program.
    static std::string entryText(const std::string& program);
    // One argument of an Exec key as the Desktop Entry rules want it: quoted, with '"', '`', '$' and
    // '\' escaped inside the quotes and '%' doubled, then escaped once more as a string value.
    static std::string execArgument(const std::string& argument);

private:
    std::string program_;
    std::function<std::string()> configHome_;
};

} // namespace ruvo
