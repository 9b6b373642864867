#include "Linux/Tray/StatusItem.h"

#include <QCursor>
#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>

#include "Core/AppLanguage.h"
#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Linux/Icons/MenuBarWave.h"
#include "Linux/Tray/StatusNotifierItem.h"
#include "Linux/Tray/SystemTrayItem.h"
#include "Linux/Tray/TrayPanel.h"
#include "Shared/Engine/TolviModel.h"

namespace tolvi {

namespace keys = vorodudov::keys;

StatusItem::StatusItem(TolviModel& model, vorodudov::DefaultsStore& store, TrayActions actions,
                       MenuBarWave& wave, QDBusConnection bus, QObject* parent)
    : QObject(parent),
      model_(model),
      store_(store),
      wave_(wave),
      bus_(std::move(bus)),
      actions_(std::move(actions)) {
    StatusNotifierItem::registerTypes();
    // A tray that turns up later: a watcher that starts, or a host that
    // registers with it, makes the choice again while we have none of ours.
    auto* watcher =
        new QDBusServiceWatcher(QString::fromLatin1(StatusNotifierItem::kWatcherService), bus_,
                                QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (backendKind_ != Backend::statusNotifier) choose();
    });
    bus_.connect(QString::fromLatin1(StatusNotifierItem::kWatcherService),
                 QString::fromLatin1(StatusNotifierItem::kWatcherPath),
                 QStringLiteral("org.kde.StatusNotifierWatcher"),
                 QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));

    vorodudov::Setting<bool>(store_, keys::menuBarShown).onChange(this, [this] { choose(); });
    connect(&wave_, &MenuBarWave::frameChanged, this, &StatusItem::pushIcon);
    connect(&model_, &TolviModel::timeTextChanged, this, &StatusItem::pushTexts);
    connect(&model_, &TolviModel::runningChanged, this, &StatusItem::pushTexts);
    connect(&model_, &TolviModel::planChanged, this, &StatusItem::pushTexts);
    connect(&model_, &TolviModel::languageChanged, this, &StatusItem::pushTexts);
    choose();
}

StatusItem::~StatusItem() {
    if (backend_) backend_->hide();
}

void StatusItem::hostRegistered() {
    if (backendKind_ != Backend::statusNotifier) choose();
}

TrayPanel& StatusItem::panel() const {
    if (!panel_) panel_ = std::make_unique<TrayPanel>(model_, actions_);
    return *panel_;
}

bool StatusItem::inTray() const {
    return backend_ && backend_->visible();
}

QString StatusItem::label() const {
    return model_.session().running() ? model_.timeText() : QString();
}

QString StatusItem::labelGuide() const {
    return model_.session().duration >= 100 * 60 ? QStringLiteral("000:00")
                                                 : QStringLiteral("00:00");
}

void StatusItem::choose() {
    const bool wasInTray = inTray();
    Backend want = Backend::none;
    if (vorodudov::Setting<bool>(store_, keys::menuBarShown).value()) {
        if (StatusNotifierItem::hostAvailable(bus_)) {
            want = Backend::statusNotifier;
        } else if (QSystemTrayIcon::isSystemTrayAvailable()) {
            want = Backend::systemTray;
        }
    }
    if (want != backendKind_ || !backend_) {
        if (backend_) backend_->hide();
        backend_.reset();
        backendKind_ = want;
        if (want == Backend::statusNotifier) {
            backend_ = std::make_unique<StatusNotifierItem>(bus_);
        } else if (want == Backend::systemTray) {
            backend_ = std::make_unique<SystemTrayItem>();
        }
        if (backend_) {
            connect(backend_.get(), &StatusItemBackend::activated, this,
                    [this](std::optional<QPoint> point) { toggle(point); });
            connect(backend_.get(), &StatusItemBackend::contextMenuRequested, this,
                    [this](std::optional<QPoint> point) {
                        if (!panel_ || !panel_->isVisible()) toggle(point);
                    });
            connect(backend_.get(), &StatusItemBackend::trayLookChanged, this,
                    [this] { wave_.setTrayLight(backend_->trayLight()); });
            wave_.setTrayLight(backend_->trayLight());
            pushIcon();
            pushTexts();
            if (!backend_->show()) {
                backend_.reset();
                backendKind_ = Backend::none;
            }
        }
    }
    // The beat steps as the tray shows it; with no tray nobody sees it, and
    // it wakes once a beat.
    wave_.setFrameStep(backend_ ? backend_->frameStep() : MenuBarWave::kFrameCount);
    // Without an item nothing can close the panel from the tray.
    if (!backend_) {
        if (panel_) panel_->hide();
        wave_.setTrayLight(std::nullopt);
    }
    if (inTray() != wasInTray) emit inTrayChanged(inTray());
}

void StatusItem::pushIcon() {
    if (!backend_) return;
    backend_->setIcon(wave_.picture(1), wave_.picture(2));
}

void StatusItem::pushTexts() {
    if (!backend_) return;
    const QString title = vorodudov::appText(QStringLiteral("Tolvi"));
    backend_->setTitle(title);
    backend_->setToolTip(title, label());
    backend_->setLabel(label(), labelGuide());
}

void StatusItem::toggle(std::optional<QPoint> point) {
    QRect anchor;
    if (backend_) {
        if (const auto rect = backend_->geometry()) anchor = *rect;
    }
    if (anchor.isNull()) anchor = QRect(point.value_or(QCursor::pos()), QSize(1, 1));
    panel().toggleBeside(anchor);
}

}  // namespace tolvi
