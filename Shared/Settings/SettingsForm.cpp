#include "Shared/Settings/SettingsForm.h"

#include <QAccessible>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/LoginItem.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Settings/FormPicker.h"
#include "Shared/Settings/FormSwitch.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::appText;
namespace keys = vorodudov::keys;

const QList<std::int64_t> SettingsForm::breakMinutes = {1, 3, 5, 10, 15, 20, 30};

namespace {

const QString kLoginError =
    QStringLiteral("Couldn't change opening at login. Check your desktop's startup applications.");
const QString kMinutes = QStringLiteral("%lld min");
const QString kTitlesOnly = QStringLiteral(
    "On Wayland only the front window's title is read; screen text needs an X11 session.");
const QString kNeedsShellExtension = QStringLiteral(
    "GNOME tells Tolvi which app is in front only through Tolvi's Shell extension. Turn on "
    "Tolvi in the Extensions app (log out and back in first if Tolvi was just installed). "
    "Until then, focus time is recorded as unobserved.");
const QString kShellExtensionOutOfDate = QStringLiteral(
    "This version of GNOME Shell refuses the installed Tolvi Shell extension as made for "
    "other versions. Install the extension of a Tolvi made for it, then log out and back in. "
    "Until then, focus time is recorded as unobserved.");
const QString kNothingObserved = QStringLiteral(
    "This desktop doesn't tell other apps which window is in front, so focus time is "
    "recorded as unobserved and nothing on screen is read.");
constexpr int kRowPadding = 10;
constexpr int kCardRadius = 10;

QString minutesText(std::int64_t minutes) {
    return appText(kMinutes).replace(QStringLiteral("%lld"), QString::number(minutes));
}

// The rounded card of one section: its rows, divided by hairlines.
class SectionCard : public QWidget {
public:
    explicit SectionCard(QWidget* parent) : QWidget(parent) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
    }

    void addRow(QWidget* row) { column_->addWidget(row); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Theme::isDark(palette());
        QColor fill = Theme::primary(palette());
        fill.setAlphaF(dark ? 0.06 : 0.035);
        QColor stroke = Theme::primary(palette());
        stroke.setAlphaF(0.07);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, kCardRadius, kCardRadius);
        // A hairline above every shown row but the first.
        bool first = true;
        for (int i = 0; i < column_->count(); ++i) {
            QWidget* row = column_->itemAt(i)->widget();
            if (!row || row->isHidden()) continue;
            if (!first && row->property("tolviDivided").toBool()) {
                painter.fillRect(
                    QRectF(kRowPadding + 2, row->y(), width() - 2 * kRowPadding - 4, 1), stroke);
            }
            first = false;
        }
    }

private:
    QVBoxLayout* column_;
};

}  // namespace

SettingsForm::SettingsForm(TolviModel& model, Services services, QWidget* parent)
    : QScrollArea(parent), model_(model), services_(std::move(services)) {
    Q_ASSERT(services_.store);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    readScreenPermission();
    build();
    retranslate();
    // The login item is read from the desktop once; again only after a failed change.
    {
        const QSignalBlocker block(login_);
        login_->setChecked(services_.loginItem && services_.loginItem->enabled());
    }
    refresh();
    applyColors();

    connect(&model_, &TolviModel::languageChanged, this, [this] {
        retranslate();
        refresh();
    });
    for (auto signal :
         {&TolviModel::planChanged, &TolviModel::notificationsEnabledChanged,
          &TolviModel::notificationsAllowedChanged, &TolviModel::notificationStatusChanged,
          &TolviModel::completionSoundChanged, &TolviModel::breakMusicChanged,
          &TolviModel::recordingEnabledChanged, &TolviModel::detailsEnabledChanged}) {
        connect(&model_, signal, this, &SettingsForm::refresh);
    }
    vorodudov::Setting<bool>(*services_.store, keys::menuBarShown).onChange(this, [this] {
        refresh();
    });
    vorodudov::Setting<QString>(*services_.store, keys::appearance).onChange(this, [this] {
        refresh();
    });
    if (services_.workspace) {
        connect(services_.workspace, &Workspace::reachChanged, this, [this] {
            readScreenPermission();
            refresh();
        });
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) {
            readScreenPermission();
            refresh();
        }
    });
}

