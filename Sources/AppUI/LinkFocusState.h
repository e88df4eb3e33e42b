#pragma once

#include "AppUI/AppModel.h"

#include <QObject>

#include <optional>

namespace ruvo {

// What the pointer rests on for Claude-link highlighting, shared by the rows,
// the session rows and the link lines of one window. Main thread only.
class LinkFocusState : public QObject {
  Q_OBJECT
public:
  explicit LinkFocusState(QObject *parent = nullptr) : QObject(parent) {}

  const std::optional<AppModel::LinkFocus> &focus() const { return focus_; }
  // Tells observers only when the focus really changed.
  void setFocus(std::optional<AppModel::LinkFocus> focus);

signals:
  void focusChanged();

private:
  std::optional<AppModel::LinkFocus> focus_;
};

} // namespace ruvo
