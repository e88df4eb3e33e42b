/*
 * Turns SIGTERM, SIGINT and SIGHUP into a quit of the event loop through a pipe. install() makes
 * the pipe and sets caught() as the handler, which writes the signal's number into it. A
 * QuitSignals object watches the read end, logs each number it reads and quits. install() has to
 * run before the object is made, or the object watches nothing.
 */
#include "App/QuitSignals.h"

#include "AppUI/Support/PopoverLog.h"
#include "Base/UniqueFd.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ruvo {
namespace {

// Open for the rest of the process: a signal may come at any moment up to its end.
volatile sig_atomic_t readEnd = -1;
volatile sig_atomic_t writeEnd = -1;

void caught(int number) {
    // errno is saved because write may change it under the code that the signal interrupted.
    int saved = errno;
    auto byte = static_cast<unsigned char>(number);
    // A full pipe holds enough to quit already.
    [[maybe_unused]] ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

void QuitSignals::install() {
    auto pipe = makePipe(O_CLOEXEC | O_NONBLOCK);
    if (!pipe) {
        qCWarning(popoverLog, "cannot catch SIGTERM, SIGINT and SIGHUP: no pipe: %s", std::strerror(pipe.error()));
        return;
    }
    readEnd = pipe->readEnd.release();
    writeEnd = pipe->writeEnd.release();
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        // A signal that was ignored at start keeps being ignored.
        if (::sigaction(number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = caught;
        sigemptyset(&action.sa_mask);
        // With SA_RESTART, system calls interrupted by the signal elsewhere resume instead of
        // failing with EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

QuitSignals::QuitSignals() {
    if (readEnd < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { read(); });
}

void QuitSignals::read() {
    unsigned char numbers[16];
    ssize_t count;
    // Reads until the non-blocking pipe is empty, so one activation consumes every byte written so
    // far.
    while ((count = ::read(readEnd, numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < count; ++i) qCInfo(popoverLog, "SIG%s: quitting", sigabbrev_np(numbers[i]));
    QCoreApplication::quit();
}

} // namespace ruvo
