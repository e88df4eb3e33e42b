#include "RenderHarness.h"

#include "Drawing/MarkPainter.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <vector>

namespace ruvo {
namespace {

// The sizes trays ask for, and one large enough to measure the mark's proportions by.
constexpr int traySizes[] = {16, 18, 22, 24, 32};
constexpr int measureSize = 100;
constexpr int gap = 12;

// The tray's strip: the idle mark above the running one, at every size, on a panel of the
// appearance's colour; the highlighted (selected) state on the accent after them.
class StatusIconSheet : public QWidget {
public:
    explicit StatusIconSheet(renders::Context& context) {
        // The icon paints in the application's palette, as the tray asks for it: make the pixmaps in
        // the palette being rendered, and at the harness's pixel ratio so that they stay sharp.
        QPalette saved = QGuiApplication::palette();
        QGuiApplication::setPalette(renders::palette(context.appearance));
        for (bool running : {false, true}) {
            QIcon icon = MarkPainter::icon(running);
            std::vector<QPixmap> row;
            for (int side : traySizes) row.push_back(icon.pixmap(QSize(side, side), 2.0));
            row.push_back(icon.pixmap(QSize(traySizes[1], traySizes[1]), 2.0, QIcon::Selected));
            row.push_back(icon.pixmap(QSize(measureSize, measureSize), 2.0));
            rows_.push_back(std::move(row));
        }
        QGuiApplication::setPalette(saved);
        int width = 0;
        for (int side : traySizes) width += side + gap;
        width += traySizes[1] + 2 * gap + measureSize;
        setFixedSize(width, 2 * measureSize + gap);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (std::size_t line = 0; line < rows_.size(); ++line) {
            int top = int(line) * (measureSize + gap);
            int x = 0;
            for (std::size_t i = 0; i < rows_[line].size(); ++i) {
                const QPixmap& pixmap = rows_[line][i];
                QSize size = pixmap.deviceIndependentSize().toSize();
                bool selected = i == std::size(traySizes);
                if (selected) {
                    x += gap / 2;
                    painter.fillRect(QRect(x - 3, top - 3, size.width() + 6, size.height() + 6),
                                     palette().color(QPalette::Highlight));
                }
                painter.drawPixmap(x, top, pixmap);
                x += size.width() + gap + (selected ? gap / 2 : 0);
            }
        }
    }

private:
    std::vector<std::vector<QPixmap>> rows_;
};

// Idle above, running below: 16, 18, 22, 24 and 32 pixels, the 18-pixel mark highlighted, and the
// mark at 100 pixels, where its stroke is 6, its hole 29.5 and its dot 25 across.
RUVO_RENDER(statusIcon) {
    return renders::State{"status-icon", [](renders::Context& context) -> std::unique_ptr<QWidget> {
                              return std::make_unique<StatusIconSheet>(context);
                          }};
}

} // namespace
} // namespace ruvo
