#pragma once

#include "AppModel/AppModel.h"

#include <QObject>

#include <optional>

namespace ruvo {

// What the pointer or the selection focuses for Claude-link highlighting in one window: its rows,
// session rows and link lines share one and are told when the focus changes.
class LinkFocusState : public QObject {
    Q_OBJECT

public:
    explicit LinkFocusState(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<AppModel::LinkFocus>& focus() const { return focus_; }
    // Tells observers only when the focus differs.
    void setFocus(std::optional<AppModel::LinkFocus> focus);

signals:
    void focusChanged();

private:
    std::optional<AppModel::LinkFocus> focus_;
};

} // namespace ruvo
