#pragma once

#include <QApplication>

namespace ruvo {

// The program's Qt application, with the one exception barrier at event dispatch: what a slot or
// event handler lets escape is logged with the event and its receiver, the event counts as not
// handled, and the application keeps running. Its palette is the look's over the desktop's.
class RuvoApplication : public QApplication {
    Q_OBJECT

public:
    RuvoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ruvo
