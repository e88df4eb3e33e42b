/*
 * Builds the settings form as a column of rounded sections, each followed by a footer of secondary
 * text, and binds each control to a preference, the login item or the relaunch callback. A user
 * action stores through store or setLaunchAtLogin, and then the controls are reset from what is
 * really stored. So a failed write shows an error line under its row and the control goes back.
 * Changes made elsewhere arrive queued in preferenceChanged, which clears that row's error and
 * reapplies. The login status is reread whenever the application becomes active.
 */
#include "AppUI/Settings/SettingsView.h"

#include "AppUI/AddItem/AddItemShortcut.h"
#include "AppUI/Support/AppPreferences.h"
#include "AppUI/Support/HotKeyRecorder.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/LookPalette.h"
#include "AppUI/Support/PopoverLog.h"
#include "AppUI/Support/Relaunch.h"
#include "AppUI/Views/MiniSwitch.h"
#include "AppUI/Views/PushButton.h"
#include "AppUI/Views/ViewContext.h"
#include "DesktopKit/UiText.h"
#include "Drawing/LookColours.h"
#include "ProcessCore/Control/ProcessTerminator.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <string_view>
#include <system_error>

namespace ruvo {
namespace {

constexpr int margin = 20;
constexpr int sectionSpacing = 6;
constexpr int footerGap = 14;
// Row padding also insets footers and hairlines, so their text lines up with the row contents.
constexpr int rowPadding = 10;
// Point sizes of footers and error lines, and of row titles.
constexpr double calloutSize = 12;
constexpr double bodySize = 13;

// Why the login item could not be changed, in the interface's language: the system's own text would be
// in the system's.
std::string failureCause(const std::error_code& error, Language language) {
    // This cause is used for any error not matched below; the chosen key is translated by
    // Localization::text.
    std::string_view key = "O arquivo de início automático não pôde ser alterado.";
    // error_code compares against portable errc conditions, so each platform's own codes match
    // these.
    if (error == std::errc::not_a_directory || error == std::errc::file_exists)
        key = "Há um arquivo onde deveria estar uma pasta.";
    else if (error == std::errc::is_a_directory)
        key = "Há uma pasta onde deveria estar o arquivo de início automático.";
    else if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        key = "Sem permissão para gravar na pasta de início automático.";
    else if (error == std::errc::read_only_file_system)
        key = "O disco é somente leitura.";
    else if (error == std::errc::no_space_on_device || error == std::error_condition(EDQUOT, std::generic_category()))
        key = "Não há espaço livre no disco.";
    return Localization::text(key, language);
}

// One section of the grouped form: rounded, filled a little apart from the window, its rows divided
// by hairlines.
class FormSection : public QWidget {
public:
    explicit FormSection(QWidget* parent = nullptr) : QWidget(parent) {
        rows_ = new QVBoxLayout(this);
        // Rows are inset horizontally only; each row sets its own vertical margins, so the layout
        // adds no spacing.
        rows_->setContentsMargins(rowPadding, 0, rowPadding, 0);
        rows_->setSpacing(0);
    }

