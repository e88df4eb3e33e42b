// The floor for the open popover's motion: a bare Qt program that shows a window of ten rows, each with a
// small looping animation of a glyph's size (a 15-point dot with a soft glow in a 33-point square, the area a
// glyph repaints), all on one timer, each repainting only its own square at its own rate. Whatever the
// application spends above this on the same desktop is its own.
//   ruvo_bench_motion_floor [frames-per-second of each row, comma-separated (30)] [rows (10)]
// One rate stands for every row; a row at 0 stands still. The rates divide the first, the timer's.
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

// A dot that pulses between full and half opacity, at its own point of a 2.4-second cycle.
class Dot : public QWidget {
public:
    Dot(const QPixmap& picture, double offset, const QElapsedTimer& clock)
        : picture_(picture), offset_(offset), clock_(clock) {
        setFixedSize(33, 33);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        constexpr double period = 2.4;
        double t = std::fmod(double(clock_.elapsed()) / 1000 + offset_, period) / period;
        double wave = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t);
        QPainter painter(this);
        painter.setOpacity(1 - 0.5 * wave);
        painter.drawPixmap(0, 0, picture_);
    }

private:
    const QPixmap& picture_;
    double offset_;
    const QElapsedTimer& clock_;
};

QPixmap dotPicture(double pixelRatio) {
    QPixmap picture(QSize(33, 33) * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint(140, 158, 250);
    for (int ring = 4; ring > 0; --ring) {
        QColor glow = tint;
        glow.setAlphaF(0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(QPointF(16.5, 16.5), 7.5 + ring, 7.5 + ring);
    }
    painter.setBrush(tint);
    painter.drawEllipse(QPointF(16.5, 16.5), 7.5, 7.5);
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::vector<int> rates;
    for (const QString& rate : QString(argc > 1 ? argv[1] : "30").split(',')) rates.push_back(rate.toInt());
    int rows = argc > 2 ? std::atoi(argv[2]) : int(rates.size() > 1 ? rates.size() : 10);
    if (rates.empty() || rates.front() <= 0 || rows <= 0) return 2;
    while (int(rates.size()) < rows) rates.push_back(rates.back());
    int rate = rates.front();
    for (int each : rates)
        if (each < 0 || each > rate || (each > 0 && rate % each != 0)) return 2;

    QWidget window;
    window.setWindowTitle("Ruvo motion floor");
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    QElapsedTimer clock;
    clock.start();
    QPixmap picture = dotPicture(window.devicePixelRatioF());
    std::vector<Dot*> dots;
    for (int i = 0; i < rows; ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(10);
        dots.push_back(new Dot(picture, 0.37 * i, clock));
        row->addWidget(dots.back());
        row->addWidget(new QLabel(QString("service %1\n:%2").arg(i).arg(3000 + i)), 1);
        column->addLayout(row);
    }
    window.resize(340, window.sizeHint().height());
    window.show();

    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1000 / rate);
    int frame = 0;
    QObject::connect(&tick, &QTimer::timeout, [&dots, &rates, &frame, rate] {
        ++frame;
        for (size_t i = 0; i < dots.size(); ++i)
            if (rates[i] > 0 && frame % (rate / rates[i]) == 0) dots[i]->update();
    });
    tick.start();
    return application.exec();
}
