// A stand-in application for the relaunch test: every instance appends "<pid> <program>" to the
// file named by RUVO_RELAUNCH_LOG; the first instance relaunches itself, later ones wait to be ended.
#include "AppUI/Support/Relaunch.h"
#include "Base/UniqueFd.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const char* log = std::getenv("RUVO_RELAUNCH_LOG");
    if (!log) return 2;
    bool first = false;
    {
        ruvo::UniqueFd fd(::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        if (!fd) return 2;
        first = ::lseek(fd.get(), 0, SEEK_END) == 0;
        std::string line =
            std::to_string(::getpid()) + " " + QCoreApplication::applicationFilePath().toStdString() + "\n";
        if (::write(fd.get(), line.data(), line.size()) != ssize_t(line.size())) return 2;
    }
    if (first) {
        QTimer::singleShot(0, [] {
            if (!ruvo::Relaunch::relaunch()) QCoreApplication::exit(3);
        });
    }
    return application.exec();
}