    // Each row's holder carries the row property, which is what makes paintEvent draw a hairline
    // above it.
    QHBoxLayout* addRow() {
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 7, 0, 7);
        row->setSpacing(8);
        // A 36-pixel minimum keeps rows level whether they hold a switch, a picker or a button.
        holder->setMinimumHeight(36);
        holder->setProperty("row", true);
        rows_->addWidget(holder);
        return row;
    }
    void addLine(QWidget* line) {
        // Lines added here carry no row property, so no hairline is drawn above them.
        line->setContentsMargins(0, 0, 0, 8);
        rows_->addWidget(line);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colours = palette();
        bool dark = Look::isDark(colours);
        // Dark palettes get an almost clear white wash (alpha 13), light ones a mostly opaque
        // white (alpha 178).
        QColor fill = dark ? QColor(255, 255, 255, 13) : QColor(255, 255, 255, 178);
        QColor edge = Look::withOpacity(colours.color(QPalette::WindowText), dark ? 0.1 : 0.08);
        QPainterPath shape;
        // The half-pixel inset puts the 1-pixel edge on whole pixels.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(edge, 1));
        painter.drawPath(shape);
        // Hairlines between the rows that are shown.
        QWidget* previous = nullptr;
        for (int i = 0; i < rows_->count(); ++i) {
            QWidget* row = rows_->itemAt(i)->widget();
            if (!row || row->isHidden()) continue;
            if (previous && row->property("row").toBool()) {
                // Adding 0.5 centres the 1-pixel line on the pixel row at the row's top; it uses
                // the edge pen set above.
                double y = row->geometry().top() + 0.5;
                painter.drawLine(QPointF(rowPadding, y), QPointF(width() - rowPadding, y));
            }
            previous = row;
        }
    }

private:
    QVBoxLayout* rows_;
};

// Text in the primary or secondary colour of whatever palette the label has when it paints; disabled,
// it is secondary too.
class FormLabel : public QLabel {
public:
    FormLabel(const QString& text, bool secondary) : QLabel(text), secondary_(secondary) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPalette colours = palette();
        // The colour is chosen at each paint, so palette changes and the enabled state show
        // without restyling; disabled wins over secondary.
        QColor ink = !isEnabled() ? LookPalette::disabledText(palette())
                     : secondary_ ? Look::secondary(palette())
                                  : Look::primary(palette());
        colours.setColor(QPalette::WindowText, ink);
        // Only alignment and word wrap are honoured. The text is drawn as enabled because the ink
        // already shows the disabled state.
        int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
        style()->drawItemText(&painter, contentsRect(), flags, colours, true, text(), QPalette::WindowText);
    }

private:
    bool secondary_;
};

QLabel* textLabel(const QString& text, double size, bool secondary, QWidget* owner) {
    auto* label = new FormLabel(text, secondary);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Look::font(owner->font(), size));
    return label;
}

QComboBox* picker() {
    auto* box = new QComboBox;
    // The box width follows its longest item.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

} // namespace