void SettingsForm::readScreenPermission() {
    screenState_ = services_.screenPermission ? services_.screenPermission->state()
                                              : ScreenPermission::State::unavailable;
    reach_ = services_.workspace ? services_.workspace->reach() : Workspace::Reach::everything;
}

QString SettingsForm::reachNote() const {
    switch (reach_) {
        case Workspace::Reach::titles:
            return kTitlesOnly;
        case Workspace::Reach::needsShellExtension:
            return kNeedsShellExtension;
        case Workspace::Reach::shellExtensionOutOfDate:
            return kShellExtensionOutOfDate;
        case Workspace::Reach::nothing:
            return kNothingObserved;
        case Workspace::Reach::everything:
            break;
    }
    return screenState_ == ScreenPermission::State::unavailable ? kNothingObserved : QString();
}

void SettingsForm::build() {
    page_ = new QWidget(this);
    page_->setObjectName(QStringLiteral("settingsPage"));
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(6);

    const auto header = [&](const QString& key) {
        auto* label = new QLabel(page_);
        label->setFont(uiFont(12, FontWeight::semibold));
        label->setContentsMargins(kRowPadding, column->count() ? 12 : 0, 0, 2);
        texts_.append({label, key});
        headers_.append(label);
        column->addWidget(label);
    };
    const auto card = [&] {
        auto* c = new SectionCard(page_);
        column->addWidget(c);
        return c;
    };
    // A row: the label (and a second line under it) on the left, the control on the right.
    const auto row = [&](SectionCard* into, const QString& key, QWidget* control,
                         const QString& detail = {}) {
        auto* r = new QWidget(into);
        r->setProperty("tolviDivided", true);
        auto* line = new QHBoxLayout(r);
        line->setContentsMargins(kRowPadding + 4, kRowPadding, kRowPadding + 4, kRowPadding);
        line->setSpacing(12);
        auto* labels = new QVBoxLayout;
        labels->setSpacing(2);
        auto* title = new QLabel(r);
        title->setFont(uiFont(13));
        title->setWordWrap(true);
        texts_.append({title, key});
        labels->addWidget(title);
        if (!detail.isEmpty()) {
            auto* second = new QLabel(r);
            second->setFont(uiFont(11));
            second->setWordWrap(true);
            texts_.append({second, detail});
            secondaryLabels_.append(second);
            labels->addWidget(second);
        }
        line->addLayout(labels, 1);
        control->setParent(r);
        line->addWidget(control, 0, Qt::AlignVCenter);
        title->setBuddy(control);
        accessibleTexts_.append({control, key});
        into->addRow(r);
        return r;
    };
    const auto picker = [&] { return new FormPicker; };
    const auto smallButton = [&](QWidget* parent) {
        auto* button = new QPushButton(parent);
        button->setFont(uiFont(11));
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };

    // General
    header(QStringLiteral("General"));
    SectionCard* general = card();
    language_ = picker();
    language_->addItem(QString(), int(vorodudov::AppLanguage::system));
    language_->addItem(QStringLiteral("한국어"), int(vorodudov::AppLanguage::ko));
    language_->addItem(QStringLiteral("English"), int(vorodudov::AppLanguage::en));
    row(general, QStringLiteral("Language"), language_);
    appearance_ = picker();
    for (const char* value : {"system", "light", "dark"}) appearance_->addItem(QString(), value);
    row(general, QStringLiteral("Appearance"), appearance_);
    login_ = new FormSwitch;
    QWidget* loginRow = row(general, QStringLiteral("Open Tolvi at Login"), login_);
    loginError_ = new QLabel(loginRow);
    loginError_->setFont(uiFont(11));
    loginError_->setWordWrap(true);
    loginError_->setTextFormat(Qt::PlainText);
    loginError_->setContentsMargins(kRowPadding + 4, 0, kRowPadding + 4, kRowPadding);
    loginError_->setProperty("tolviDivided", false);
    loginError_->hide();
    general->addRow(loginError_);
    hideTray_ = new FormSwitch;
    row(general, QStringLiteral("Hide Tray Icon"), hideTray_,
        QStringLiteral("Open Tolvi from your applications menu instead."));

    // Timer
    header(QStringLiteral("Timer"));
    SectionCard* timer = card();
    break_ = picker();
    row(timer, QStringLiteral("Break"), break_);
    autoBreak_ = new FormSwitch;
    row(timer, QStringLiteral("Start Breaks Automatically"), autoBreak_);

    // Notifications and Sound
    header(QStringLiteral("Notifications and Sound"));
    SectionCard* sound = card();
    notifications_ = new FormSwitch;
    row(sound, QStringLiteral("Completion Notifications"), notifications_);
    statusRow_ = new QWidget(sound);
    statusRow_->setProperty("tolviDivided", false);
    {
        auto* line = new QHBoxLayout(statusRow_);
        line->setContentsMargins(kRowPadding + 4, 0, kRowPadding + 4, kRowPadding);
        line->setSpacing(10);
        statusText_ = new QLabel(statusRow_);
        statusText_->setFont(uiFont(11));
        statusText_->setTextFormat(Qt::PlainText);
        statusText_->setWordWrap(true);
        secondaryLabels_.append(statusText_);
        line->addWidget(statusText_, 1);
        openSettings_ = smallButton(statusRow_);
        line->addWidget(openSettings_, 0, Qt::AlignVCenter);
        if (!services_.openNotificationSettings) openSettings_->hide();
    }
    sound->addRow(statusRow_);
    completionSound_ = new FormSwitch;
    row(sound, QStringLiteral("Completion Sound"), completionSound_);
    breakMusic_ = new FormSwitch;
    row(sound, QStringLiteral("Keep Sound Playing During Breaks"), breakMusic_);

    // Recording
    header(QStringLiteral("Recording"));
    SectionCard* recording = card();
    recording_ = new FormSwitch;
    row(recording, QStringLiteral("Record Focus Activity"), recording_,
        QStringLiteral("Keeps which apps you used while focusing, and in what order."));
    details_ = new FormSwitch;
    QWidget* detailsRow =
        row(recording, QStringLiteral("Also Record What's on Screen"), details_,
            QStringLiteral(
                "Reads the front window's title and a few lines of text to add to the summary."));
    unavailable_ = new QLabel(detailsRow);
    unavailable_->setFont(uiFont(11));
    unavailable_->setWordWrap(true);
    unavailable_->setContentsMargins(kRowPadding + 4, 0, kRowPadding + 4, kRowPadding);
    unavailable_->setProperty("tolviDivided", false);
    unavailable_->setTextFormat(Qt::PlainText);
    secondaryLabels_.append(unavailable_);
    recording->addRow(unavailable_);
    warningRow_ = new QWidget(recording);
    warningRow_->setProperty("tolviDivided", true);
    {
        auto* line = new QHBoxLayout(warningRow_);
        line->setContentsMargins(kRowPadding + 4, kRowPadding, kRowPadding + 4, kRowPadding);
        line->setSpacing(10);
        warningIcon_ = new QLabel(warningRow_);
        warningIcon_->setFixedSize(14, 14);
        line->addWidget(warningIcon_, 0, Qt::AlignVCenter);
        warningText_ = new QLabel(warningRow_);
        warningText_->setFont(uiFont(11));
        warningText_->setWordWrap(true);
        texts_.append({warningText_, QStringLiteral("Screen Recording is off, so Tolvi can't read "
                                                    "what's on screen.")});
        line->addWidget(warningText_, 1);
        line->addSpacing(8);
        allowAgain_ = smallButton(warningRow_);
        line->addWidget(allowAgain_, 0, Qt::AlignVCenter);
    }
    recording->addRow(warningRow_);
    footer_ = new QLabel(page_);
    footer_->setFont(uiFont(11));
    footer_->setWordWrap(true);
    footer_->setContentsMargins(kRowPadding, 4, kRowPadding, 0);
    secondaryLabels_.append(footer_);
    texts_.append({footer_, QStringLiteral("Screen images are never saved. Only window titles and "
                                           "short text stay on this device. Time that couldn't be "
                                           "observed is shown in gray.")});
    column->addWidget(footer_);
    column->addStretch(1);
    setWidget(page_);

    // What the user does; nothing here runs when the form fills itself in.
    connect(language_, &QComboBox::activated, this, &SettingsForm::chooseLanguage);
    connect(appearance_, &QComboBox::activated, this, &SettingsForm::chooseAppearance);
    connect(login_, &QAbstractButton::clicked, this, &SettingsForm::switchLogin);
    connect(hideTray_, &QAbstractButton::clicked, this, &SettingsForm::switchHideTray);
    connect(break_, &QComboBox::activated, this, [this](int index) {
        changePlan({.rest = break_->itemData(index).toLongLong(), .autoBreak = std::nullopt});
    });
    connect(autoBreak_, &QAbstractButton::clicked, this,
            [this](bool on) { changePlan({.rest = std::nullopt, .autoBreak = on}); });
    connect(notifications_, &QAbstractButton::clicked, this, &SettingsForm::switchNotifications);
    connect(openSettings_, &QPushButton::clicked, this, [this] {
        if (services_.openNotificationSettings) services_.openNotificationSettings();
    });
    connect(completionSound_, &QAbstractButton::clicked, this, [this](bool on) {
        model_.setCompletionSound(on);
        refresh();
    });
    connect(breakMusic_, &QAbstractButton::clicked, this, [this](bool on) {
        model_.setBreakMusic(on);
        refresh();
    });
    connect(recording_, &QAbstractButton::clicked, this, &SettingsForm::switchRecording);
    connect(details_, &QAbstractButton::clicked, this, &SettingsForm::switchDetails);
    connect(allowAgain_, &QPushButton::clicked, this, &SettingsForm::askScreenAccess);
}

