#pragma once

#include <QMenu>

namespace ruvo {

// The views' menu: a menu whose entries may take the destructive role, drawn in the system red while
// they are enabled (white on the highlight, like every entry).
class Menu : public QMenu {
    Q_OBJECT
public:
    explicit Menu(QWidget* parent = nullptr);

    static void setDestructive(QAction* action, bool destructive = true);
    static bool isDestructive(const QAction* action);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

} // namespace ruvo
