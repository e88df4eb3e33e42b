#pragma once

#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace ruvo {

// The window that holds the popover's content. As a popover it is a frameless tool window placed by
// its anchor and kept inside the available area of the anchor's screen, also when the content
// changes size; as a window (when there is no system tray) it is an ordinary window. Its size
// follows the content's size hint.
class PopoverWindow : public QWidget {
    Q_OBJECT

public:
    enum class Style { popover, window };

    explicit PopoverWindow(Style style, QWidget* parent = nullptr);

    Style style() const { return style_; }

    // The hosted content, or null once released.
    QWidget* content() const { return content_; }
    void setContent(std::unique_ptr<QWidget> content);
    // Drops the content and everything in it.
    void releaseContent();

    bool isShown() const { return isVisible(); }
    // Shows the window; a popover is placed by `anchor` (screen coordinates). Tells willShow first.
    void present(std::optional<QRectF> anchor);
    // Closes it; tells didClose.
    void dismiss();

    // Where a popover goes for its anchor and current size, on the anchor's screen.
    QRectF placement(const QRectF& anchor) const;

signals:
    void willShow();
    // The window was first exposed after a show.
    void didShow();
    void didClose();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    const Style style_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr; // a child: owned through Qt's parent
    std::optional<QRectF> anchor_;
    bool awaitingExposure_ = false;
    bool watchingWindow_ = false;
};

} // namespace ruvo
