#pragma once

#include "AppUI/Support/Look.h"
#include "DesktopKit/TextLine.h"

namespace ruvo {

class ViewEnvironment;

// The views' text line: in one of the shared text styles, read as static text, its changes played on the
// environment's clock with the default spring unless the environment reduces motion.
class ViewTextLine : public TextLine {
    Q_OBJECT
public:
    explicit ViewTextLine(Look::TextStyle style = Look::TextStyle::detail, Tone tone = Tone::secondary,
                          QWidget* parent = nullptr);

    void setChange(Change change, const ViewEnvironment& environment);
    void setStyle(Look::TextStyle style);

protected:
    void describe(const QString& text) override;
};

} // namespace ruvo
