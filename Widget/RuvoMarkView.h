#pragma once

#include "Base/Localization.h"

#include <QColor>
#include <QWidget>

namespace ruvo {

// The logo mark in one colour, with a dot in its hole while something runs. Its size is the caller's.
class RuvoMarkView : public QWidget {
    Q_OBJECT

public:
    RuvoMarkView(bool running, QColor colour, Language language, QWidget* parent = nullptr);

    bool running() const { return running_; }

    // "Ruvo, com itens rodando" in the language while running, else "Ruvo".
    static QString accessibleText(bool running, Language language);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool running_;
    QColor colour_;
};

} // namespace ruvo
