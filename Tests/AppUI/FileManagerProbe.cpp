// Stands in for the desktop's file manager on the session bus for the reveal test: owns
// org.freedesktop.FileManager1 and appends each ShowItems call to the file named by its argument, one line of the
// URIs and the start-up id separated by tabs. Reports "ready" on standard output once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>

#include <cstdio>

namespace {

class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManager(QString record) : record_(std::move(record)) {}

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        QFile file(record_);
        if (!file.open(QIODevice::Append)) return;
        file.write((uris.join('\t') + '\t' + startupId + '\n').toUtf8());
    }

private:
    QString record_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) return 2;
    FileManager manager(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots) ||
        !bus.registerService("org.freedesktop.FileManager1"))
        return 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return application.exec();
}

#include "FileManagerProbe.moc"