void SettingsForm::retranslate() {
    for (const auto& [label, key] : texts_) label->setText(appText(key));
    for (const auto& [control, key] : accessibleTexts_) control->setAccessibleName(appText(key));
    {
        const QSignalBlocker block(language_);
        language_->setItemText(0, appText(QStringLiteral("Follow Device Language")));
    }
    {
        const QSignalBlocker block(appearance_);
        appearance_->setItemText(0, appText(QStringLiteral("System")));
        appearance_->setItemText(1, appText(QStringLiteral("Light")));
        appearance_->setItemText(2, appText(QStringLiteral("Dark")));
    }
    loginError_->setText(loginFailed_ ? appText(kLoginError) : QString());
    openSettings_->setText(appText(QStringLiteral("Open Notification Settings")));
    openSettings_->setAccessibleName(openSettings_->text());
    allowAgain_->setText(appText(QStringLiteral("Allow Again")));
    allowAgain_->setAccessibleName(allowAgain_->text());
    statusText_->setAccessibleName(statusText_->text());
    // The break rows are rebuilt by refresh(), in the new language.
}

void SettingsForm::refresh() {
    const auto set = [](QAbstractButton* button, bool on) {
        const QSignalBlocker block(button);
        button->setChecked(on);
    };
    {
        const QSignalBlocker block(language_);
        language_->setCurrentIndex(language_->findData(int(model_.language())));
    }
    {
        const QSignalBlocker block(appearance_);
        const QString stored =
            vorodudov::Setting<QString>(*services_.store, keys::appearance).value();
        const int index = appearance_->findData(stored);
        appearance_->setCurrentIndex(index < 0 ? 0 : index);
    }
    loginError_->setVisible(loginFailed_);
    set(hideTray_, !vorodudov::Setting<bool>(*services_.store, keys::menuBarShown).value());

    // Break: the fixed lengths, and a stored one outside them in its place.
    const vorodudov::FocusPlan plan = model_.session().plan();
    {
        const QSignalBlocker block(break_);
        QList<std::int64_t> rows = breakMinutes;
        if (!rows.contains(plan.rest)) {
            auto at = std::lower_bound(rows.begin(), rows.end(), plan.rest);
            rows.insert(at, plan.rest);
        }
        QStringList texts;
        for (std::int64_t minutes : rows) texts << minutesText(minutes);
        QStringList shown;
        for (int i = 0; i < break_->count(); ++i) shown << break_->itemText(i);
        if (shown != texts) {
            break_->clear();
            for (int i = 0; i < rows.size(); ++i) break_->addItem(texts[i], qlonglong(rows[i]));
        }
        break_->setCurrentIndex(break_->findData(qlonglong(plan.rest)));
    }
    set(autoBreak_, plan.autoBreak);

    set(notifications_, model_.notificationsEnabled() && model_.notificationsAllowed());
    statusText_->setText(model_.notificationStatus());
    statusText_->setAccessibleName(model_.notificationStatus());
    statusRow_->setVisible(!model_.notificationStatus().isEmpty());
    set(completionSound_, model_.completionSound());
    set(breakMusic_, model_.breakMusic());

    set(recording_, model_.recordingEnabled());
    const bool unavailable = screenState_ == ScreenPermission::State::unavailable;
    set(details_, !unavailable && model_.detailsEnabled());
    details_->setEnabled(model_.recordingEnabled() && !unavailable);
    const QString note = reachNote();
    unavailable_->setText(note.isEmpty() ? QString() : appText(note));
    unavailable_->setVisible(!note.isEmpty());
    warningRow_->setVisible(model_.detailsEnabled() &&
                            screenState_ == ScreenPermission::State::askable);
    page_->update();
}