SettingsView::SettingsView(ViewContext& context, Services services, QWidget* parent)
    : QWidget(parent), text_(context.model().language()), observed_(services.preferences),
      preferences_(observed_.preferences()), loginItem_(services.loginItem),
      languageAtLaunch_(services.languageAtLaunch), relaunch_(std::move(services.relaunch)),
      language_(AppLanguageSetting(preferences_).selected()) {
    setObjectName("settings");
    // Without an injected relaunch, the application's own relaunch is used.
    if (!relaunch_) relaunch_ = [] { Relaunch::relaunch(); };
    setFixedWidth(formWidth);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(margin, margin, margin, margin);
    form->setSpacing(sectionSpacing);
    // The layout sets the widget's minimum size to what its contents need, so a shown error line
    // makes the form taller.
    form->setSizeConstraint(QLayout::SetMinimumSize);

    auto label = [&](std::string_view key) {
        auto* made = textLabel(uiText(key, text_), bodySize, false, this);
        return made;
    };
    auto addFooter = [&](std::string_view key, bool last) {
        auto* footer = textLabel(uiText(key, text_), calloutSize, true, this);
        footer->setWordWrap(true);
        footer->setContentsMargins(rowPadding, 0, rowPadding, 0);
        form->addWidget(footer);
        // Every footer but the last gets a gap before the next section.
        if (!last) form->addSpacing(footerGap);
    };
    // A row titled `key` on the left; its control goes on the right.
    auto addRow = [&](FormSection* section, std::string_view key, QLabel** title = nullptr) {
        QHBoxLayout* row = section->addRow();
        QLabel* made = label(key);
        // The title is handed out only to callers that must enable or disable it later.
        if (title) *title = made;
        row->addWidget(made, 1);
        return row;
    };
    auto addPicker = [&](QHBoxLayout* row, std::string_view key) {
        QComboBox* box = picker();
        // The picker has no visible label of its own, so the row title's text becomes its
        // accessible name.
        box->setAccessibleName(uiText(key, text_));
        row->addWidget(box, 0, Qt::AlignVCenter);
        return box;
    };
    // The line under a row that says a choice was not stored; hidden until one is not.
    auto addErrorLine = [&](FormSection* section, const char* name) {
        QLabel* line = textLabel(QString(), calloutSize, true, this);
        line->setObjectName(name);
        line->setWordWrap(true);
        section->addLine(line);
        line->hide();
        return line;
    };
    auto addSwitchRow = [&](FormSection* section, std::string_view key) {
        QHBoxLayout* row = addRow(section, key);
        auto* control = new MiniSwitch(context.timeline());
        control->setAccessibleName(uiText(key, text_));
        row->addWidget(control, 0, Qt::AlignVCenter);
        return control;
    };

    // Login and taskbar icon.
    auto* login = new FormSection;
    loginSwitch_ = addSwitchRow(login, "Abrir ao iniciar sessão");
    loginErrorLine_ = addErrorLine(login, "loginError");
    dockIconSwitch_ = addSwitchRow(login, "Mostrar ícone no Dock");
    dockIconErrorLine_ = addErrorLine(login, "dockIconError");
    form->addWidget(login);
    addFooter("No Dock, clicar no ícone abre a lista e o botão direito mostra grupos e ações rápidas.", false);

    // The desktop panel.
    auto* panel = new FormSection;
    desktopPanelSwitch_ = addSwitchRow(panel, "Mostrar janela do Ruvo");
    QHBoxLayout* modeRow = addRow(panel, "Janela", &windowModeLabel_);
    windowModePicker_ = addPicker(modeRow, "Janela");
    // Each item carries the mode's raw text as data, which applyPreferences finds again with
    // findData.
    windowModePicker_->addItem(uiText("Como app", text_), QString::fromUtf8(rawValue(WindowMode::app)));
    windowModePicker_->addItem(uiText("Fixa na mesa", text_), QString::fromUtf8(rawValue(WindowMode::desktop)));
    desktopPanelErrorLine_ = addErrorLine(panel, "desktopPanelError");
    form->addWidget(panel);
    addFooter(
        "Como app, vem para frente ao ser usada e fica atrás dos outros apps depois. Fixa na mesa, fica sempre ao "
        "fundo, como um widget. Arraste pelo meio para mudar de lugar e pelas bordas para mudar o tamanho.",
        false);

    // The interface language.
    auto* languageSection = new FormSection;
    QHBoxLayout* languageRow = addRow(languageSection, "Idioma");
    languagePicker_ = addPicker(languageRow, "Idioma");
    // The language names read the same in every interface language.
    languagePicker_->addItem(uiText("Automático (sistema)", text_));
    languagePicker_->addItem(QStringLiteral("Português (Brasil)"));
    languagePicker_->addItem(QStringLiteral("English"));
    restartButton_ = new PushButton(uiText("Reiniciar agora", text_));
    restartButton_->setObjectName("restart");
    languageRow->addWidget(restartButton_, 0, Qt::AlignVCenter);
    languageErrorLine_ = addErrorLine(languageSection, "languageError");
    form->addWidget(languageSection);
    addFooter(
        "No automático, segue o idioma do macOS; fora do português, usa inglês. A troca vale ao reiniciar o Ruvo.",
        false);

    // The add-item hot key.
    auto* hotKeySection = new FormSection;
    QHBoxLayout* hotKeyRow = addRow(hotKeySection, "Adicionar item");
    hotKeyRecorder_ = new HotKeyRecorder(services.hotKeys, AddItemShortcut::name);
    hotKeyRecorder_->setAccessibleName(uiText("Adicionar item", text_));
    hotKeyRow->addWidget(hotKeyRecorder_, 0, Qt::AlignVCenter);
    hotKeyErrorLine_ = addErrorLine(hotKeySection, "hotKeyError");
    form->addWidget(hotKeySection);
    addFooter("Abre o painel para fixar um comando, de qualquer app.", false);

    // The grace period of a polite stop.
    auto* graceSection = new FormSection;
    QHBoxLayout* graceRow = addRow(graceSection, "Forçar encerramento após");
    gracePeriodPicker_ = addPicker(graceRow, "Forçar encerramento após");
    // Items show whole seconds but hold the exact number, so findData in applyPreferences matches
    // only a stored value equal to one of them.
    for (double seconds : gracePeriods)
        gracePeriodPicker_->addItem(
            QString::fromStdString(Localization::format("%lld s", text_, {std::to_string(std::llround(seconds))})),
            seconds);
    gracePeriodErrorLine_ = addErrorLine(graceSection, "gracePeriodError");
    form->addWidget(graceSection);
    addFooter(
        "Parar envia um pedido de encerramento; o processo que não sair nesse tempo é forçado. Segurar ⌥ força na "
        "hora.",
        true);

    // The request is the opposite of the last status read back, not of the switch's own state;
    // setLaunchAtLogin then resets the switch.
    connect(loginSwitch_, &QAbstractButton::clicked, this, [this] { setLaunchAtLogin(!launchAtLogin_); });
    connect(dockIconSwitch_, &QAbstractButton::clicked, this, [this] {
        // The last argument only names the setting in the log.
        store(AppPreferences::showDockIconKey, !AppPreferences::showDockIcon(preferences_), dockIconErrorLine_,
              "the taskbar icon");
    });
    connect(desktopPanelSwitch_, &QAbstractButton::clicked, this, [this] {
        store(AppPreferences::showDesktopPanelKey, !AppPreferences::showDesktopPanel(preferences_),
              desktopPanelErrorLine_, "the desktop panel");
    });
    // activated fires only on a user's choice, so setCurrentIndex in applyPreferences does not
    // lead back into store.
    connect(windowModePicker_, &QComboBox::activated, this, [this](int index) {
        store(AppPreferences::windowModeKey, windowModePicker_->itemData(index).toString().toStdString(),
              desktopPanelErrorLine_, "the desktop panel's mode");
    });
    connect(languagePicker_, &QComboBox::activated, this,
            [this](int index) { chooseLanguage(allAppLanguages.at(size_t(index))); });
    connect(restartButton_, &QAbstractButton::clicked, this, [this] { relaunch_(); });
    connect(gracePeriodPicker_, &QComboBox::activated, this, [this](int index) {
        store(ProcessTerminator::gracePeriodKey, gracePeriodPicker_->itemData(index).toDouble(), gracePeriodErrorLine_,
              "the grace period");
    });
    connect(hotKeyRecorder_, &HotKeyRecorder::bindingStored, this,
            [this](bool stored) { sayStored(hotKeyErrorLine_, stored, "the hot key"); });

    // A change may be told in the middle of another's work: it is shown on the next turn.
    connect(&observed_, &ObservedPreferences::changed, this, &SettingsView::preferenceChanged, Qt::QueuedConnection);
    // An approval given elsewhere shows when the user comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) readLoginStatus();
    });

    // Read before the apply calls, since applyLogin shows it.
    launchAtLogin_ = loginItem_.status() == LoginItem::Status::enabled;
    applyLanguage();
    applyLogin();
    applyPreferences();
}

