#pragma once

#include <QSocketNotifier>

#include <memory>

namespace ruvo {

// SIGTERM, SIGINT and SIGHUP quit the application as its quit action does, with status 0, so that a stop under
// way still ends what it stops (a logout sends SIGTERM). The handler only writes the signal's number into a
// close-on-exec pipe; the event loop reads it. A signal while quitting changes nothing.
class QuitSignals {
public:
    // Catches the signals from now on, for the rest of the process; one the program was started ignoring (nohup)
    // stays ignored. No signal is blocked. Without a pipe it says so and the signals keep their defaults.
    static void install();

    // Quits the application's event loop for every signal caught, also those caught before. Made right before the
    // event loop runs: a quit asked for before it runs would be lost.
    QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void read();

    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace ruvo