void SettingsForm::applyColors() {
    const QPalette base = palette();
    const auto paint = [](QWidget* widget, const QColor& color) {
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, color);
        widget->setPalette(p);
    };
    for (QLabel* label : headers_) paint(label, Theme::secondary(base));
    for (QLabel* label : secondaryLabels_) paint(label, Theme::secondary(base));
    paint(loginError_, QColor(0xE5, 0x48, 0x3F));
    warningIcon_->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.circle.fill"), 14,
                                            QColor(0xF0, 0x8A, 0x24), devicePixelRatioF()));
    QPalette page = page_->palette();
    page.setColor(QPalette::Window, base.color(QPalette::Window));
    page_->setPalette(page);
    page_->setAutoFillBackground(true);
}

void SettingsForm::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && page_) applyColors();
}

// ---- what the user does ----

void SettingsForm::chooseLanguage(int index) {
    const auto language =
        static_cast<vorodudov::AppLanguage::Case>(language_->itemData(index).toInt());
    model_.setLanguage(language);
}

void SettingsForm::chooseAppearance(int index) {
    const QString value = appearance_->itemData(index).toString();
    vorodudov::Setting<QString> stored(*services_.store, keys::appearance);
    const QString before = stored.isStored() ? stored.value() : QStringLiteral("system");
    if (value == before) return;
    stored.set(value);
    Appearance::apply(value);
}

