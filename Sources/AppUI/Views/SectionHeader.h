#pragma once

#include <QWidget>

class QHBoxLayout;

namespace ruvo {

// The strip at the top of a section of the process list: 18 high, its elements centred on its middle with
// `spacing` between them, 8 in from the trailing edge; the leading ones (the title) first, then a flexible
// space, then the trailing ones (the section's buttons).
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 18;
    static constexpr int trailingInset = 8;

    explicit SectionHeader(int spacing, QWidget* parent = nullptr);

    // After the leading elements added so far.
    void addLeading(QWidget* widget);
    // After the trailing elements added so far.
    void addTrailing(QWidget* widget);

private:
    QHBoxLayout* row_;
    int leadingCount_ = 0;
};

} // namespace ruvo
