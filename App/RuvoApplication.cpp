/*
 * Wraps Qt's event dispatch in one try block: an exception escaping a handler is caught, logged
 * with its message, the event's type and the receiver's class and object name, and the dispatch
 * returns false so the event loop goes on. The constructor also ties the application's palette to
 * the look.
 */
#include "App/RuvoApplication.h"

#include "AppUI/Support/LookPalette.h"
#include "AppUI/Support/PopoverLog.h"

#include <QDebug>
#include <QEvent>

#include <exception>

namespace ruvo {
namespace {

void logEscaped(const char* what, QObject* receiver, QEvent* event) {
    // A null receiver is logged as "none"; an object name is appended after "/", as in
    // "QPushButton/ok".
    QString receiverName = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("none");
    if (receiver && !receiver->objectName().isEmpty()) receiverName += "/" + receiver->objectName();
    QString eventName = QStringLiteral("none");
    if (event) QDebug(&eventName).noquote().nospace() << event->type();
    // Quoted and escaped, so that a message cannot forge log lines.
    QString message;
    QDebug(&message) << QString::fromUtf8(what);
    qCCritical(popoverLog).noquote().nospace() << "exception at event dispatch: " << message << " (event " << eventName
                                               << ", receiver " << receiverName << ")";
}

} // namespace

RuvoApplication::RuvoApplication(int& argc, char** argv) : QApplication(argc, argv) { LookPalette::follow(*this); }

bool RuvoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        logEscaped(error.what(), receiver, event);
    } catch (...) {
        logEscaped("unknown exception", receiver, event);
    }
    // Reached only after a caught exception.
    return false;
}

} // namespace ruvo