void SettingsForm::switchLogin(bool on) {
    if (!services_.loginItem) return;
    if (!services_.loginItem->setEnabled(on)) {
        loginFailed_ = true;
        loginError_->setText(appText(kLoginError));
        const QSignalBlocker block(login_);
        login_->setChecked(services_.loginItem->enabled());
        refresh();
    }
}

void SettingsForm::switchHideTray(bool on) {
    vorodudov::Setting<bool>(*services_.store, keys::menuBarShown).set(!on);
}

void SettingsForm::changePlan(const PlanChange& change) {
    const PlanStep step = withPlan(model_.session(), change);
    model_.setSession(step.session);
    model_.changed();
    if (step.reschedule) model_.scheduleNotification();
    refresh();
}

void SettingsForm::switchNotifications(bool on) {
    model_.enableSystemNotifications(on);
    refresh();
}

void SettingsForm::switchRecording(bool on) {
    model_.setRecordingEnabled(on);
    model_.persist();
    model_.syncActivity();
    refresh();
}

void SettingsForm::switchDetails(bool on) {
    if (!on) return applyDetails(false);
    ScreenPermission* permission = services_.screenPermission;
    const auto state = permission ? permission->state() : ScreenPermission::State::unavailable;
    screenState_ = state;
    if (state == ScreenPermission::State::askable) {
        refresh();
        return askScreenAccess();
    }
    if (state == ScreenPermission::State::granted) return applyDetails(true);
    refresh();
}

void SettingsForm::applyDetails(bool on) {
    model_.setDetailsEnabled(on);
    vorodudov::Setting<bool>(*services_.store, keys::details).set(on);
    model_.syncActivity();
    refresh();
}

void SettingsForm::askScreenAccess() {
    if (sheetOpen_ || !services_.askScreenAccess) return;
    sheetOpen_ = true;
    QPointer<SettingsForm> self(this);
    services_.askScreenAccess(this, [self] {
        if (!self) return;
        self->sheetOpen_ = false;
        self->readScreenPermission();
        self->refresh();
    });
}

}  // namespace tolvi