SettingsView::~SettingsView() = default;

// The height is whatever the layout needs at the fixed width, including wrapped footers and shown
// error lines.
QSize SettingsView::sizeHint() const { return {formWidth, layout()->totalHeightForWidth(formWidth)}; }

void SettingsView::setLaunchAtLogin(bool on) {
    auto result = on ? loginItem_.registerItem() : loginItem_.unregisterItem();
    // Success clears an earlier error. A failure logs the system's message but shows a cause
    // translated into the interface language.
    if (result) {
        loginError_.reset();
    } else {
        qCWarning(popoverLog).noquote() << "changing the login item failed:"
                                        << QString::fromStdString(result.error().message());
        loginError_ =
            Localization::format("Não foi possível alterar: %@", text_, {failureCause(result.error(), text_)});
    }
    // The switch follows the status read back, not the request, so a refused change leaves it
    // where it was.
    LoginItem::Status status = loginItem_.status();
    launchAtLogin_ = status == LoginItem::Status::enabled;
    // A registration that still needs approval replaces any error with the approval instruction
    // and opens the system settings; the activation handler rereads the status when the user
    // returns.
    if (on && status == LoginItem::Status::requiresApproval) {
        loginError_ = Localization::text("Aprove o Ruvo em Ajustes do Sistema › Geral › Itens de Início.", text_);
        loginItem_.openSystemSettings();
    }
    applyLogin();
}

void SettingsView::readLoginStatus() {
    launchAtLogin_ = loginItem_.status() == LoginItem::Status::enabled;
    applyLogin();
}

