#pragma once

#include "Base/Calendar.h"
#include "Base/Date.h"
#include "Base/DisplayLocale.h"
#include "Base/Localization.h"
#include "ProcessCore/Claude/ClaudePlanUsage.h"
#include "ProcessCore/Claude/ClaudeTokenLedger.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// The thin line of Claude usage figures beside the sessions: a meter for each known window of the plan (utilisation in
// percent, the reset time as tooltip) and the tokens counted today.
class ClaudeUsageBar : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<Date()>;

    // One meter as drawn.
    struct Meter {
        std::string label;
        // Of the 28-point track; at least a 4-point stub, none when the percent is not a number.
        double fillWidth = 0;
        bool isWarning = false; // 80 % or more: orange instead of the Claude tint
        std::string percentText;
        std::string toolTip;
        bool operator==(const Meter&) const = default;
    };

    static constexpr double trackWidth = 28;
    static constexpr double trackHeight = 4;
    static constexpr double textSize = 10.5;

    explicit ClaudeUsageBar(Language language, Clock clock = Date::now, Calendar calendar = Calendar::current(),
                            QWidget* parent = nullptr);

    void setUsage(std::optional<ClaudePlanUsage> plan, ClaudeTokenLedger::Totals tokens);
    const std::vector<Meter>& meters() const { return meters_; }
    // The token figure and its tooltip; empty when no token was counted this week.
    const std::string& tokenText() const { return tokenText_; }
    const std::string& tokenToolTip() const { return tokenToolTip_; }
    // The tooltip at a point of the bar: a meter's reset time or the token counts.
    QString toolTipAt(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the bar has anything to show: a plan usage (whatever its windows hold) or tokens this week.
    static bool isShown(const std::optional<ClaudePlanUsage>& plan, const ClaudeTokenLedger::Totals& tokens);
    // "Renova às %@" with the time for a reset today, "Renova %@" with weekday and time otherwise.
    static std::string resetText(Date resetsAt, Date now, Language language, const DisplayLocale& locale,
                                 const Calendar& calendar);
    // The percent rounded half away from zero with "%"; "—" when it is not a finite number. Negative and huge percents
    // are limited to 0 and 10^15 before rounding.
    static std::string percentText(double percent);
    static double fillWidth(double percent);
    static Meter meter(std::string_view labelKey, const ClaudePlanUsage::Window& window, Date now, Language language,
                       const DisplayLocale& locale, const Calendar& calendar);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Placement {
        std::vector<QRectF> meters;
        QRectF tokens;
    };

    void rebuild();
    QFont textFont() const;
    double meterWidth(const Meter& meter) const;
    Placement placement() const;

    Language language_;
    Clock clock_;
    Calendar calendar_;
    std::optional<ClaudePlanUsage> plan_;
    ClaudeTokenLedger::Totals tokens_;
    std::vector<Meter> meters_;
    std::string tokenText_;
    std::string tokenToolTip_;
};

} // namespace ruvo