void SettingsView::chooseLanguage(AppLanguage language) {
    AppLanguageSetting setting(preferences_);
    // The error line shows whether the selection reached the preferences file.
    sayStored(languageErrorLine_, setting.setSelected(language), "the language");
    // A choice that was not stored would not hold at the restart.
    language_ = setting.selected();
    applyLanguage();
}

void SettingsView::applyLanguage() {
    // The picker index is the language's position in allAppLanguages, the same order the items
    // were added in.
    languagePicker_->setCurrentIndex(
        int(std::find(allAppLanguages.begin(), allAppLanguages.end(), language_) - allAppLanguages.begin()));
    // The restart button shows only while the chosen language differs from the one the application
    // launched with.
    restartButton_->setVisible(language_ != languageAtLaunch_);
}

void SettingsView::store(std::string_view key, const nlohmann::json& value, QLabel* line, std::string_view what) {
    // The row's error line clears on success, or names the file on failure.
    sayStored(line, preferences_.set(std::string(key), value), what);
    // A value that was not stored is not shown: the control goes back to what is.
    applyPreferences();
}

void SettingsView::sayStored(QLabel* line, bool stored, std::string_view what) {
    // On success only the line is cleared; the controls are left for the caller to reset.
    if (stored) {
        clearLine(line);
        return;
    }
    qCWarning(popoverLog).noquote() << "storing" << QString::fromUtf8(what.data(), qsizetype(what.size()))
                                    << "failed:" << QString::fromStdString(preferences_.path());
    // The file that could not be written tells the user where to look.
    line->setText(
        QString::fromStdString(Localization::format("Não foi possível alterar: %@", text_, {preferences_.path()})));
    line->show();
}

void SettingsView::clearLine(QLabel* line) {
    // Clearing and hiding together leave the section's layout as if the line were not there.
    line->clear();
    line->hide();
}

void SettingsView::preferenceChanged(const std::string& key) {
    // A value stored another way (the popover's menu, another window) leaves nothing unstored in its row.
    if (key == AppPreferences::showDockIconKey) {
        clearLine(dockIconErrorLine_);
    } else if (key == AppPreferences::showDesktopPanelKey || key == AppPreferences::windowModeKey) {
        clearLine(desktopPanelErrorLine_);
    } else if (key == ProcessTerminator::gracePeriodKey) {
        clearLine(gracePeriodErrorLine_);
    } else if (key == AddItemShortcut::name.name) {
        clearLine(hotKeyErrorLine_);
        return;
    } else if (key == AppLanguageSetting::key) {
        clearLine(languageErrorLine_);
        language_ = AppLanguageSetting(preferences_).selected();
        applyLanguage();
        return;
    } else {
        return;
    }
    // Dock, panel, mode and grace controls are reset from the stored values.
    applyPreferences();
}

void SettingsView::applyLogin() {
    loginSwitch_->setOn(launchAtLogin_);
    // Text and visibility both follow loginError_; with no error, the line is emptied and hidden.
    loginErrorLine_->setText(QString::fromStdString(loginError_.value_or(std::string())));
    loginErrorLine_->setVisible(loginError_.has_value());
}

void SettingsView::applyPreferences() {
    // Every control here is set from the stored values, never from what the user last clicked.
    dockIconSwitch_->setOn(AppPreferences::showDockIcon(preferences_));
    bool panel = AppPreferences::showDesktopPanel(preferences_);
    desktopPanelSwitch_->setOn(panel);
    // Unset reads as "app"; a text that names no mode selects nothing.
    std::string mode = AppPreferences::desktopPanelMode(preferences_).value_or(std::string(rawValue(WindowMode::app)));
    windowModePicker_->setCurrentIndex(windowModePicker_->findData(QString::fromStdString(mode)));
    // Disabled, the row's texts take the look's disabled colour from the application's palette.
    windowModePicker_->setEnabled(panel);
    windowModeLabel_->setEnabled(panel);
    // An unset grace period reads as defaultGracePeriod; a stored value that no item holds gives
    // index -1 and no selection.
    double grace = preferences_.number(std::string(ProcessTerminator::gracePeriodKey)).value_or(defaultGracePeriod);
    gracePeriodPicker_->setCurrentIndex(gracePeriodPicker_->findData(grace));
}

} // namespace ruvo
